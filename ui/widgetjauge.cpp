/*
 * Draws the gauge from stored state. The two dessiner calls record a percentage, with or without a
 * score, refresh the accessible description and request a repaint; paintEvent later works from
 * those fields and the zoom factor alone. Until one of the two calls has run, the widget is a
 * plain filled rectangle.
 */
#include "ui/widgetjauge.h"

#include "game/jauge.h"
#include "ui/couleurs.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kPointsScore = 48;

QRect rectangle(const Coins& c)
{
    // QRect includes both of its corners while droite and bas are exclusive, hence the minus one:
    // gauche 0 and droite 10 give columns 0 to 9, a width of 10.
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

WidgetJauge::WidgetJauge(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background before paintEvent, so a pixel left unpainted there keeps
    // its old content.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Jauge du temps et du score"));
    setAccessibleDescription(description(m_percent, m_score));
}

void WidgetJauge::dessinerJauge(int percent)
{
    m_percent = percent;
    // Dropping the score makes paintEvent stop after the bar, even if an earlier call had set one.
    m_score.reset();
    m_dessinee = true;
    setAccessibleDescription(description(m_percent, m_score));
    update();
}

void WidgetJauge::dessinerScore(int percent, int score)
{
    m_percent = percent;
    m_score = score;
    m_dessinee = true;
    setAccessibleDescription(description(m_percent, m_score));
    update();
}

void WidgetJauge::setEchelle(qreal echelle)
{
    m_echelle = echelle;
    update();
}

void WidgetJauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_dessinee) {
        p.fillRect(rect(), couleur(palette::kJauge));
        return;
    }
    const DessinJauge d = dessinJauge(width(), height(), m_percent);
    p.setBrush(couleur(palette::kJauge));
    p.setPen(QPen(couleur(palette::kCadreJauge), 3 * m_echelle));
    p.drawRect(rectangle(d.cadre));
    p.setBrush(couleur(palette::kBarreJauge));
    p.setPen(QPen(couleur(palette::kBordBarreJauge), m_echelle));
    p.drawRect(rectangle(d.barre));
    if (!m_score)
        return;
    QFont police(QStringLiteral("Arial"));
    // Scaled by the zoom factor like the pens: at 1.5 the 48 points become 72.
    police.setPointSizeF(kPointsScore * m_echelle);
    police.setBold(true);
    p.setFont(police);
    const QString texte = QString::number(*m_score);
    // Measured against this widget, so that the size used to place the text matches the one it is
    // painted at.
    const QFontMetrics fm(police, this);
    const QPoint coin = positionScore(width(), height(), fm.horizontalAdvance(texte), fm.height());
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawText(QRect(coin, QSize(fm.horizontalAdvance(texte), fm.height())),
               Qt::AlignLeft | Qt::AlignTop, texte);
}
