#pragma once

#include "game/erreurs.h"
#include "players/sousdossier.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QSysInfo>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// The hidden folder of the data folder that holds every seat's locks.
inline constexpr const char* kDossierVerrous = ".verrous";

// What a seat stopped halfway may leave beside the locks: a lock it was writing, its claims on
// a dead lock, a folder it moved off a lock's path. players/menage removes them once old.
inline constexpr const char* kProvisoireVerrou = "provisoire-";
inline constexpr const char* kRepriseVerrou = "reprise-";
inline constexpr const char* kEcarteVerrou = "ecarte-";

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

// A process as a lock names it: its number, when it started (clock ticks after the machine's
// boot) and that boot's id, so that a number given again after a restart is not the seat.
struct ProcessusVerrou {
    qint64 pid = 0;
    quint64 debut = 0;
    QByteArray demarrage;
};

// This process.
ProcessusVerrou ceProcessus();

// Whether the process `pid` of this machine's boot, started at `debut`, still runs.
bool processusVivant(qint64 pid, quint64 debut);

// Who this seat is and what time it is, for its locks: this machine's name, the system clock,
// this process and the machine's process table, unless a test plays another machine, a clock
// some minutes on, or the seats of a machine whose processes it makes up.
struct PosteVerrou {
    QString nom = QSysInfo::machineHostName();
    std::function<qint64()> secondes = [] { return QDateTime::currentSecsSinceEpoch(); };
    ProcessusVerrou processus = ceProcessus();
    std::function<bool(qint64 pid, quint64 debut)> vivant = processusVivant;
};

// This process, holding `eleve` from now.
InfosVerrou infosDeCeProcessus(const QString& eleve, const PosteVerrou& poste = {});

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

// What the pupil is told when the game she just played goes to this seat's own journal because
// another seat took her over meanwhile.
QString messagePartieGardee();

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
// folder kDossierVerrous of the data folder, named after a hash of the pupil's key (cleEleve:
// "Ana" and "ana" are one file on a school's server, so one lock; names run to 241 bytes). One
// folder for every account and every seat, whatever writing folder each uses.
//
// Why not QLockFile: it keeps the file open while it removes a stale lock, which a file server
// refuses ("busy"); it removes with unlink, which a sticky folder refuses to all but the owner;
// it follows links and blocks on a FIFO; and an empty or foreign file at its path kept the pupil
// out. The folder is never sticky, so a rename replaces a dead seat's lock whoever wrote it.
//
// The protocol, for the entry E at the pupil's lock path:
//  1. Taking, E absent: the lock is written under a temporary name, then given E's name by
//     link() (exclusive); on a share without hard links (aucunLienDur) by a rename that refuses
//     to replace, else by creating E itself exclusively and writing it in place. Read back.
//  2. Judging E: a lock this program wrote whose seat is alive keeps the pupil out; an empty
//     file is a lock being written (kPoseMax); anything else (garbage, a link, a FIFO, an empty
//     folder) is no lock. A lock of this machine whose process is gone (PosteVerrou: the boot
//     and the process table) is dead at once. Ages are taken by this seat's clock: a date past
//     counts from that date, a date ahead from when this process first saw that very entry (its
//     kind, time and bytes), so a planted date buys nothing. A lock untouched for kVerrouPerime is
//     dead whatever it says.
//  3. Taking over a dead E: the seat creates, exclusively, a claim "reprise-<hash of E>-<n>".
//     The one whose claim exists first replaces E by rename, once it has seen E unchanged; the
//     others are told the pupil is being taken. A claim counts for kPoseMax (by the same clock
//     rule), then the next number is tried. The numbers stop at 4, so that files planted by the
//     thousand cost no more than four looks; when all four are stale they are removed, each
//     only while it is the entry judged, and the seat claims again at its next try, a polling
//     period later (never at once: a seat that judged the same claims must not remove the new).
//     A server that will not replace E just now (another seat has it open) ends the try as a
//     takeover in progress: nothing waits, the seat looks again a polling period later, and
//     refused for kPoseMax in a row it plays on without a lock.
//  4. Refreshing: a living seat touches E every kEntretienVerrou while E still holds its bytes;
//     before a game and before a recording (prendre of the pupil held) it checks E again (one
//     look finds the very file it last read holding its bytes, else E is read), and a lock
//     lost meanwhile is taken again when free, or reported as another seat's hold.
//  5. Giving back: E is moved aside under a name of its own ("provisoire-rendu-…"), removed
//     there when it holds this seat's bytes, else put back exclusively (rendre says why a
//     removal by name would not do); a refusal of the server is tried again through the event
//     loop.
//  6. Leftovers: what a killed seat leaves beside the locks ("provisoire-", "reprise-",
//     "ecarte-") goes at a seat's start once older than an hour by its clock (players/menage).
// Invariants: at most one seat holds a pupil (every placing is exclusive or follows a won
// claim, and is read back); no file another account can make keeps her out past kVerrouPerime
// plus kPoseMax and a poll; while .verrous is a usable folder (this account may create, rename
// and remove there) a seat never plays without a lock. Only when it is not (a link, a file, a
// folder closed to this account), or when the server keeps refusing to replace a dead lock,
// does the seat play without one, and the records' own merge keeps every game.
//
// A lock left by a process of this machine that is gone goes at once. Another machine cannot be
// asked, so its lock counts as abandoned when it has not been touched for kVerrouPerime; a
// living seat touches its lock every kEntretienVerrou, so five missed touches in a row mean the
// seat is gone. Five minutes is the time a pupil may wait at worst after a crash, short against
// a lesson, and long enough that a clock a little off between a machine and the file server
// does not free a lock still in use.
//
//   Verrou v;
//   v.prendre(kDossierEleves, "Ana"); // throws ErreurOccupe
//   v.liberer();
class Verrou {
public:
    static constexpr std::chrono::minutes kVerrouPerime{5};
    static constexpr std::chrono::minutes kEntretienVerrou{1};

    explicit Verrou(PosteVerrou poste = {});
    ~Verrou();
    Verrou(const Verrou&) = delete;
    Verrou& operator=(const Verrou&) = delete;

    // Holds `nom`, releasing any other pupil first. Throws ErreurOccupe, naming the pupil and
    // the seat, when another living seat holds it. For the pupil already held, the file is
    // checked again: still this seat's, nothing changes; lost, she is taken again or the throw
    // says who has her.
    void prendre(const QString& dossier, const QString& nom);
    // Removes the lock while it is still this seat's; when the file server refuses, tried
    // again through the event loop, never waiting here. `avantRetrait`, for the tests, runs
    // between the reading of the lock and its removal.
    void liberer(const std::function<void()>& avantRetrait = {});
    // For the tests: another machine's name or another clock, from the next pupil taken on.
    void identifierPoste(PosteVerrou poste)
    {
        liberer();
        m_poste = std::move(poste);
    }

    // Whether the lock file of `nom` holds, on disk, what this seat wrote there.
    bool tient(const QString& nom) const;

    // The lock file of `nom`, for the tests and the README.
    static QString chemin(const QString& dossier, const QString& nom);
    // The claim number `numero` on the entry now at that path, for the tests.
    static QString cheminReprise(const QString& dossier, const QString& nom, int numero);

    // Touches the lock while it is still this seat's, which tells the other machines the seat
    // is alive; lets it go when the teacher removed it or another seat took it over. The
    // seat's clock calls it every kEntretienVerrou.
    void entretenir();

private:
    // Removes the lock file `fichier` while it still holds `contenu` (`vu`: the file as this
    // seat last read it so, when known); false when the folder or the server refused.
    bool rendre(const QByteArray& fichier, const QByteArray& contenu,
                const std::function<void()>& avantRetrait = {}, const Identite& vu = {});

    PosteVerrou m_poste;
    QString m_dossier;
    QString m_nom;
    QByteArray m_contenu; // what this seat wrote, to know the file is still its own
    Identite m_vu;        // the lock file as this seat last read it holding m_contenu
    QTimer m_entretien;
    // Locks let go while the file server was away: removed as soon as it is back, so that the
    // pupil is not kept off the other seats until her lock grows stale.
    QList<std::pair<QByteArray, QByteArray>> m_aRendre;
    QTimer m_relance;
    int m_essaisRendre = 0;
    // The lock file whose dead lock the server refuses to replace, and since when (this seat's
    // clock), in a row.
    QByteArray m_fichierRefuse;
    qint64 m_refusDepuis = 0;
};

// A lock entry as one who only looks at it sees it (the teacher's window), judged by the rules a
// seat judges it by.
struct EtatVerrou {
    // EnPose: an empty file, a seat writing its lock. Perime: untouched past kVerrouPerime.
    // Mort: a lock of this machine whose process is gone.
    enum Etat { Aucun, EnPose, Vivant, Perime, Mort } etat = Aucun;
    InfosVerrou infos;          // for Vivant, Perime and Mort
    std::chrono::seconds age{}; // since it was last touched, by the seat's clock
};

// The lock entry `fichier` of .verrous holding `octets`, last changed at `modifie` (seconds since
// the epoch), judged by the machine and clock of `poste`. Bytes that are no lock give Aucun.
EtatVerrou jugerVerrou(const QByteArray& fichier, const QByteArray& octets, qint64 modifie,
                       const PosteVerrou& poste = {});
