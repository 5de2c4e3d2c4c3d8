#pragma once

#include "players/lectureclasse.h"
#include "players/ligneresultat.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// A class as its record files tell it, for the teacher's report.
//
//   const Classe classe = lireClasse(kDossierEleves, QLocale::system()); // throws ErreurFichier
//   for (const Eleve& eleve : classe.eleves) ...

struct Partie {
    LigneResultat ligne;
    std::optional<QDate> date; // nothing when the text reads as no date
    qsizetype rang = 0;        // place among the pupil's games in the file, 0 for the oldest
};

struct Eleve {
    QString nom;               // as the page shows it: see nomLisible()
    QByteArray fichier;        // the record's file name, bytes as on disk
    bool nomIllisible = false; // the file name is not UTF-8
    bool fiche = true;         // false: only waiting games, no readable record (level unknown)
    int niveau = 1;
    QList<Partie> parties;   // recorded in the file; see trierParties()
    QList<Partie> enAttente; // in the journal of pending results, in its order
    bool gelee = false;      // the record may be written by nobody: the teacher froze it
};

struct FicheIllisible {
    QString nom;
    QString raison; // the reader's own message, in French
};

struct Classe {
    QList<Eleve> eleves;              // in French alphabetical order
    QList<FicheIllisible> illisibles; // likewise
};

// Dated games by date, then the undated ones; games of the same date keep their file order.
void trierParties(QList<Partie>& parties);

// The game recorded last in the file, whatever its date says; null when there is none.
const Partie* derniereEnregistree(const Eleve& eleve);

// Reads every record file of the folder with the game's own reader. A file that is not a valid
// record goes to `illisibles`; folders are not players and are passed over. Throws
// ErreurFichier when the folder itself cannot be listed. The games of the journal of pending
// results (players/attente.h) join their pupil's `enAttente`; a pupil found only there comes
// with `fiche` false; what the journal holds that cannot be read goes to `illisibles`.
Classe lireClasse(const QString& dossier, const QLocale& locale);
