/*
 * Supplies the end-of-game texts, each on two lines.
 */
#include "game/partie.h"

QString messageSansPoint()
{
    return QStringLiteral("Pas de point cette fois :\nta fiche ne change pas.");
}

QString messageFin(const Decision& d)
{
    // The caller's decision alone picks the wording; no points are compared here.
    if (d.promu)
        return QStringLiteral("Bravo !\nTu passes au niveau ") + QString::number(d.niveau) +
               QLatin1Char('.');
    return QStringLiteral("Pas assez de points.\nTu restes au niveau ") +
           QString::number(d.niveau) + QLatin1Char('.');
}
