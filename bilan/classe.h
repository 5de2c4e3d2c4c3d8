#pragma once

#include "players/ligneresultat.h"

#include <QDate>
#include <QHash>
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

// The game writes the short date of the locale it runs under. The report most often runs on
// the same machine, so that form is tried first; the French form (dd/mm/yyyy) then reads
// records brought from a French machine. Two-digit years fall in 2000-2099.
class LecteurDates {
public:
    explicit LecteurDates(const QLocale& locale);
    std::optional<QDate> lire(const QString& texte);

private:
    QLocale m_locale;
    QString m_format;
    bool m_anneeSurDeuxChiffres = false;
    bool m_formatFrancais = false;
    // A class holds a few hundred distinct dates for many thousand games.
    QHash<QString, std::optional<QDate>> m_dejaLues;
};

// Dated games by date, then the undated ones; games of the same date keep their file order.
void trierParties(QList<Partie>& parties);

// The game recorded last in the file, whatever its date says; null when there is none.
const Partie* derniereEnregistree(const Eleve& eleve);

// A file name for the teacher: UTF-8 as it is, and each byte that is not part of a UTF-8
// character as \xNN, so that a name from a machine of another encoding is still told apart.
QString nomLisible(QByteArrayView octets);

// Reads every record file of the folder with the game's own reader. A file that is not a valid
// record goes to `illisibles`; folders are not players and are passed over. Throws
// ErreurFichier when the folder itself cannot be listed. The games of the journal of pending
// results (players/attente.h) join their pupil's `enAttente`; a pupil found only there comes
// with `fiche` false; what the journal holds that cannot be read goes to `illisibles`.
Classe lireClasse(const QString& dossier, const QLocale& locale);
