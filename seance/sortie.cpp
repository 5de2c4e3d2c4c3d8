/*
 * Formats a French message for each of two outcomes of a game and writes it to standard error
 * through one shared helper.
 */
#include "seance/sortie.h"

#include "players/citation.h"

#include <cstdio>

namespace {

void ecrireLigne(QString texte)
{
    // One line: the reason may hold line breaks of its own.
    texte.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fputs(texte.toLocal8Bit().append('\n').constData(), stderr);
    std::fflush(stderr);
}

} // namespace

void signalerPartieNonGardee(const QString& joueur, const QString& ligne, const QString& raison)
{
    // All three texts go in one arg call, so a "%1" inside a name or reason is not replaced in
    // turn.
    ecrireLigne(QStringLiteral("complements : partie de « %1 » non enregistrée (%2) : %3")
                    .arg(citation(joueur), raison, ligne));
}

void signalerPartieEnAttente(const QString& joueur, const QString& ligne, const QString& raison)
{
    ecrireLigne(QStringLiteral("complements : partie de « %1 » mise en attente (%2) : %3")
                    .arg(citation(joueur), raison, ligne));
}
