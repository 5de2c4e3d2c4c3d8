/*
 * Words a game's outcome, as a history line and as an end message.
 */
#include "lifecycle.h"

QString ligneResultat(const QString& date, int niveauJoue, int nombreMin, int nombreMax, int points)
{
    // analyserLigneResultat reads this text back, so wording and spacing must stay in step with
    // it.
    return date + QStringLiteral(" -> Niveau ") + QString::number(niveauJoue) +
           QStringLiteral(". Nombres ") + QString::number(nombreMin) + QStringLiteral(" à ") +
           QString::number(nombreMax) + QStringLiteral(" : ") + QString::number(points) +
           QStringLiteral(" point(s).");
}

QString messageFin(const Decision& d)
{
    // Both branches show d.niveau, the level after the decision.
    if (d.promu)
        return QStringLiteral("Bravo !\nTu passes au niveau ") + QString::number(d.niveau) +
               QLatin1Char('.');
    return QStringLiteral("Pas assez de points.\nTu restes au niveau ") +
           QString::number(d.niveau) + QLatin1Char('.');
}
