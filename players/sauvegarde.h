#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The safety net under every rewrite: the version a rewrite replaces is kept in a hidden folder
// of the data folder, one folder per pupil, the last kVersionsGardees of them. Being folders,
// they are never listed as players and the class report never reads them. A teacher restores
// a version by copying it over the pupil's record.
//
//   sauvegarder(kDossierEleves, "Ana", octetsAvant, QDateTime::currentDateTime());
//   // ./Eleve/KAVRO/.sauvegardes/Ana/2026-12-15_10-35-00-123

inline constexpr const char* kDossierSauvegardes = ".sauvegardes";
inline constexpr int kVersionsGardees = 10;

// Where the backups of `nom` lie, ending with the path separator.
QString dossierSauvegardes(const QString& dossier, const QString& nom);

// Keeps `octets` as the newest backup of `nom`, stamped `quand`, unless the newest backup
// holds the same bytes already, and removes the oldest past kVersionsGardees. A backup that
// cannot be made does not stop the rewrite it guards: returns false then.
bool sauvegarder(const QString& dossier, const QString& nom, const QByteArray& octets,
                 const QDateTime& quand);

// The file names of the backups of `nom`, oldest first.
QStringList sauvegardes(const QString& dossier, const QString& nom);
