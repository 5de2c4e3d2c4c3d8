#pragma once

#include "players/nomfiche.h"

#include <QByteArray>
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
};

// CR LF, LF and CR each end a line; a last line without an end still counts.
QStringList decouperLignes(const QByteArray& contenu);

// The whole file: every line followed by CR LF, in UTF-8.
QByteArray contenuFiche(const QString& ligne1, const QString& ligne2, const QStringList& suite);

// Level and history from the bytes of a record file; the first line is not looked at.
Fiche analyserFiche(const QString& nom, const QByteArray& contenu);

// Reads the record of `nom`. Throws ErreurFichier when it cannot be read and ErreurConversion
// when its level line is not a whole number.
Fiche lireFiche(const QString& dossier, const QString& nom);

// Replaces the record of `nom` with the marker, the level, the history and the new line. The
// new file is written through the durable writer (players/ecrituredurable.h), so a failure
// leaves the old file byte for byte as it was. Throws ErreurFichier.
void reecrireFiche(const QString& dossier, const QString& nom, int niveau,
                   const QStringList& historique, const QString& ligneResultat);

// Registration: creates the record of `nom` with the marker, the level text and the header,
// failing if an entry of that name exists by then. Throws ErreurFichier.
void creerFiche(const QString& dossier, const QString& nom, const QString& niveauTexte);
