#include "gaugewidget.h"

#include "colours.h"
#include "gauge.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr quint32 kFond = 0xAA10AA;
constexpr quint32 kCadre = 0x008000;
constexpr quint32 kBarre = 0x00FF00;
constexpr quint32 kBordBarre = 0x0000FF;
constexpr int kPointsScore = 48;

QRect rectangle(const Coins& c)
{
    return QRect(QPoint(c.gauche, c.haut), QPoint(c.droite - 1, c.bas - 1));
}

} // namespace

GaugeWidget::GaugeWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GaugeWidget::dessinerJauge(int percent)
{
    m_percent = percent;
    m_score.reset();
    m_dessinee = true;
    update();
}

void GaugeWidget::dessinerScore(int percent, int score)
{
    m_percent = percent;
    m_score = score;
    m_dessinee = true;
    update();
}

void GaugeWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_dessinee) {
        p.fillRect(rect(), couleur(kFond));
        return;
    }
    const DessinJauge d = dessinJauge(width(), height(), m_percent);
    p.setBrush(couleur(kFond));
    p.setPen(QPen(couleur(kCadre), 3));
    p.drawRect(rectangle(d.cadre));
    p.setBrush(couleur(kBarre));
    p.setPen(QPen(couleur(kBordBarre), 1));
    p.drawRect(rectangle(d.barre));
    if (!m_score)
        return;
    QFont police(QStringLiteral("Arial"));
    police.setPointSize(kPointsScore);
    police.setBold(true);
    p.setFont(police);
    const QString texte = QString::number(*m_score);
    const QFontMetrics fm(police, this);
    const QPoint coin = positionScore(width(), height(), fm.horizontalAdvance(texte), fm.height());
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawText(QRect(coin, QSize(fm.horizontalAdvance(texte), fm.height())),
               Qt::AlignLeft | Qt::AlignTop, texte);
}
