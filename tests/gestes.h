#pragma once

// The pupil's gestures on a Seance with no window, through the real event loop: shared by the
// flow's tests and the headless seat (tests/poste.cpp).

#include "game/partie.h"
#include "seance/seance.h"

#include <QTest>

// Clocks short enough for whole games through the real event loop; `horlogeNiveau` is the
// period of the game clock, so a game lasts kTicsPartie times that.
inline Cadence cadenceRapide(int horlogeNiveau)
{
    return Cadence{.compteur = 3,
                   .horloge = 5,
                   .pauseInitiale = 1,
                   .pause = 1,
                   .horlogeNiveau = horlogeNiveau};
}

// Scores `points` right totals in the running game, each once the pause has brought the next
// exercise. False when the game ended first.
inline bool marquerSurLaSeance(Seance& s, int points)
{
    for (int i = 0; i < points; ++i) {
        if (!QTest::qWaitFor([&] { return s.etat.reponseJuste == 0; }, 5000) ||
            s.etape() != Seance::Etat::EnJeu)
            return false;
        s.verifier(QString::number(s.etat.difference), {});
    }
    return true;
}

// "Jouer", "Commencer", `points` right totals, then the clock runs out. False when the points
// could not be scored or the game did not end.
inline bool partieSurLaSeance(Seance& s, int points)
{
    s.jouer();
    s.commencer();
    return marquerSurLaSeance(s, points) &&
           QTest::qWaitFor([&] { return s.etape() == Seance::Etat::Fin; }, 15000);
}
