#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QAction;
class QMenu;
class QWidget;

// The steps of the "Affichage" menu. 100 % is the window as laid out.
enum class PasZoom { Cent, CentCinquante, Deux, Ajuste };

// The largest factor at which a window of size `base` fits inside `travail`.
qreal facteurAjuste(QSize base, QSize travail);
// The factor of a step on a work area of the given size.
qreal facteurZoom(PasZoom pas, QSize base, QSize travail);
// The step to start with: the one saved, unless the window would not fit at it, in which case
// the fitting step, as when nothing is saved and 100 % does not fit.
PasZoom pasDeDepart(std::optional<PasZoom> enregistre, QSize base, QSize travail);
// Where the top-left corner of a window of size `taille` goes: centred on the screen, moved
// inside the work area (the screen without its panels) when it would reach outside it.
QPoint placeFenetre(QRect ecran, QRect travail, QSize taille);

// The zoom of a window built at absolute places (no layouts): every named widget's place, size
// and font, the window's own size and the menus' fonts are scaled from the values they had when
// the zoom was made. Nothing is touched while the factor stays 1.
//
//   auto* zoom = new Zoom(fenetre, menuAffichage); // adds the steps to the menu
//   zoom->demarrer(ecran->availableGeometry().size());
class Zoom : public QObject {
    Q_OBJECT
public:
    Zoom(QWidget* fenetre, QMenu* menu);

    // Applies the saved step, or the fitting one on a screen too small for it.
    void demarrer(QSize travail);
    // The pupil's or teacher's choice: applied and remembered for the next runs.
    void choisir(PasZoom pas);
    // Applies a step on a work area without remembering it.
    void appliquer(PasZoom pas, QSize travail);

    qreal facteur() const { return m_facteur; }
    PasZoom pas() const { return m_pas; }
    QAction* action(PasZoom pas) const;
    // A font given to a widget after the zoom was made: kept as its own, shown at the factor.
    void changerPolice(QWidget* w, const QFont& police);

signals:
    void change(qreal facteur);

private:
    struct Base {
        QRect geometrie;
        QSize minimum;
        QSize maximum;
        QFont police;
        bool policePropre;
    };
    void retenirBases();
    void mettreALEchelle(qreal f);

    QWidget* m_fenetre;
    QHash<QWidget*, Base> m_bases;
    QAction* m_actions[4] = {};
    qreal m_facteur = 1.0;
    PasZoom m_pas = PasZoom::Cent;
};
