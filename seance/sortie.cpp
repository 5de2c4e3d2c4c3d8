#include "seance/sortie.h"

#include "players/citation.h"

#include <cstdio>

void signalerPartieNonGardee(const QString& joueur, const QString& ligne, const QString& raison)
{
    // One line: the reason may hold line breaks of its own.
    QString texte = QStringLiteral("complements : partie de « %1 » non enregistrée (%2) : %3")
                        .arg(citation(joueur), raison, ligne);
    texte.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fputs(texte.toLocal8Bit().append('\n').constData(), stderr);
    std::fflush(stderr);
}
