#pragma once

#include "players/nomfiche.h"

#include <QDate>
#include <QString>
#include <functional>

// How fast the window's clocks run. The defaults are the game's own; tests give short periods so
// that whole games run through the real event loop in about a second.
struct Cadence {
    int compteur = 456;      // Timer1, the counter mixed into every draw
    int horloge = 1000;      // Timer2 until a level sets its own period
    int pauseInitiale = 250; // Timer3 as the window is built
    int pause = 100;         // Timer3 after a right total
    int horlogeNiveau = 0;   // when above 0, replaces every level's game clock period
};

// What the program takes from outside when it starts.
struct Parametres {
    QString dossierEleves = kDossierEleves;
    Cadence cadence;
    // Today's date, for the result line.
    std::function<QDate()> aujourdhui = [] { return QDate::currentDate(); };
};
