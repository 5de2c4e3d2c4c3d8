#pragma once

// A pupil's record as the tests of players/ put it in a class folder.

#include "octets.h"
#include "players/joueur.h"

#include <QDir>
#include <QString>

// Ana's record: level 2, no game yet.
inline const QByteArray kFiche = "*_*\r\n2\r\nTes r\xc3\xa9sultats :\r\n";

// Ana's record in a fresh class folder `dossier`, loaded by `joueur`.
inline bool anaChargee(JoueurCharge& joueur, const QString& dossier)
{
    return QDir().mkpath(dossier) && ecrireOctets(dossier + QStringLiteral("Ana"), kFiche) &&
           joueur.charger(QStringLiteral("Ana"));
}
