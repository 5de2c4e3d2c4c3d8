#pragma once

#include "game/erreurs.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

// The hidden folder of the data folder that holds every seat's locks.
inline constexpr const char* kDossierVerrous = ".verrous";

// What a seat's lock file says, in plain text that a teacher can read: which pupil, which
// machine, which process (its number, its start time and the machine's boot, so that a number
// given again to another process after a restart is not taken for the seat) and since when.
struct InfosVerrou {
    QString eleve;
    QString poste;
    qint64 processus = 0;
    quint64 debutProcessus = 0; // clock ticks after the machine's boot
    QByteArray demarrage;       // the machine's boot id
    QDateTime depuis;           // UTC, to the second

    bool operator==(const InfosVerrou&) const = default;
};

// The file's bytes; what analyserVerrou reads back the same.
QByteArray contenuVerrou(const InfosVerrou& infos);

// Empty for anything that is not a lock file this program wrote: such a file never keeps a
// pupil out.
std::optional<InfosVerrou> analyserVerrou(const QByteArray& octets);

// This process, holding `eleve` from now.
InfosVerrou infosDeCeProcessus(const QString& eleve);

// Who holds a pupil: another seat's lock, as read.
struct Detenteur {
    QString poste;
    QDateTime depuis;
    bool ici = false; // a seat of this machine, whose process still runs
    // For another machine's lock: how long until it counts as abandoned if not touched again.
    std::chrono::seconds reste{0};
};

// What the pupil is told: who holds `nom`, and where, the machine's name quoted short.
QString messageOccupe(const QString& nom, const Detenteur& detenteur);

// The entry panel's line while this seat waits for `nom` to be let go: in a pupil's words, with
// the other seat's name for the teacher and, for another machine, the longest wait left.
QString messageRetenu(const QString& nom, const Detenteur& detenteur);

// Another seat holds the pupil: nothing is loaded here.
class ErreurOccupe : public Erreur {
public:
    ErreurOccupe(QString message, Detenteur detenteur)
        : Erreur(std::move(message)), m_detenteur(std::move(detenteur))
    {
    }
    const Detenteur& detenteur() const { return m_detenteur; }

private:
    Detenteur m_detenteur;
};

// The seat's hold on one pupil while that pupil is loaded: a file of our own in the hidden
// folder kDossierVerrous of the data folder, named after a hash of the pupil's name (names run
// to 241 bytes). One folder for every account and every seat, whatever writing folder each
// uses, so that every seat looks where the others write.
//
// Why not QLockFile: it keeps the file open while it removes a stale lock, which a file server
// refuses ("busy"), so a dead seat kept its pupil for ever on a share; it removes a stale lock
// with unlink, which a sticky folder refuses to every account but the lock's owner; it follows
// links and blocks on a FIFO; and an empty or foreign file at its path kept the pupil out.
// Here a lock is written under a temporary name and put in place by link() (exclusive) or by
// rename() over a lock that is abandoned or is no lock at all, then read back to see which seat
// won. Only one seat may rename over a given dead lock: the one whose exclusive claim on it
// (a file named after what it read there) was created first. On a share without hard links
// (smbnetfs) a free name is taken by an exclusive creation of the lock file itself, written in
// place; an empty lock is one being written, for a few seconds. The folder is never sticky, so a
// rename replaces a dead seat's lock whoever wrote it.
//
// A lock left by a process of this machine that is gone goes at once. Another machine cannot be
// asked, so its lock counts as abandoned when it has not been touched for kVerrouPerime; a
// living seat touches its lock every kEntretienVerrou, so five missed touches in a row mean the
// seat is gone. Five minutes is the time a pupil may wait at worst after a crash, short against
// a lesson, and long enough that a clock a little off between a machine and the file server
// does not free a lock still in use. The same limit frees any lock that nobody touches,
// whatever it claims, so no file another account leaves keeps a pupil out longer.
//
// When the folder cannot be used (a link, a file, a folder closed to this account) the seat
// plays on without a lock: the record's own merge keeps every game of two seats.
//
//   Verrou v;
//   v.prendre(kDossierEleves, "Ana"); // throws ErreurOccupe
//   v.liberer();
class Verrou {
public:
    static constexpr std::chrono::minutes kVerrouPerime{5};
    static constexpr std::chrono::minutes kEntretienVerrou{1};

    Verrou();
    ~Verrou();
    Verrou(const Verrou&) = delete;
    Verrou& operator=(const Verrou&) = delete;

    // Holds `nom`, releasing any other pupil first. Throws ErreurOccupe, naming the pupil and
    // the seat, when another living seat holds it.
    void prendre(const QString& dossier, const QString& nom);
    // Removes the lock while it is still this seat's, trying again for a moment if the file
    // server refuses.
    void liberer();
    bool tient(const QString& nom) const;

    // Who holds `nom`, without taking it; empty when this seat could take it (or holds it).
    std::optional<Detenteur> detenteur(const QString& dossier, const QString& nom) const;

    // The lock file of `nom`, for the tests and the README.
    static QString chemin(const QString& dossier, const QString& nom);

    // Touches the lock while it is still this seat's, which tells the other machines the seat
    // is alive; lets it go when the teacher removed it or another seat took it over. The
    // seat's clock calls it every kEntretienVerrou.
    void entretenir();

private:
    // Removes the lock file `fichier` while it still holds `contenu`; false when the folder or
    // the server refused every try.
    bool rendre(const QByteArray& fichier, const QByteArray& contenu, int essais);

    QString m_dossier;
    QString m_nom;
    QByteArray m_contenu; // what this seat wrote, to know the file is still its own
    QTimer m_entretien;
    // Locks let go while the file server was away: removed as soon as it is back, so that the
    // pupil is not kept off the other seats until her lock grows stale.
    QList<std::pair<QByteArray, QByteArray>> m_aRendre;
    QTimer m_relance;
};
