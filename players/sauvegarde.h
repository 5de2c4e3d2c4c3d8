#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The safety net under every rewrite: the version a rewrite replaces is kept in a hidden folder
// of the data folder, one folder per pupil, the last kVersionsGardees of them within
// kOctetsGardes. Being folders, they are never listed as players and the class report never
// reads them. A teacher restores a version by copying it over the pupil's record.
//
//   sauvegarder(kDossierEleves, donnees, "Ana", octetsAvant, QDateTime::currentDateTime());
//   // ./Eleve/KAVRO/.sauvegardes/Ana/000012_2026-12-15T09-35-00-123Z
//
// A name is a sequence number, one above the highest there, then the time in UTC: the order is
// the order of writing, whatever a seat's clock says (ahead, or back at the autumn clock
// change). Older names, the local time alone, count as older than any numbered one.

inline constexpr const char* kDossierSauvegardes = ".sauvegardes";
inline constexpr int kVersionsGardees = 10;
// Two versions of a record near its 10 MB limit, and all ten of any real one (a year of daily
// games is some tens of kB): a class of 30 pupils costs at most 600 MB even at the limit, where
// ten copies of an 8.4 MB record alone took 84 MB. The newest version is kept whatever its size.
inline constexpr qint64 kOctetsGardes = 20 * 1024 * 1024;

// Where the backups of `nom` lie, ending with the path separator.
QString dossierSauvegardes(const QString& dossier, const QString& nom);

// Keeps `octets` as the newest backup of `nom`, stamped `quand`, unless the newest backup
// holds the same bytes already, and removes the oldest past kVersionsGardees or kOctetsGardes.
// Nothing is read, made or removed through a link or outside the data folder. A backup that
// cannot be made does not stop the rewrite it guards: returns false then.
bool sauvegarder(const QString& dossier, const QString& donnees, const QString& nom,
                 const QByteArray& octets, const QDateTime& quand);

// The file names of the backups of `nom`, oldest first.
QStringList sauvegardes(const QString& dossier, const QString& nom);
