/*
 * Keeps one painted logo, dropped when the zoom is set and rebuilt at the next paint.
 */
#include "ui/imagelogo.h"

#include "ui/images.h"

#include <QPainter>

ImageLogo::ImageLogo(QWidget* parent) : QLabel(parent) {}

void ImageLogo::setEchelle(qreal echelle)
{
    m_echelle = echelle;
    m_logo = {};
    update();
}

void ImageLogo::paintEvent(QPaintEvent* /*event*/)
{
    const qreal dpr = devicePixelRatioF();
    if (m_logo.isNull() || !qFuzzyCompare(m_logo.devicePixelRatio(), dpr)) {
        m_logo = logo(dpr * m_echelle);
        // Replaces the ratio × zoom set by logo(), so zoom 1.5 shows 189 units, not 126.
        m_logo.setDevicePixelRatio(dpr);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_logo);
}
