#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A player's record file: "*_*", the level, then the history ("Tes résultats :" and one
// result line per recorded game). UTF-8 without BOM, CR LF after every written line.
//
//   Fiche f = lireFiche(kDossierEleves, "Ana");      // throws ErreurFichier / ErreurConversion
//   reecrireFiche(kDossierEleves, "Ana", 2, f.historique, ligne);

// The data folder, relative to the working directory, ending with the path separator.
inline const QString kDossierEleves = QStringLiteral("./Eleve/KAVRO/");

inline constexpr int kLongueurCheminMax = 255; // bytes of the full path

struct Fiche {
    int niveau = 1;
    QStringList historique; // lines 3 to n
};

// A plain file name: not empty, no "/", "\" or NUL, not "." or "..", and a full path that
// fits in kLongueurCheminMax bytes. Any other name has no record file.
bool nomValide(const QString& dossier, const QString& nom);

// "null" names no player: a game recorded under it is never written.
inline const QString kPersonne = QStringLiteral("null");

// Whether a name typed into the registration box may be registered: not empty, not a single
// blank, not the box's prompt, not "null", a valid name, and no record of that name yet.
bool inscriptionPossible(const QString& dossier, const QString& candidat);

QString cheminFiche(const QString& dossier, const QString& nom);

// The record of a valid name exists when its path names an entry that is not a folder.
bool ficheExiste(const QString& dossier, const QString& nom);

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
// new file is written and flushed to disk in the hidden folder ".ecriture" of the data folder,
// then renamed over the old one, so
// a failure leaves the old file byte for byte as it was. Throws ErreurFichier.
void reecrireFiche(const QString& dossier, const QString& nom, int niveau,
                   const QStringList& historique, const QString& ligneResultat);

// Registration: creates the record of `nom` with the marker, the level text and the header,
// failing if an entry of that name exists by then. Throws ErreurFichier.
void creerFiche(const QString& dossier, const QString& nom, const QString& niveauTexte);
