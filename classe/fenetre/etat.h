#pragma once

#include <QDate>
#include <QString>
#include <QTextStream>

// `complements-classe etat`: the class at a glance for scripts, one line a pupil, fields
// separated by tabs, in this order:
//   name, level (empty when unknown), games, games this week, last game's date (as written),
//   its points, lock (libre, en-pose, joue, abandonne, arrete), seat, since (UTC, ISO 8601),
//   games waiting in the class folder, on this computer, record (ordinaire, gelee, illisible,
//   lien, absente), why the server could not keep the name
// A tab, a line end or a backslash in a field is written \t, \n, \r, \\. Returns 0, or 1 with
// the reason on `erreurs` when the class folder cannot be read. `donnees`: this account's own
// data folder, where this computer's games wait.
int commandeEtat(const QString& dossier, const QString& donnees, QTextStream& sortie,
                 QTextStream& erreurs);

// The same for the week beginning on `lundi`.
int commandeEtat(const QString& dossier, const QString& donnees, const QDate& lundi,
                 QTextStream& sortie, QTextStream& erreurs);
