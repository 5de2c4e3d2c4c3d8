#pragma once

#include "game/etatjeu.h"

#include <QString>
#include <array>
#include <functional>

// rnd(n): a uniform integer in 0..n-1. Passed in so that tests can drive the draw.
using Aleatoire = std::function<int(int)>;

struct Exercice {
    int depart;
    int arrivee;
    int difference;
};

struct Tirage {
    int tirage; // the accepted draw, as it went into the ring
    Exercice exercice;
};

// True when n is one of the kTailleAnneau most recent accepted draws.
bool dejaFait(const Anneau& dejaFaits, int n);

// The acceptance test of a candidate, its four conditions in order.
bool tirageAcceptable(int tirage, int nombreMin, const Anneau& dejaFaits);

// The next candidate from one random number r in 0..nombreMax+1.
constexpr int candidat(int r, int compteur, int nombreMax)
{
    return (r + compteur) % (nombreMax + 1);
}

// The exercise made from an accepted draw: the starting number, the exchange of units digits
// that forces a regrouping, and the difference.
Exercice exerciceDepuis(int tirage, int compteur);

// Draws candidates until one is accepted, records it in the ring and builds its exercise.
// Always ends: every range has far more acceptable draws than the ring can exclude.
Tirage tirerExercice(int nombreMin, int nombreMax, int compteur, Anneau& dejaFaits,
                     int& indexDejaFaits, const Aleatoire& rnd);

// "Combien pour aller de 47 à 83 ?  Réponse : "
QString texteQuestion(int depart, int arrivee);
