#pragma once

#include <QByteArray>

// The durable writer of record files. A record is never written in place: the new bytes go to a
// fresh file in the hidden writing folder of the record's own folder, are flushed to disk, and
// only then take the record's name, so a failure at any point leaves the old record whole.
//
// Why not QSaveFile, which looks like the obvious tool here: it writes through a symbolic link
// (a link planted in the data folder would send a pupil's record anywhere), it has no exclusive
// create (two seats registering one name at once must not overwrite each other), it does not
// sync the folder after the rename (so a power cut can still lose the new name), and its
// temporary file sits next to the record, where the roster would list it as a player.
//
//   if (const int code = remplacerFichier(chemin, octets))
//       throw ErreurFichier(raisonSysteme(code));

#include <cerrno>
#include <functional>
#include <unistd.h>

// Closes a descriptor exactly once, on every path out.
class Descripteur {
public:
    explicit Descripteur(int fd) : m_fd(fd) {}
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    ~Descripteur()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }
    // Linux releases the descriptor even when close() fails, so it is never retried.
    int fermer()
    {
        const int resultat = ::close(m_fd);
        m_fd = -1;
        if (resultat == 0 || errno == EINTR)
            return 0;
        return errno;
    }

private:
    int m_fd;
};

// The hidden folder, inside the data folder, where files are written before taking their name.
// It is shared by every account that can write the data folder; an account that cannot write
// there (a folder left by an older version with mode 755) writes in its own folder beside it,
// kDossierEcriture followed by "-" and its user number, on the same file system.
inline constexpr const char* kDossierEcriture = ".ecriture";

// Creates the hidden folder `chemin` inside the data folder, shared like the data folder: its
// permission bits, set-group-ID bit and group, with the sticky bit when group or others may
// write, so that each account can remove only its own files there, as in /tmp. The umask plays
// no part. An existing entry is left as it is. Returns 0 or the errno of the failure.
//
//   creerDossierPartage(QFile::encodeName(dossier) + "/.verrous");
int creerDossierPartage(const QByteArray& chemin);

// Creates the folder `chemin` with the permission bits (sticky and set-group-ID included) and
// group of the folder it is made in; 0 or the errno of the failure. An existing entry is left.
int creerDossierCommeParent(const QByteArray& chemin);

// The private writing folder of this account, for when the shared one cannot be written.
QByteArray dossierEcriturePersonnel(const QByteArray& dossier);

// Creates the writing folder of `dossier` when missing and returns its path; empty, with errno
// set, when it cannot be created. Whatever else lives there (the seats' locks) goes through this.
QByteArray dossierEcriture(const QByteArray& dossier);

// Replaces the file at `chemin` with `octets`, keeping the old file's permission bits.
// Returns 0, or the errno of the failure, in which case the old file is untouched.
int remplacerFichier(const QByteArray& chemin, const QByteArray& octets);

// The same, with `avantRenommage` called once the new bytes are on disk, just before they take
// the name: a code other than 0 from it stops the replacement, which then returns that code.
int remplacerFichier(const QByteArray& chemin, const QByteArray& octets,
                     const std::function<int()>& avantRenommage);

// Creates `chemin` holding `octets`; fails with EEXIST when the name exists by then, even when
// another program creates it meanwhile. Returns 0 or the errno of the failure, in which case
// nothing is left behind.
int creerFichierExclusif(const QByteArray& chemin, const QByteArray& octets);
