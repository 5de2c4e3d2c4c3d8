#pragma once

// What the picture tests share: the Z as its painting code draws it, and a colour in words.
#include "ui/imagez.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

// The Z picture painted alone at device pixel ratio `dpr`, on black.
inline QImage imageZ(qreal dpr)
{
    QImage image(QSize(zpicture::kLargeur, zpicture::kHauteur) * dpr,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::black);
    QPainter p(&image);
    peindreZ(p);
    return image;
}

// For a failure message: "r,g,b alpha a".
inline QByteArray decrire(const QColor& c)
{
    return QByteArray::number(c.red()) + "," + QByteArray::number(c.green()) + "," +
           QByteArray::number(c.blue()) + " alpha " + QByteArray::number(c.alpha());
}
