#pragma once

#include "players/nomfiche.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// A player's record file: "*_*", the level, then the history ("Tes résultats :" and one
// result line per recorded game). UTF-8 without BOM, CR LF after every written line.
//
//   Fiche f = lireFiche(kDossierEleves, "Ana");      // throws ErreurFichier / ErreurConversion
//   reecrireFiche(kDossierEleves, "Ana", 2, f.historique, ligne);

struct Fiche {
    int niveau = 1;
    QStringList historique; // lines 3 to n
    QByteArray octets;      // the file as read: tells whether it changed on disk since
    // Lines 3 to n in UTF-8, each followed by CR LF: what a rewrite puts back when the pupil
    // left the history alone, so that no line comes back changed by its trip through a box.
    QByteArray historiqueBrut;
};

// What a recorded game wrote.
struct Enregistrement {
    Fiche fiche; // the record as it now stands on disk
    bool relue;  // the file had changed since it was loaded: it was the starting point
};

// CR LF, LF and CR each end a line; a last line without an end still counts. Bytes that are
// not UTF-8 throughout are read as Windows-1252.
QStringList decouperLignes(const QByteArray& contenu);

// The whole file: every line followed by CR LF, in UTF-8.
QByteArray contenuFiche(const QString& ligne1, const QString& ligne2, const QStringList& suite);

// Level and history from the bytes of a record file; the first line is not looked at. Bytes
// that are not UTF-8 are read as Windows-1252, the encoding of older Windows machines.
Fiche analyserFiche(const QString& nom, const QByteArray& contenu);

// The text a history box gives back once the lines were put in it: line and paragraph
// separators read as line ends, no-break spaces as spaces.
QString texteAffiche(const QStringList& historique);

// Reads the record of `nom`. Throws ErreurFichier when it cannot be read and ErreurConversion
// when its level line is not a whole number.
Fiche lireFiche(const QString& dossier, const QString& nom);

// Replaces the record of `nom` with the marker, the level, the history and the new line. The
// new file is written through the durable writer (players/ecrituredurable.h), so a failure
// leaves the old file byte for byte as it was. Throws ErreurFichier.
void reecrireFiche(const QString& dossier, const QString& nom, int niveau,
                   const QStringList& historique, const QString& ligneResultat);

// Records a game into the record that `chargee` was loaded from. When the file did not change
// since, it becomes the marker, `niveau`, the history (`saisi`, the lines the pupil edited, or,
// when null, the lines as loaded, byte for byte) and `ligne`. When it changed, the file as it
// is now wins: its level stands unless `promotion`, then the higher of it and `niveau`, and
// `saisi` is set aside. A vanished, read-only or unreadable file records nothing. The version
// replaced is kept among the backups (players/sauvegarde.h), stamped `quand`. Throws
// ErreurFichier or ErreurConversion.
Enregistrement enregistrerPartie(const QString& dossier, const QString& nom, const Fiche& chargee,
                                 int niveau, bool promotion, const QStringList* saisi,
                                 const QString& ligne, const QDateTime& quand);

// Registration: creates the record of `nom` with the marker, the level text and the header,
// failing if an entry of that name exists by then. Throws ErreurFichier.
void creerFiche(const QString& dossier, const QString& nom, const QString& niveauTexte);
