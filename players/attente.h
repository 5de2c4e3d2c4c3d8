#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The journal of pending results: the games the game could not write into a record (a record
// the teacher froze, a server gone for a while) wait in the data folder, where every seat and
// the class report see them, until the pupil's next load adds them to her record.
//
//   <data folder>/.en-attente/<record name>   one file per pupil, named as her record is
//   <pupil name> TAB <result line> CR LF       one line per game, oldest first, UTF-8
//
// The pupil name is the record's, with a TAB, CR, LF or backslash in it written \t, \r, \n,
// \\ (only records made by hand have them); a line whose name is the file's by cleEleve is
// hers, so that the lines a seat wrote as "ana" on a server that ignores case still count.
//
// While a seat adds the waiting games to the record, a first line says which ones it adds and
// what the record's history will begin with once they are in (AjoutEnCours):
//   <pupil name> TAB TAB ajout SP <games> SP <bytes> SP <SHA-256 of them, hex> CR LF
// The mark counts only where the record holds those games' lines right before those bytes.
//
//   const Attente attente = lireAttente(kDossierEleves);
//   for (const JournalEleve& journal : attente.journaux) ...

struct Fiche;

inline constexpr const char* kDossierAttente = ".en-attente";

// A pupil's waiting games take a few hundred bytes; past this the file is not the game's.
inline constexpr qsizetype kTailleJournalMax = 1024 * 1024;

struct ResultatEnAttente {
    QString eleve; // the name the line gives
    QString ligne; // the result line, as the record would hold it
};

// The journal's first `parties` games are being added to the record in one write, after which
// its history (the lines after the level, as on disk) begins with `taille` bytes whose SHA-256
// is `empreinte`. Written in the journal before the record: a seat stopped between the record
// and the journal leaves the mark, and the games are not added a second time.
struct AjoutEnCours {
    qsizetype parties = 0;
    qsizetype taille = 0;
    QByteArray empreinte; // hex

    bool operator==(const AjoutEnCours&) const = default;
};

struct JournalEleve {
    QByteArray fichier;                 // the file's name, bytes as on disk: the record's name
    QList<ResultatEnAttente> resultats; // in the journal's order
    // Lines that are not "<the file's name, by cleEleve> TAB <text> CR LF" in UTF-8, such as a
    // last line cut short by a seat that stopped while writing it.
    qsizetype lignesIllisibles = 0;
    std::optional<AjoutEnCours> ajout;
};

struct EntreeIgnoree {
    QByteArray fichier; // under the journal's folder; empty for the folder itself
    QString raison;     // in French, for the teacher
};

struct Attente {
    QList<JournalEleve> journaux;  // in the folder's listing order
    QList<EntreeIgnoree> ignorees; // links, pipes, folders, files too big or unreadable
};

// The journal file `fichier` (its name as on disk) holding `contenu`.
JournalEleve analyserJournal(const QByteArray& fichier, const QByteArray& contenu);

// The journal of `nom` with `lignes` after the mark `ajout`, as written on disk.
QByteArray octetsJournal(const QString& nom, const QStringList& lignes,
                         const std::optional<AjoutEnCours>& ajout = std::nullopt);

// The result lines of `journal` from its game `depuis` on (0: the first), in order.
QStringList lignesDe(const JournalEleve& journal, qsizetype depuis = 0);

// Reads the journal of `dossier` without following a link, blocking on a pipe, or reading a
// file without bound. Nothing there, or nothing readable, gives an empty journal.
Attente lireAttente(const QString& dossier);

// The whole of `nom` in the folder open as `dossier`, when it is a regular file (not a link,
// not a pipe) of at most `tailleMax` bytes (lireDessous); otherwise nothing, and `raison` says
// why in the words of the journal's and the class report's lists.
std::optional<QByteArray> lireFichierOrdinaire(int dossier, const char* nom, qsizetype tailleMax,
                                               QString& raison);

// Where a seat keeps the games it could not even put in the class folder's journal (the server
// is gone): `donnees`, this account's own data folder on this machine, one folder per class
// folder, named after a hash of its absolute path so that two classes never mix. Moved to the
// class folder once it is back. Empty when `donnees` is: such a seat keeps no journal of its own.
QString dossierAttenteLocal(const QString& donnees, const QString& dossier);

// Where a waiting game went.
enum class LieuAttente { Classe, Poste };

// Adds a game of `nom` (its result line) at the end of her journal: the class folder's when it
// takes it and `lieu` allows it (only the seat that holds her writes there), else this seat's
// own (dossierAttenteLocal of `donnees`). Throws ErreurFichier, saying the failures, when none
// does. Another seat adding a line
// meanwhile loses nothing: the journal is read again and the line added anew.
// `avantComparaison`, for the tests, runs before the journal is read again.
LieuAttente mettreEnAttente(const QString& dossier, const QString& donnees, const QString& nom,
                            const QString& ligne, LieuAttente lieu = LieuAttente::Classe,
                            const std::function<void()>& avantComparaison = {});

// Moves every game waiting on this seat (in `donnees`) into the class folder's journal; what cannot
// be moved yet stays. A pupil's journal is written only by the seat that holds her: `tenue` is the
// pupil this seat holds, the others are moved only while their lock can be taken. Returns how many
// games were moved.
int remonterAttente(const QString& dossier, const QString& donnees, const QString& tenue = {});

// The result lines of `nom` waiting in the class folder's journal, oldest first.
QStringList attenteDe(const QString& dossier, const QString& nom);

// The journal of `nom` in the class folder; empty when there is none. Throws ErreurFichier when
// it cannot be read.
JournalEleve journalDe(const QString& dossier, const QString& nom);

// Writes the journal of `nom` in the class folder with `lignes` after the mark `ajout`; with
// neither, the journal goes. Throws ErreurFichier.
void ecrireAttente(const QString& dossier, const QString& donnees, const QString& nom,
                   const QStringList& lignes,
                   const std::optional<AjoutEnCours>& ajout = std::nullopt);

// Adds to the record of `nom`, loaded as `fiche`, the games of hers waiting in the journal
// (those this seat still keeps go to the class folder first), oldest first, each as a game
// recorded now would be: the file wins, a promotion earned is kept; `fiche` becomes the record
// as written. The mark first, then the record in one write, then the journal: a seat stopped
// anywhere between leaves each game either waiting or recorded, never both. A frozen record
// keeps them waiting. Only the seat that holds her calls it. Returns how many were added.
int rattraperAttente(const QString& dossier, const QString& donnees, const QString& nom,
                     Fiche& fiche, const QDateTime& quand);

// The mark for adding `lignes` at the end of the history `historiqueBrut`.
AjoutEnCours ajoutEnCours(const QByteArray& historiqueBrut, const QStringList& lignes);

// How many of the journal's first games the history `historiqueBrut` already holds: those of a
// catch-up that stopped between the record and the journal. The mark is anyone's to write: it
// counts only when the history's first `taille` bytes hash to it and end with its games' lines.
qsizetype dejaAjoutees(const JournalEleve& journal, const QByteArray& historiqueBrut);

// What the pupil is told when a game goes to the journal instead of her record: first what
// happened, in her words (the technical reason is for the teacher), then where it waits.
QString messageFicheNonEcrite();
QString messageMiseEnAttente(LieuAttente lieu);

// What the pupil is told when waiting games were added to her record: "2 parties en attente ont
// été ajoutées à ta fiche."
QString messageAttenteAjoutee(int parties);
