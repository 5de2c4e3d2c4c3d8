#include "ui/imagelogo.h"

#include "ui/images.h"

#include <QPainter>

ImageLogo::ImageLogo(QWidget* parent) : QLabel(parent) {}

void ImageLogo::paintEvent(QPaintEvent* /*event*/)
{
    const qreal dpr = devicePixelRatioF();
    if (m_logo.isNull() || !qFuzzyCompare(m_logo.devicePixelRatio(), dpr))
        m_logo = logo(dpr);
    QPainter p(this);
    p.drawPixmap(0, 0, m_logo);
}
