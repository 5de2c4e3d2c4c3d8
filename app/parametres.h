#pragma once

#include "players/nomfiche.h"
#include "seance/seance.h"

#include <QDateTime>
#include <QLocale>
#include <QStandardPaths>
#include <QString>
#include <functional>

// What the program takes from outside when it starts.
struct Parametres {
    QString dossierEleves = kDossierEleves;
    Cadence cadence;
    // The clock: the result line's date and the backups' time stamps.
    std::function<QDateTime()> maintenant = [] { return QDateTime::currentDateTime(); };
    // The seat's language and region: the result line's date.
    QLocale langue = QLocale::system();
    // This account's own data folder on this machine: the games the class folder would not take.
    QString donnees = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
};
