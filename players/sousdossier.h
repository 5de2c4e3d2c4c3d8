#pragma once

// Everything below the data folder is written by other accounts too. It is reached from one
// descriptor of the data folder, never through a symbolic link and never above it, without
// blocking on a named pipe, and only regular files and real folders are accepted. The data
// folder itself is the administrator's choice and is reached by its path.
//
// One convention for every function here and in players/ecrituredurable.h: the result is 0 or
// the errno of the failure (kPasOrdinaire for an entry of the wrong kind), never -1; what a
// function opens or finds comes back through its last arguments.
//
//   Descripteur racine;
//   if (const int code = ouvrirRacine(QFile::encodeName(dossier), racine))
//       return code;
//   Descripteur fichier;
//   ouvrirDessous(racine.fd(), ".sauvegardes/Ana/000001_2026-12-15T09-35-00-000Z", O_RDONLY,
//                 fichier);

#include <QByteArray>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// Not an errno: a named pipe, a device or a socket where a file or a folder belongs.
inline constexpr int kPasOrdinaire = 0x10000;
// Not an errno: a file longer than its reader takes.
inline constexpr int kTropGrand = 0x10001;

// Closes a descriptor exactly once, on every path out.
class Descripteur {
public:
    Descripteur() = default;
    explicit Descripteur(int fd) : m_fd(fd) {}
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    Descripteur(Descripteur&& autre) noexcept : m_fd(autre.m_fd), m_emprunte(autre.m_emprunte)
    {
        autre.m_fd = -1;
        autre.m_emprunte = false;
    }
    Descripteur& operator=(Descripteur&& autre) noexcept
    {
        if (this != &autre) {
            reprendre(autre.m_fd);
            m_emprunte = autre.m_emprunte;
            autre.m_fd = -1;
            autre.m_emprunte = false;
        }
        return *this;
    }
    ~Descripteur()
    {
        if (m_fd >= 0 && !m_emprunte)
            ::close(m_fd);
    }
    // A descriptor another owner keeps open (the data folder's, kept by ouvrirRacine): used,
    // never closed from here.
    static Descripteur emprunte(int fd)
    {
        Descripteur d(fd);
        d.m_emprunte = true;
        return d;
    }
    int fd() const { return m_fd; }
    bool valide() const { return m_fd >= 0; }
    void reprendre(int fd)
    {
        if (m_fd >= 0 && !m_emprunte)
            ::close(m_fd);
        m_fd = fd;
        m_emprunte = false;
    }
    // Hands the descriptor over without closing it; a borrowed one comes back as a copy of its
    // own, so that its new owner may close it.
    int lacher()
    {
        const int fd = m_emprunte && m_fd >= 0 ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : m_fd;
        m_fd = -1;
        m_emprunte = false;
        return fd;
    }
    // Linux releases the descriptor even when close() fails, so it is never retried.
    int fermer()
    {
        if (m_emprunte) {
            m_fd = -1;
            m_emprunte = false;
            return 0;
        }
        const int resultat = ::close(m_fd);
        m_fd = -1;
        if (resultat == 0 || errno == EINTR)
            return 0;
        return errno;
    }

private:
    int m_fd = -1;
    bool m_emprunte = false;
};

// Whether an account other than this one and root can change what the folder of `etat`
// holds: write for the group or for all without the sticky bit, or another owner.
bool modifiableParAutrui(const struct stat& etat);

// Opens the data folder by its path, step by step. Links on the way are the administrator's
// until the first folder that another account can change (modifiableParAutrui): from there on,
// no link is followed, and a link in place of a step gives ELOOP. `etapeRefusee`, when given,
// receives the path up to the step that failed.
//
// An absolute path's folder is kept open for the whole run, and `racine` borrows it: on a
// school's server every step of the walk is a round trip. Each call still looks the path up
// once (one stat), and walks again when it no longer leads to the folder kept (gone, replaced,
// remounted), so that a folder that went away is reported as before.
int ouvrirRacine(const QByteArray& chemin, Descripteur& racine, QByteArray* etapeRefusee = nullptr);

// Calls `chaque` for every entry of the folder open as `dossier`, "." and ".." included, in the
// file system's own order, on a listing of its own; 0, or the errno when it cannot be listed.
int parcourirDossier(int dossier, const std::function<void(const dirent&)>& chaque);

// Opens `relatif` ("Ana", ".sauvegardes/Ana") below the folder open as `racine` with the
// open(2) flags `drapeaux`; O_DIRECTORY asks for a real folder, anything else for a regular
// file (EISDIR for a folder, kPasOrdinaire for a pipe or a device). ELOOP when a link lies on
// the way, EINVAL for an empty, "." or ".." step.
int ouvrirDessous(int racine, const QByteArray& relatif, int drapeaux, Descripteur& fd,
                  mode_t mode = 0);

// The whole of the regular file `relatif` below the folder open as `dossier`, opened as
// ouvrirDessous does (never through a link, never blocking), in `octets`: 0, or ELOOP for a link,
// EISDIR for a folder, kPasOrdinaire for a pipe or a device, kTropGrand past `tailleMax` bytes, or
// the errno; `octets` is left alone on failure. `etat`, when given, receives what fstat said of
// what was opened (st_mode stays 0 when nothing was).
int lireDessous(int dossier, const QByteArray& relatif, qsizetype tailleMax, QByteArray& octets,
                struct stat* etat = nullptr);

// The same for a file already open as `fichier` (a file of /proc, which gives no size, too).
int lireOuvert(int fichier, qsizetype tailleMax, QByteArray& octets, struct stat* etat = nullptr);

// What tells one state of a file from the next without reading it: a file rewritten by rename
// is another inode, a write in place moves its change time, which no account can set back. A
// state seen by fstat when the file was read, compared later by one look at its name.
struct Identite {
    bool valide = false;
    dev_t appareil = 0;
    ino_t inode = 0;
    off_t taille = 0;
    timespec modifie{};
    timespec change{};
};
Identite identiteDe(const struct stat& etat);

// Whether `relatif`, below the folder open as `dossier`, is still the regular file of
// `attendue`. Its last step is never looked through a link; a link in place of a step before it
// is, for this look opens nothing and its yes holds only for the very file expected. The look
// goes to the file server past its client's cache of attributes, which could hide another
// machine's change for a second; false on any doubt.
bool memeIdentite(int dossier, const QByteArray& relatif, const Identite& attendue);

// Opens the folder that holds `relatif` and gives the last step's name.
int ouvrirParent(int racine, const QByteArray& relatif, Descripteur& parent, QByteArray& nom);

// The mode a folder (or a file) made by the game takes in a folder of mode `parent`: its group
// bits and set-group-ID bit, read and search for others as the parent grants them, and write
// for others only when the parent itself grants it without the sticky bit (a /tmp-like folder
// grants it to everyone but protects each entry). The umask plays no part.
mode_t modeHerite(mode_t parent, bool dossier);

// Creates the folder `nom` in the folder open as `parent` with modeHerite of the parent's mode,
// sticky too when `collant` and group or others may write, and owned by the parent's group.
// An existing real folder is fine (and left as it is); a link or a file in its place is not.
// `ouvert`, when given, receives the folder, opened as ouvrirDessous does.
int creerDossierDans(int parent, const QByteArray& nom, bool collant,
                     Descripteur* ouvert = nullptr);

// Whether link() answered `code` because the file system has no hard links (some shares, FUSE
// file systems) rather than because of the names: the caller then takes the name another way.
// One rule for the records and the locks.
inline bool aucunLienDur(int code)
{
    return code == EPERM || code == EOPNOTSUPP || code == ENOSYS || code == EMLINK;
}

// One step of a seat (a pick, a game recorded, its start): while one lives on this thread,
// ouvrirRacine looks each data folder's path up once, not at each of the step's files; the path
// does not change in the moments between them, and a step that fails halfway is followed by one
// that looks again.
class UneEtape {
public:
    UneEtape();
    ~UneEtape();
    UneEtape(const UneEtape&) = delete;
    UneEtape& operator=(const UneEtape&) = delete;
};

// For the tests: resolve step by step, as where openat2 is missing (ENOSYS).
void resoudrePasAPas(bool oui);
