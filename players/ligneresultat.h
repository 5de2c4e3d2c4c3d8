#pragma once

#include <QString>

#include <optional>

// One recorded game, read back from a result line of a record file.
//
//   auto partie = analyserLigneResultat(
//       QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 point(s)."));
//   // partie->date == "05/03/2009", partie->niveau == 1, partie->points == 7
struct LigneResultat {
    QString date;   // as written: the short date of whatever locale the game ran under
    int niveau = 0; // the level the game was played at
    int nombreMin = 0;
    int nombreMax = 0;
    int points = 0;
};

// The game recorded by `ligne`, or nothing when the line is not a result line (the header,
// text a pupil typed into the history, a line cut short or altered).
std::optional<LigneResultat> analyserLigneResultat(const QString& ligne);

// The line that records a game; analyserLigneResultat reads it back.
// "05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 point(s)."
QString ligneResultat(const QString& date, int niveauJoue, int nombreMin, int nombreMax,
                      int points);
