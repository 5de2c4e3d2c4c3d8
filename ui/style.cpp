#include "ui/style.h"

#include <QPaintDevice>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>

namespace {

// Beyond this many looks, something changes every time (a colour fading, say): start over.
constexpr qsizetype kCadresGardes = 64;

// What the frame's pixels depend on, or an empty key when they cannot be told apart reliably.
QByteArray cle(QStyle::PrimitiveElement element, const QStyleOption& option, qreal dpr)
{
    QByteArray c;
    c.reserve(128);
    const auto ajouter = [&c](auto valeur) {
        c.append(reinterpret_cast<const char*>(&valeur), sizeof valeur);
    };
    ajouter(int(element));
    ajouter(option.rect.size().width());
    ajouter(option.rect.size().height());
    ajouter(dpr);
    ajouter(int(option.state));
    ajouter(int(option.direction));
    if (const auto* cadre = qstyleoption_cast<const QStyleOptionFrame*>(&option)) {
        ajouter(cadre->lineWidth);
        ajouter(cadre->midLineWidth);
        ajouter(int(cadre->features));
        ajouter(int(cadre->frameShape));
    }
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const QBrush& pinceau = option.palette.brush(QPalette::ColorRole(role));
        if (pinceau.style() != Qt::SolidPattern && pinceau.style() != Qt::NoBrush)
            return {};
        ajouter(pinceau.color().rgba64());
    }
    return c;
}

} // namespace

StyleJeu::StyleJeu() : QProxyStyle(QStyleFactory::create(QString::fromLatin1(kStyleDeBase))) {}

void StyleJeu::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                             QPainter* painter, const QWidget* widget) const
{
    // Only where the copy lands on whole pixels, as the frame itself would.
    const QTransform& t = painter ? painter->transform() : QTransform();
    const bool copiable = element == PE_FrameLineEdit && option && painter && painter->device() &&
                          t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
                          t.dy() == std::floor(t.dy()) && !option->rect.isEmpty();
    const qreal dpr = copiable ? painter->device()->devicePixelRatioF() : 1.0;
    const QByteArray c = copiable ? cle(element, *option, dpr) : QByteArray();
    if (c.isEmpty()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    auto trouve = m_cadres.find(c);
    if (trouve == m_cadres.end()) {
        // A look met once (most of them at start-up) is drawn straight: kept only when it
        // comes back, so that the first frame pays for no copy.
        if (m_cadres.size() >= kCadresGardes)
            m_cadres.clear();
        m_cadres.insert(c, QImage());
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (trouve->isNull()) {
        QImage image(option->rect.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter dessin(&image);
        dessin.setRenderHints(painter->renderHints());
        // Copied whole, as the type it is: a style option has no virtual destructor to be
        // handled through its base.
        const auto dessinerALOrigine = [&](auto copie) {
            copie.rect.moveTopLeft(QPoint(0, 0));
            QProxyStyle::drawPrimitive(element, &copie, &dessin, widget);
        };
        if (const auto* cadre = qstyleoption_cast<const QStyleOptionFrame*>(option))
            dessinerALOrigine(QStyleOptionFrame(*cadre));
        else
            dessinerALOrigine(QStyleOption(*option));
        dessin.end();
        *trouve = std::move(image);
    }
    painter->drawImage(option->rect.topLeft(), *trouve);
}
