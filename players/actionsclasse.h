#pragma once

#include "players/verrou.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// What a teacher does to the class folder, each as safe as a game: every change to a pupil is
// made while holding her lock, taken as a seat takes it, and written by the durable writer, so
// that no game and no change is lost and a program killed midway leaves no record half-written.
// Refused while a seat holds her: ErreurOccupe says who and since when.
//
//   ActionsClasse classe(dossier, donnees);          // donnees: this account's own data folder
//   classe.attendreAuPlus(std::chrono::seconds(60)); // else refused at once
//   classe.changerNiveau("Ana", 3);                  // throws ErreurOccupe, ErreurFichier

// The hidden folder where archived pupils go: their record, .sauvegardes/<name> and
// .en-attente/<name> below it. A folder, so the roster, the game and the class report skip it.
inline constexpr const char* kDossierArchives = ".archives";

// The text a note line starts with; a note is never read as a game.
inline constexpr char kDebutNote[] = "Note : ";

// One backup of a record, as a teacher chooses among them.
struct VersionFiche {
    QString nom;    // what restaurer takes
    QDateTime date; // local time; invalid for a name that does not say it
    int niveau = 0; // 0: the version cannot be read
    qsizetype parties = 0;
    QString raison; // why it cannot be read, else empty
};

// What a restore changes, told before and after it is made.
struct Restauration {
    int niveauAvant = 0;
    int niveauApres = 0;
    qsizetype partiesAvant = 0;
    qsizetype partiesApres = 0;
    QStringList partiesPerdues; // result lines of the record that the version does not hold
};

// How a pupil was let go.
enum class Liberation {
    Libre,  // no seat held her
    Perime, // a lock whose seat is gone (stale or dead) was removed
    Force,  // a living seat's lock was removed: that seat's next game waits in its journal
};

struct ResultatLiberation {
    Liberation maniere = Liberation::Libre;
    std::optional<Detenteur> detenteur; // the seat whose lock was removed
};

struct Refus {
    QString nom;
    QString raison;
};

struct Inscriptions {
    QStringList inscrits;
    QList<Refus> refuses;
};

// What a teacher is told when a seat holds `nom`: "Ana joue sur poste07 depuis 10 h 02."
QString messageTenue(const QString& nom, const Detenteur& detenteur, const QDateTime& maintenant);

// The note line for `texte`; empty when it cannot be one (empty, several lines, control
// characters, or read as a game).
QString ligneNote(const QString& texte);

class ActionsClasse {
public:
    // `donnees`: this account's own data folder on this machine, which the durable writer
    // takes (players/ecrituredurable.h).
    explicit ActionsClasse(QString dossier, QString donnees, PosteVerrou poste = {},
                           std::function<QDateTime()> horloge = &QDateTime::currentDateTime);

    // How long an action waits for a seat to let the pupil go, and how often it looks again;
    // zero by default: refused at once.
    void attendreAuPlus(std::chrono::milliseconds duree,
                        std::chrono::milliseconds pas = std::chrono::seconds(1))
    {
        m_attente = duree;
        m_pas = pas;
    }

    // The record's own spelling of `saisi` ("ana" gives "Ana"); throws ErreurFichier when no
    // record answers to it.
    QString nomDeFiche(const QString& saisi) const;

    // Level 1 to kNiveauMax.
    void changerNiveau(const QString& nom, int niveau);
    // Adds ligneNote(texte) at the end of the history.
    void ajouterNote(const QString& nom, const QString& texte);
    // The backups of `nom`, oldest first.
    QList<VersionFiche> versions(const QString& nom) const;
    // What restoring `version` would change, without changing anything.
    Restauration apercuRestauration(const QString& nom, const QString& version) const;
    // Puts `version` in place of the record; the record replaced becomes the newest backup.
    Restauration restaurer(const QString& nom, const QString& version);
    // Removes a dead or stale lock of `nom`; a living seat's only when `forcer`.
    ResultatLiberation liberer(const QString& nom, bool forcer);
    // Read-only: the game keeps her games waiting in the journal until she is unfrozen.
    void geler(const QString& nom);
    void degeler(const QString& nom);
    // Registers each line (blanks around it dropped, empty lines skipped) by the game's rules.
    Inscriptions inscrire(const QStringList& lignes);
    // Moves the record, its backups and its journal to kDossierArchives, and back.
    void archiver(const QString& nom);
    void desarchiver(const QString& nom);
    // The names kept in the archive.
    QStringList archives() const;

private:
    // Runs `action` while holding the lock of `nom`, waiting as set.
    void tenir(const QString& nom, const std::function<void()>& action);
    // Rewrites the record from its bytes now; `nouveau` returns the new bytes.
    void reecrire(const QString& nom, const std::function<QByteArray(const QByteArray&)>& nouveau);
    QByteArray octetsVersion(const QString& nom, const QString& version) const;

    QString m_dossier;
    QString m_donnees;
    PosteVerrou m_poste;
    std::function<QDateTime()> m_horloge;
    std::chrono::milliseconds m_attente{0};
    std::chrono::milliseconds m_pas{1000};
};

// What preparerDossier did, one line each, in French.
struct Preparation {
    QStringList faits;
};

// Creates the class's records folder `chemin` for the group `groupe`: the folders above it made
// 755 and owned as this account, refused when an account other than this one and root can change
// one of them; the records' folder 2775 with the group; the game's hidden folders in it. Throws
// ErreurFichier saying what was refused.
Preparation preparerDossier(const QString& chemin, const QString& groupe);
