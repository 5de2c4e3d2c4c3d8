#pragma once

#include "players/nomfiche.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// A player's record file: "*_*", the level, then the history ("Tes résultats :" and one
// result line per recorded game). UTF-8 without BOM, CR LF after every written line.
//
//   Fiche f = lireFiche(kDossierEleves, "Ana");      // throws ErreurFichier / ErreurConversion
//   enregistrerPartie(kDossierEleves, donnees, "Ana", f, 2, true, nullptr, ligne, maintenant);

struct Fiche {
    int niveau = 1;
    QByteArray octets; // the file as read: tells whether it changed on disk since
    // Lines 3 to n in UTF-8, each followed by CR LF: what a rewrite puts back when the pupil
    // left the history alone, so that no line comes back changed by its trip through a box.
    // The history is held only here: a line costs its bytes and no object of its own, so that a
    // record of millions of empty lines loads in a few times its size.
    QByteArray historiqueBrut;

    // Lines 3 to n as text, decoded at each call: an object per line, for the class report and
    // the tests; a box takes apercuHistorique.
    QStringList historique() const;
    qsizetype nombreDeLignes() const { return historiqueBrut.count('\n'); }
};

// What a box shows of a history of any size: its latest lines, at most `maxLignes`, each cut
// after `maxColonnes` characters. It costs the lines shown, and one count of the others.
struct Apercu {
    QStringList lignes;       // oldest first
    qsizetype cachees = 0;    // the older lines left out
    QList<qsizetype> coupees; // the places in `lignes` of those cut
    bool entier() const { return cachees == 0 && coupees.isEmpty(); }
};
Apercu apercuHistorique(const Fiche& fiche, qsizetype maxLignes, qsizetype maxColonnes);

// What a recorded game wrote.
struct Enregistrement {
    Fiche fiche; // the record as it now stands on disk
    bool relue;  // the file had changed since it was loaded: it was the starting point
};

// CR LF, LF and CR each end a line; a last line without an end still counts. A line whose bytes
// are not UTF-8 is read as Windows-1252; the other lines stay UTF-8.
QStringList decouperLignes(const QByteArray& contenu);

// Level and history from the bytes of a record file; the first line is not looked at. A line
// that is not UTF-8 is read as Windows-1252, the encoding of older Windows machines, and only
// that line is written back changed (in UTF-8).
Fiche analyserFiche(const QString& nom, const QByteArray& contenu);

// The text a history box gives back once the lines were put in it: line and paragraph
// separators read as line ends, no-break spaces as spaces.
QString texteAffiche(const QStringList& historique);

// Reads the record of `nom`. Throws ErreurFichier when it cannot be read (a link, a named pipe
// or a device at its name is refused, never followed) and ErreurConversion when its level line
// is not a whole number.
Fiche lireFiche(const QString& dossier, const QString& nom);

// Records a game into the record that `chargee` was loaded from. When the file did not change
// since, it becomes the marker, `niveau`, the history (`saisi`, the lines the pupil edited, or,
// when null, the lines as loaded, byte for byte) and `ligne`. When it changed, the file as it
// is now wins: its level stands unless `promotion`, then the higher of it and `niveau`, and
// `saisi` is set aside. A vanished, read-only or unreadable file records nothing. The version
// replaced is kept among the backups (players/sauvegarde.h), stamped `quand`. The new file is
// written through the durable writer (players/ecrituredurable.h), so a failure leaves the old
// file byte for byte as it was; just before it takes the record's name the file is looked at
// once more (and read again when the look cannot tell), and when it changed meanwhile the merge
// starts again from it, a few times at most. `avantComparaison`, when given, runs just before
// that last look (tests change the file there). Throws ErreurFichier or ErreurConversion.
Enregistrement enregistrerPartie(const QString& dossier, const QString& donnees, const QString& nom,
                                 const Fiche& chargee, int niveau, bool promotion,
                                 const QStringList* saisi, const QString& ligne,
                                 const QDateTime& quand,
                                 const std::function<void()>& avantComparaison = {});

// The same for several games at once, `lignes` in order, in one write of the record.
Enregistrement enregistrerParties(const QString& dossier, const QString& donnees,
                                  const QString& nom, const Fiche& chargee, int niveau,
                                  bool promotion, const QStringList* saisi,
                                  const QStringList& lignes, const QDateTime& quand,
                                  const std::function<void()>& avantComparaison = {});

// A line as the record holds it: UTF-8 and CR LF.
QByteArray ligneFichier(const QString& ligne);

// Registration: creates the record of `nom` with the marker, the level text and the header,
// failing if an entry of that name exists by then. Throws ErreurFichier.
void creerFiche(const QString& dossier, const QString& donnees, const QString& nom,
                const QString& niveauTexte);
