#include "ui/imagez.h"

#include "ui/couleurs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

namespace {

constexpr QColor kFond = couleur(palette::kFondZ);
constexpr QColor kBande = couleur(palette::kBandeZ);
constexpr QColor kCaseReponse = couleur(palette::kCaseReponseZ);
constexpr QColor kZ = couleur(palette::kTraitZ);
constexpr QColor kCadre = couleur(palette::kJauge);

constexpr int kOpaciteTige = 204; // 80 % of 255

// Rectangles are written as inclusive pixel ranges.
QRectF pixels(int x1, int y1, int x2, int y2)
{
    return QRectF(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
}

// The Z goes through pixel centres so that its odd-width pen covers whole pixels evenly.
QPointF centre(int x, int y)
{
    return QPointF(x + 0.5, y + 0.5);
}

constexpr qreal kEpaisseurZ = 11.0;

constexpr qreal kTigeGauche = 286.0;
constexpr qreal kTigeLargeur = 10.0;
constexpr qreal kTigeHaut = 111.0;
constexpr qreal kTigeBas = 411.0; // edge below pixel row 410

QRectF disqueTige()
{
    return QRectF(kTigeGauche, kTigeHaut, kTigeLargeur, kTigeLargeur);
}

// Bar and semicircular end as one outline, so that no part of it is covered twice by the first
// pass.
QPainterPath contourTige()
{
    const qreal rayon = kTigeLargeur / 2;
    QPainterPath chemin;
    chemin.moveTo(kTigeGauche, kTigeHaut + rayon);
    chemin.arcTo(disqueTige(), 180.0, -180.0);
    chemin.lineTo(kTigeGauche + kTigeLargeur, kTigeBas);
    chemin.lineTo(kTigeGauche, kTigeBas);
    chemin.closeSubpath();
    return chemin;
}

} // namespace

void peindreZ(QPainter& p)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setRenderHint(QPainter::Antialiasing, false);

    p.fillRect(pixels(0, 0, zpicture::kLargeur - 1, zpicture::kHauteur - 1), kFond);
    p.fillRect(pixels(181, 29, 399, 493), kBande);
    p.fillRect(pixels(219, 411, 360, 493), kCaseReponse);

    p.setRenderHint(QPainter::Antialiasing, true);
    QPen plume(kZ, kEpaisseurZ, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(plume);
    p.setBrush(Qt::NoBrush);
    const QPolygonF z{centre(101, 97), centre(488, 137), centre(100, 294), centre(487, 382)};
    p.drawPolyline(z);

    p.setPen(Qt::NoPen);
    QColor tige = kCaseReponse;
    tige.setAlpha(kOpaciteTige);
    p.setBrush(tige);
    p.drawPath(contourTige());
    p.drawEllipse(disqueTige());

    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(pixels(0, 0, 4, 499), kCadre);
    p.fillRect(pixels(576, 0, 579, 499), kCadre);
    p.fillRect(pixels(0, 0, 579, 3), kCadre);
    p.fillRect(pixels(0, 494, 579, 499), kCadre);
    p.restore();
}

ImageZ::ImageZ(QWidget* parent) : QWidget(parent)
{
    setFixedSize(zpicture::kLargeur, zpicture::kHauteur);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageZ::paintEvent(QPaintEvent* /*event*/)
{
    // Drawn once per device pixel ratio and size (the window's zoom) and then only copied: every
    // box that changes over the picture repaints the part beneath it, several times per exercise.
    struct Cache {
        qreal dpr = 0.0;
        QSize taille;
        QImage image;
    };
    static Cache cache;
    const qreal dpr = devicePixelRatioF();
    if (cache.image.isNull() || !qFuzzyCompare(cache.dpr, dpr) || cache.taille != size()) {
        cache.image = QImage(size() * dpr, QImage::Format_RGB32);
        cache.image.setDevicePixelRatio(dpr);
        cache.dpr = dpr;
        cache.taille = size();
        QPainter dessin(&cache.image);
        // Painted at the zoom's size, not stretched afterwards: the edges stay sharp.
        dessin.scale(qreal(width()) / zpicture::kLargeur, qreal(height()) / zpicture::kHauteur);
        peindreZ(dessin);
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), cache.image);
}
