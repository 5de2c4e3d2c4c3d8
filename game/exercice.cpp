/*
 * Draws a number, refuses recent or unsuitable ones, then derives the two ends of the jump from
 * it. The ring and its index belong to the caller and change with each accepted draw.
 */
#include "game/exercice.h"

#include <algorithm>

bool dejaFait(const Anneau& dejaFaits, int n)
{
    return std::find(dejaFaits.begin(), dejaFaits.end(), n) != dejaFaits.end();
}

bool tirageAcceptable(int tirage, int nombreMin, const Anneau& dejaFaits)
{
    return !dejaFait(dejaFaits, tirage) && tirage >= nombreMin && tirage % 10 != 0 &&
           tirage % 10 != 9;
}

Exercice exerciceDepuis(int tirage, int compteur)
{
    int arrivee = tirage;
    // Multiplies before dividing: draw 47 with compteur 1 gives 3 * 47 / 10 = 14.
    int depart = ((compteur % 5) + 2) * tirage / 10;
    if (depart % 10 == 0)
        depart = depart + (compteur % 4) + 1;
    // Swaps the units so the start has the larger one: 14 and 47 become 17 and 44, difference 27.
    if (depart % 10 < arrivee % 10) {
        const int uniteDepart = depart % 10;
        depart = depart / 10 * 10 + arrivee % 10;
        arrivee = arrivee / 10 * 10 + uniteDepart;
    }
    if (depart % 10 == arrivee % 10)
        depart = depart + 1;
    return {depart, arrivee, arrivee - depart};
}

Tirage tirerExercice(int nombreMin, int nombreMax, int compteur, Anneau& dejaFaits,
                     int& indexDejaFaits, const Aleatoire& rnd)
{
    // Zero is never acceptable, so the loop draws at least once.
    int tirage = 0;
    while (!tirageAcceptable(tirage, nombreMin, dejaFaits))
        tirage = candidat(rnd(nombreMax + 2), compteur, nombreMax);
    dejaFaits[static_cast<std::size_t>(indexDejaFaits)] = tirage;
    indexDejaFaits = (indexDejaFaits + 1) % kTailleAnneau;
    return {tirage, exerciceDepuis(tirage, compteur)};
}

QString texteQuestion(int depart, int arrivee)
{
    return QStringLiteral("Combien pour aller de ") + QString::number(depart) +
           QStringLiteral(" à ") + QString::number(arrivee) + QStringLiteral(" ?  Réponse : ");
}
