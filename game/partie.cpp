#include "game/partie.h"

QString messageFin(const Decision& d)
{
    if (d.promu)
        return QStringLiteral("Bravo !\nTu passes au niveau ") + QString::number(d.niveau) +
               QLatin1Char('.');
    return QStringLiteral("Pas assez de points.\nTu restes au niveau ") +
           QString::number(d.niveau) + QLatin1Char('.');
}
