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
inline constexpr const char* kDossierEcriture = ".ecriture";

// Creates the writing folder of `dossier` when missing and returns its path; empty, with errno
// set, when it cannot be created. Whatever else lives there (the seats' locks) goes through this.
QByteArray dossierEcriture(const QByteArray& dossier);

// Replaces the file at `chemin` with `octets`, keeping the old file's permission bits.
// Returns 0, or the errno of the failure, in which case the old file is untouched.
int remplacerFichier(const QByteArray& chemin, const QByteArray& octets);

// Creates `chemin` holding `octets`; fails with EEXIST when the name exists by then, even when
// another program creates it meanwhile. Returns 0 or the errno of the failure, in which case
// nothing is left behind.
int creerFichierExclusif(const QByteArray& chemin, const QByteArray& octets);
