/*
 * Keeps the last values it was given and paints from them. dessinerJauge and dessinerScore store
 * the state, renew the spoken description and ask for a repaint; paintEvent draws later, so
 * several calls close together may end in one painting. Until one of them is called, the widget
 * shows only its background.
 */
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
    // The right and bottom edges lie one past the last pixel, while QRect includes both corners:
    // edges 0 and 10 must give pixels 0 to 9.
    return QRect(QPoint(c.gauche, c.haut), QPoint(c.droite - 1, c.bas - 1));
}

// What a screen reader says of the gauge: what it shows, in words. A game is 100 ticks, so the
// ticks are the percentage of the game gone by.
QString description(int percent, std::optional<int> score)
{
    QString texte;
    if (score) {
        // In French, 0 and 1 take the singular.
        texte = QStringLiteral("Score : %1 %2. ")
                    .arg(*score)
                    .arg(qAbs(*score) <= 1 ? QStringLiteral("point") : QStringLiteral("points"));
    }
    return texte + QStringLiteral("Temps écoulé : %1 % de la partie.").arg(percent);
}

} // namespace

GaugeWidget::GaugeWidget(QWidget* parent) : QWidget(parent)
{
    // Qt then erases nothing beforehand, so paintEvent has to cover the background itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Jauge du temps et du score"));
    setAccessibleDescription(description(m_percent, m_score));
}

void GaugeWidget::dessinerJauge(int percent)
{
    m_percent = percent;
    // No score is not a score of 0: without one paintEvent stops after the bar, whereas 0 is
    // written out.
    m_score.reset();
    m_dessinee = true;
    setAccessibleDescription(description(m_percent, m_score));
    update();
}

void GaugeWidget::dessinerScore(int percent, int score)
{
    m_percent = percent;
    m_score = score;
    m_dessinee = true;
    setAccessibleDescription(description(m_percent, m_score));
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
    // The font is sized in points, so the metrics need this widget to measure at its screen's
    // resolution.
    const QFontMetrics fm(police, this);
    const QPoint coin = positionScore(width(), height(), fm.horizontalAdvance(texte), fm.height());
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawText(QRect(coin, QSize(fm.horizontalAdvance(texte), fm.height())),
               Qt::AlignLeft | Qt::AlignTop, texte);
}
