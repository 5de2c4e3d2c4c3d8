#pragma once

#include "players/sousdossier.h"

#include <QByteArray>
#include <QString>

// The durable writer of record files. A record is never written in place: the new bytes go to a
// fresh file in the hidden writing folder of the data folder, are flushed to disk, and only then
// take the record's name, so a failure at any point leaves the old record whole. Every step goes
// through descriptors of the data folder (players/sousdossier.h): a link planted anywhere below
// it sends nothing elsewhere. Every function returns 0 or the errno of its failure.
//
// Why not QSaveFile, which looks like the obvious tool here: it writes through a symbolic link
// (a link planted in the data folder would send a pupil's record anywhere), it has no exclusive
// create (two seats registering one name at once must not overwrite each other), it does not
// sync the folder after the rename (so a power cut can still lose the new name), and its
// temporary file sits next to the record, where the roster would list it as a player.
//
//   if (const int code = remplacerFichier(chemin, donnees, octets))
//       throw ErreurFichier(raisonSysteme(code));

#include <functional>

// A fresh file, "PREFIXE<process>-<n>-<random>", in a folder reached by its descriptor, so that
// a link planted in its place meanwhile cannot send the rename or the removal elsewhere; removed
// on every path out unless oublier() says it has found its place.
class FichierProvisoire {
public:
    FichierProvisoire() = default;
    FichierProvisoire(const FichierProvisoire&) = delete;
    FichierProvisoire& operator=(const FichierProvisoire&) = delete;
    ~FichierProvisoire();

    // Creates it, closed to others, in the folder open as `dossier`, which must stay open as
    // long as this object unless given to garder().
    int creer(int dossier, const QByteArray& prefixe, Descripteur& fichier);
    // Creates it and fills it with `octets`, flushed, with the permission bits `mode`.
    int ecrire(int dossier, const QByteArray& prefixe, const QByteArray& octets, mode_t mode);
    // Keeps the folder it was created in open until the end.
    void garder(Descripteur dossier) { m_garde = std::move(dossier); }
    void oublier() { m_nom.clear(); }
    const QByteArray& nom() const { return m_nom; }
    int renommerEn(int parent, const QByteArray& nom) const;
    int lierEn(int parent, const QByteArray& nom) const;

private:
    Descripteur m_garde; // destroyed after the removal
    int m_dossier = -1;
    QByteArray m_nom;
};

// Writes all of `octets`, flushes and closes.
int ecrireEtFermer(Descripteur& fichier, const QByteArray& octets);

// The hidden folder, inside the data folder, where files are written before taking their name.
// It is shared by the accounts that can write the data folder. An account that cannot write
// there, or cannot trust it (another account's, where that account could swap the files being
// written), writes in a folder of its own beside it: kDossierEcriture, "-" and its user number,
// or, when another account took that name, the same followed by "-" and a random number, which
// this account remembers in its own data folder on this machine, the `donnees` every writing
// function below takes (with an empty one, for this run only).
inline constexpr const char* kDossierEcriture = ".ecriture";

// Creates the hidden folder `chemin` (its parent reached by its path) shared like the folder it
// is made in (modeHerite). An existing real folder is left as it is; a link there is refused
// (ELOOP).
//
//   creerDossierCommeParent(QFile::encodeName(dossier) + "/.en-attente");
int creerDossierCommeParent(const QByteArray& chemin);

// The name of this account's own writing folder.
QByteArray nomEcriturePersonnel();

// The name of this account's fallback writing folder in the data folder open as `racine`, as
// this account remembers it in this run or in `donnees` (empty when none): the data folder is
// never listed to find it.
QByteArray ecritureDeSecoursRetenue(int racine, const QString& donnees);

// Opens the writing folder of the data folder open as `racine`, creating it when missing: the
// shared one when it is a real folder this account may write and trust, else this account's own.
int ouvrirEcriture(int racine, const QString& donnees, Descripteur& ecriture, QByteArray& nom);

// Replaces the file `nom` of the folder open as `parent`, below the data folder open as
// `racine`, with `octets`, keeping the old file's permission bits. On failure the old file is
// untouched; where a file server removed it and then failed to rename, the new version takes the
// free name (never a file that came since), and the replacement counts as done.
// `avantRenommage`, when given, is called once the new bytes are on disk, just before they take
// the name: a code other than 0 from it stops the replacement, which then returns that code.
int remplacerDans(int racine, const QString& donnees, int parent, const QByteArray& nom,
                  const QByteArray& octets, const std::function<int()>& avantRenommage = {});

// Creates the file `nom` of the folder open as `parent` holding `octets`, with modeHerite of the
// folder's mode; EEXIST when the name exists by then, even when another program creates it
// meanwhile. On failure nothing is left behind.
int creerDans(int racine, const QString& donnees, int parent, const QByteArray& nom,
              const QByteArray& octets);

// The same for a file given by its path; the folder that holds it is the data folder.
int remplacerFichier(const QByteArray& chemin, const QString& donnees, const QByteArray& octets,
                     const std::function<int()>& avantRenommage = {});
int creerFichierExclusif(const QByteArray& chemin, const QString& donnees,
                         const QByteArray& octets);
