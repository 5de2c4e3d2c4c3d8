/*
 * Scales a window laid out at fixed places by a factor taken from a menu step. The original
 * geometry, limits and fonts are recorded once, just before the first step is applied, and every
 * later scaling starts from them, so rounding errors never build up. A menu choice goes through
 * choisir, which saves it, then appliquer, which turns the step into a factor and rescales if that
 * factor changed; demarrer enters the same path from the saved step without writing it back. The
 * free functions hold the arithmetic and touch no widget.
 */
#include "ui/zoom.h"

#include "ui/imagelogo.h"
#include "ui/widgetjauge.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

struct Etape {
    PasZoom pas;
    const char* cle; // as saved in the settings
    const char* texte;
    qreal facteur; // 0: fit the screen
};

// Indexed by the value of PasZoom, so the rows must stay in the enum's order, and m_actions needs
// a slot for each.
constexpr Etape kEtapes[] = {
    {PasZoom::Cent, "100", "Zoom 100 %", 1.0},
    {PasZoom::CentCinquante, "150", "Zoom 150 %", 1.5},
    {PasZoom::Deux, "200", "Zoom 200 %", 2.0},
    {PasZoom::Ajuste, "ajuster", "Ajuster à l'écran", 0.0},
};

const Etape& etape(PasZoom pas)
{
    return kEtapes[static_cast<int>(pas)];
}

const QString kCle = QStringLiteral("affichage/zoom");

// The user's own settings file (~/.config/complements/complements.conf), shared by every
// working folder the game is started from.
QSettings reglagesUtilisateur()
{
    // Callers use the result as a temporary: its destructor writes any pending change at the end
    // of the statement.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("complements"),
                     QStringLiteral("complements"));
}

std::optional<PasZoom> pasEnregistre()
{
    // A missing or unknown value matches no row and counts as nothing saved.
    const QString lu = reglagesUtilisateur().value(kCle).toString();
    for (const Etape& e : kEtapes)
        if (lu == QLatin1String(e.cle))
            return e.pas;
    return std::nullopt;
}

int fois(int valeur, qreal f)
{
    // Zero (no minimum) and QWIDGETSIZE_MAX (no maximum) mean "no limit" to Qt, and multiplying
    // the latter would lose that meaning. Ordinary values round to the nearest: 25 at 1.5 gives
    // 38.
    if (valeur <= 0 || valeur >= QWIDGETSIZE_MAX)
        return valeur;
    return static_cast<int>(std::lround(valeur * f));
}

QSize fois(QSize s, qreal f)
{
    return {fois(s.width(), f), fois(s.height(), f)};
}

QFont policeALEchelle(QFont police, qreal f)
{
    // A font is sized either in pixels or in points, and pixelSize() is -1 for the latter. The
    // floor of 1 is there because Qt refuses a pixel size of zero.
    if (police.pixelSize() > 0)
        police.setPixelSize(std::max(1, fois(police.pixelSize(), f)));
    else
        police.setPointSizeF(police.pointSizeF() * f);
    return police;
}

// Widgets placed by hand carry the layout's names; those placed by their parents (the insides of
// combo boxes, scroll areas) have none, or Qt's own.
bool placeALaMain(const QWidget* w)
{
    const QString nom = w->objectName();
    return !nom.isEmpty() && !nom.startsWith(QLatin1String("qt_"));
}

} // namespace

qreal facteurAjuste(QSize base, QSize travail)
{
    if (base.isEmpty() || travail.isEmpty())
        return 1.0;
    // A hundredth below the exact ratio keeps rounding from spilling one pixel over.
    const qreal f =
        std::min(qreal(travail.width()) / base.width(), qreal(travail.height()) / base.height());
    // Rounds down to two decimals: a base of 800x600 in 1366x740 has ratios 1.7075 and 1.233, so
    // the factor is 1.23 and the height 738.
    return std::floor(f * 100.0) / 100.0;
}

qreal facteurZoom(PasZoom pas, QSize base, QSize travail)
{
    const qreal f = etape(pas).facteur;
    return f > 0 ? f : facteurAjuste(base, travail);
}

PasZoom pasDeDepart(std::optional<PasZoom> enregistre, QSize base, QSize travail)
{
    // With nothing saved, 100 % is tried first. A saved 200 % for an 800x600 base needs 1600x1200,
    // so a 1366x740 area falls back to the fitting step.
    const PasZoom voulu = enregistre.value_or(PasZoom::Cent);
    const QSize taille = fois(base, facteurZoom(voulu, base, travail));
    if (taille.width() > travail.width() || taille.height() > travail.height())
        return PasZoom::Ajuste;
    return voulu;
}

QPoint placeFenetre(QRect ecran, QRect travail, QSize taille)
{
    // Centres by matching the two middles: a 600x400 window on a 1000x800 screen at the origin
    // lands at (200, 200).
    QPoint coin = ecran.center() - QRect(QPoint(0, 0), taille).center();
    // Right and bottom first, so that a window larger than the work area keeps its top-left
    // corner (and so its menu bar) inside it.
    coin.setX(std::max(std::min(coin.x(), travail.right() + 1 - taille.width()), travail.left()));
    coin.setY(std::max(std::min(coin.y(), travail.bottom() + 1 - taille.height()), travail.top()));
    return coin;
}

Zoom::Zoom(QWidget* fenetre, QMenu* menu) : QObject(fenetre), m_fenetre(fenetre)
{
    auto* groupe = new QActionGroup(this);
    menu->addSeparator();
    for (const Etape& e : kEtapes) {
        QAction* a = menu->addAction(QString::fromUtf8(e.texte));
        a->setObjectName(QStringLiteral("zoom") + QLatin1String(e.cle));
        a->setCheckable(true);
        a->setActionGroup(groupe);
        m_actions[static_cast<int>(e.pas)] = a;
        // Connected to triggered, which setChecked does not emit, so appliquer can tick an action
        // without coming back through choisir.
        connect(a, &QAction::triggered, this, [this, pas = e.pas] { choisir(pas); });
    }
    m_actions[0]->setChecked(true);
}

QAction* Zoom::action(PasZoom pas) const
{
    return m_actions[static_cast<int>(pas)];
}

void Zoom::demarrer(QSize travail)
{
    // The bases must exist first, since the window's recorded minimum size is what the starting
    // step is tested against.
    if (m_bases.isEmpty())
        retenirBases();
    appliquer(pasDeDepart(pasEnregistre(), m_bases.value(m_fenetre).minimum, travail), travail);
}

void Zoom::choisir(PasZoom pas)
{
    // Saved as chosen, even if the window will not fit at it; pasDeDepart makes that check at the
    // next start.
    reglagesUtilisateur().setValue(kCle, QString::fromLatin1(etape(pas).cle));
    const QWidget* w = m_fenetre;
    const QSize travail = w->screen() ? w->screen()->availableGeometry().size() : QSize();
    appliquer(pas, travail);
}

void Zoom::appliquer(PasZoom pas, QSize travail)
{
    if (m_bases.isEmpty())
        retenirBases();
    m_pas = pas;
    action(pas)->setChecked(true);
    // The step and its tick are already updated here, because two steps can share a factor; only
    // the rescaling and the signal are skipped then. At a first factor of 1 no widget is touched.
    const qreal f = facteurZoom(pas, m_bases.value(m_fenetre).minimum, travail);
    if (qFuzzyCompare(f, m_facteur))
        return;
    m_facteur = f;
    mettreALEchelle(f);
    emit change(f);
}

void Zoom::changerPolice(QWidget* w, const QFont& police)
{
    const auto base = m_bases.find(w);
    // Updating the base makes later zooms start from the new font. A widget without one gets the
    // font at the current factor only.
    if (base != m_bases.end()) {
        base->police = police;
        base->policePropre = true;
    }
    w->setFont(m_facteur == 1.0 ? police : policeALEchelle(police, m_facteur));
}

void Zoom::retenirBases()
{
    const auto retenir = [this](QWidget* w) {
        // WA_SetFont tells a font set on the widget itself from one it inherits.
        m_bases.insert(w, {w->geometry(), w->minimumSize(), w->maximumSize(), w->font(),
                           w->testAttribute(Qt::WA_SetFont)});
    };
    retenir(m_fenetre);
    for (QWidget* w : m_fenetre->findChildren<QWidget*>())
        if (placeALaMain(w) || qobject_cast<QMenu*>(w))
            retenir(w);
}

void Zoom::mettreALEchelle(qreal f)
{
    // Fonts first: labels size themselves to their text once the new font is there.
    for (auto it = m_bases.cbegin(); it != m_bases.cend(); ++it) {
        // The keys are plain pointers, so a recorded widget must still exist whenever a new factor
        // is applied.
        QWidget* w = it.key();
        const Base& b = it.value();
        if (!b.policePropre && w != m_fenetre && !qobject_cast<QMenu*>(w))
            continue; // takes its parent's
        w->setFont(policeALEchelle(b.police, f));
    }
    for (auto it = m_bases.cbegin(); it != m_bases.cend(); ++it) {
        QWidget* w = it.key();
        const Base& b = it.value();
        if (qobject_cast<QMenu*>(w))
            continue;
        // Limits come before the size, since Qt clamps resize and setGeometry to them.
        w->setMinimumSize(fois(b.minimum, f));
        w->setMaximumSize(fois(b.maximum, f));
        if (w == m_fenetre) {
            w->resize(fois(b.geometrie.size(), f));
            continue;
        }
        if (w->parentWidget() && w->parentWidget()->layout())
            continue; // the menu bar and the client area: the window lays them out
        const QRect g(QPoint(fois(b.geometrie.x(), f), fois(b.geometrie.y(), f)),
                      fois(b.geometrie.size(), f));
        w->setGeometry(g);
        // Geometry alone does not reach what these two scale themselves, so they are handed the
        // factor. A label with text then drops the scaled size for the one its new font needs.
        if (auto* jauge = qobject_cast<WidgetJauge*>(w))
            jauge->setEchelle(f);
        else if (auto* image = qobject_cast<ImageLogo*>(w))
            image->setEchelle(f);
        else if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty())
            label->adjustSize();
    }
}
