#include "players/ecrituredurable.h"

#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder that holds the record, taken from the record's own path so that the rename and
// the folder flush always act on the folder the file lands in.
QByteArray dossierParent(const QByteArray& chemin)
{
    const qsizetype barre = chemin.lastIndexOf('/');
    if (barre < 0)
        return QByteArrayLiteral(".");
    if (barre == 0)
        return QByteArrayLiteral("/");
    return chemin.left(barre);
}

// A file in the writing folder, reached through the folder's descriptor so that a link planted
// in its place meanwhile cannot send the rename or the removal elsewhere. Unlinks the file
// unless told it has found its place.
class FichierProvisoire {
public:
    FichierProvisoire() = default;
    FichierProvisoire(const FichierProvisoire&) = delete;
    FichierProvisoire& operator=(const FichierProvisoire&) = delete;
    ~FichierProvisoire()
    {
        if (!m_nom.isEmpty())
            ::unlinkat(m_dossier, m_nom.constData(), 0);
        if (m_dossier >= 0)
            ::close(m_dossier);
    }
    void retenir(int dossier, const QByteArray& nom)
    {
        m_dossier = dossier;
        m_nom = nom;
    }
    void oublier() { m_nom.clear(); }
    int renommerEn(const QByteArray& chemin) const
    {
        return ::renameat(m_dossier, m_nom.constData(), AT_FDCWD, chemin.constData()) == 0 ? 0
                                                                                           : errno;
    }
    int lierEn(const QByteArray& chemin) const
    {
        return ::linkat(m_dossier, m_nom.constData(), AT_FDCWD, chemin.constData(), 0) == 0 ? 0
                                                                                            : errno;
    }

private:
    int m_dossier = -1;
    QByteArray m_nom;
};

// Unlinks a file created at its final name unless told it was filled.
class FichierCree {
public:
    explicit FichierCree(const QByteArray& chemin) : m_chemin(chemin) {}
    FichierCree(const FichierCree&) = delete;
    FichierCree& operator=(const FichierCree&) = delete;
    ~FichierCree()
    {
        if (!m_chemin.isEmpty())
            ::unlink(m_chemin.constData());
    }
    void oublier() { m_chemin.clear(); }

private:
    QByteArray m_chemin;
};

// mkdir, then the wanted mode: created closed so that no other account can slip anything in
// before the mode is set, and chmod'ed so that the umask does not decide who may write.
int creerDossierAvecMode(const QByteArray& chemin, bool collantSiPartage)
{
    struct stat parent {};
    if (::stat(dossierParent(chemin).constData(), &parent) != 0)
        return errno;
    if (::mkdir(chemin.constData(), 0700) != 0)
        return errno == EEXIST ? 0 : errno;
    const int fd = ::open(chemin.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    Descripteur dossier(fd);
    mode_t mode = parent.st_mode & 07777;
    if (collantSiPartage && (mode & (S_IWGRP | S_IWOTH)) != 0)
        mode |= S_ISVTX;
    // Best effort, both: some file systems (FAT, network shares) fix modes and owners at mount
    // time and refuse a change. The group first: a change of group clears the set-group-ID bit.
    [[maybe_unused]] const int groupe = ::fchown(fd, static_cast<uid_t>(-1), parent.st_gid);
    [[maybe_unused]] const int droits = ::fchmod(fd, mode);
    return 0;
}

// The failures that mean "not this folder, try our own": no right to write there, or a link
// planted in its place. A plain file there stays an error to report.
bool refusDuDossier(int code)
{
    return code == EACCES || code == EPERM || code == ELOOP;
}

// Opens a writing folder without following a link; -1 with errno set, ELOOP for a link.
int ouvrirDossier(const QByteArray& chemin)
{
    const int fd = ::open(chemin.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat etat {};
    // Linux says ENOTDIR for a link here, as for a file.
    if (fd < 0 && errno == ENOTDIR && ::lstat(chemin.constData(), &etat) == 0 &&
        S_ISLNK(etat.st_mode))
        errno = ELOOP;
    return fd;
}

// This account's own writing folder: only a real folder it owns will do.
int ouvrirDossierPersonnel(const QByteArray& dossier)
{
    const QByteArray chemin = dossierEcriturePersonnel(dossier);
    if (::mkdir(chemin.constData(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int fd = ouvrirDossier(chemin);
    if (fd < 0)
        return -1;
    struct stat etat {};
    if (::fstat(fd, &etat) != 0 || etat.st_uid != ::geteuid()) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// Returns 0 or the errno of the failure.
int ecrireTout(int fd, const QByteArray& octets)
{
    const char* p = octets.constData();
    qsizetype reste = octets.size();
    while (reste > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(reste));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        p += n;
        reste -= n;
    }
    return 0;
}

int synchroniser(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Best effort: once the new entry is in place a failure here cannot be undone, and reporting
// it would make the caller record the same game a second time.
void synchroniserDossier(const QByteArray& dossier)
{
    const int fd = ::open(dossier.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    synchroniser(fd);
    ::close(fd);
}

// Writes, flushes and closes; returns 0 or the errno of the first failure.
int ecrireEtFermer(Descripteur& fichier, const QByteArray& octets)
{
    if (const int code = ecrireTout(fichier.fd(), octets))
        return code;
    if (const int code = synchroniser(fichier.fd()))
        return code;
    return fichier.fermer();
}

// Creates a fresh file in the folder open as `dossier`; its descriptor, or -1 with errno set.
int creerDans(int dossier, FichierProvisoire& provisoire)
{
    static std::atomic<quint32> compteur{0};
    for (int essai = 0; essai < 100; ++essai) {
        const QByteArray nom = QByteArray::number(::getpid()) + '-' +
                               QByteArray::number(compteur++) + '-' +
                               QByteArray::number(QRandomGenerator::system()->generate(), 16);
        const int fd = ::openat(dossier, nom.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            provisoire.retenir(dossier, nom);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Creates a fresh file in the shared writing folder, or in this account's own one when the
// shared one refuses it; its descriptor, or -1 with errno set.
int creerProvisoire(const QByteArray& dossier, FichierProvisoire& provisoire)
{
    const QByteArray partage = dossier + '/' + kDossierEcriture;
    if (const int code = creerDossierPartage(partage); code != 0 && !refusDuDossier(code)) {
        errno = code;
        return -1;
    }
    int dossierEcriture = ouvrirDossier(partage);
    if (dossierEcriture >= 0) {
        const int fd = creerDans(dossierEcriture, provisoire);
        if (fd >= 0)
            return fd;
        const int code = errno;
        ::close(dossierEcriture);
        if (!refusDuDossier(code)) {
            errno = code;
            return -1;
        }
    } else if (!refusDuDossier(errno)) {
        return -1;
    }
    dossierEcriture = ouvrirDossierPersonnel(dossier);
    if (dossierEcriture < 0)
        return -1;
    const int fd = creerDans(dossierEcriture, provisoire);
    if (fd < 0) {
        const int code = errno;
        ::close(dossierEcriture);
        errno = code;
    }
    return fd;
}

// A new record may be read and written by whoever may write its folder, whatever the umask.
void partagerCommeDossier(int fd, const QByteArray& dossier)
{
    struct stat etat {};
    if (::stat(dossier.constData(), &etat) == 0)
        ::fchmod(fd, etat.st_mode & 0666);
}

// Without hard links (some network shares): create the final name exclusively and remove it
// again if it could not be filled, so that no half-written record stays behind.
int creerDirectement(const QByteArray& chemin, const QByteArray& octets)
{
    const int fd = ::open(chemin.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    FichierCree cree(chemin);
    Descripteur fichier(fd);
    partagerCommeDossier(fd, dossierParent(chemin));
    if (const int code = ecrireEtFermer(fichier, octets))
        return code;
    cree.oublier();
    return 0;
}

// Writes `octets` into a new temporary file of `parent`, whose permissions `preparer` sets
// first from its descriptor. Returns 0 or the errno of the failure.
template <typename Preparer>
int ecrireProvisoire(const QByteArray& parent, FichierProvisoire& provisoire,
                     const QByteArray& octets, Preparer&& preparer)
{
    const int fd = creerProvisoire(parent, provisoire);
    if (fd < 0)
        return errno;
    Descripteur fichier(fd);
    preparer(fd);
    return ecrireEtFermer(fichier, octets);
}

} // namespace

QByteArray dossierEcriture(const QByteArray& dossier)
{
    // The same choice as for writing a record: the shared folder when it is a real folder this
    // account may write, else this account's own, never through a link planted in its place.
    const QByteArray partage = dossier + '/' + kDossierEcriture;
    const int code = creerDossierPartage(partage);
    if (code != 0 && !refusDuDossier(code)) {
        errno = code;
        return {};
    }
    if (const int fd = ouvrirDossier(partage); fd >= 0) {
        const bool inscriptible = ::faccessat(fd, ".", W_OK, AT_EACCESS) == 0;
        ::close(fd);
        if (inscriptible)
            return partage;
    } else if (!refusDuDossier(errno)) {
        return {};
    }
    const int personnel = ouvrirDossierPersonnel(dossier);
    if (personnel < 0)
        return {};
    ::close(personnel);
    return dossierEcriturePersonnel(dossier);
}

int remplacerFichier(const QByteArray& chemin, const QByteArray& octets)
{
    return remplacerFichier(chemin, octets, {});
}

int remplacerFichier(const QByteArray& chemin, const QByteArray& octets,
                     const std::function<int()>& avantRenommage)
{
    const QByteArray parent = dossierParent(chemin);
    FichierProvisoire provisoire;
    const int ecrit = ecrireProvisoire(parent, provisoire, octets, [&chemin](int fd) {
        // Keep the permissions the pupil's file had; a failure here costs nothing worth
        // reporting.
        struct stat ancien {};
        if (::lstat(chemin.constData(), &ancien) == 0 && S_ISREG(ancien.st_mode))
            ::fchmod(fd, ancien.st_mode & 07777);
    });
    if (ecrit != 0)
        return ecrit;
    if (avantRenommage) {
        if (const int code = avantRenommage())
            return code;
    }
    if (const int code = provisoire.renommerEn(chemin))
        return code;
    provisoire.oublier();
    synchroniserDossier(parent);
    return 0;
}

int creerFichierExclusif(const QByteArray& chemin, const QByteArray& octets)
{
    const QByteArray parent = dossierParent(chemin);
    FichierProvisoire provisoire;
    if (const int code = ecrireProvisoire(parent, provisoire, octets,
                                          [&parent](int fd) { partagerCommeDossier(fd, parent); }))
        return code;
    // link() fails when the name exists by now, where rename() would replace it.
    if (const int code = provisoire.lierEn(chemin)) {
        if (code != EPERM && code != EOPNOTSUPP)
            return code;
        if (const int direct = creerDirectement(chemin, octets))
            return direct;
    }
    synchroniserDossier(parent);
    return 0;
}

int creerDossierPartage(const QByteArray& chemin)
{
    return creerDossierAvecMode(chemin, true);
}

int creerDossierCommeParent(const QByteArray& chemin)
{
    return creerDossierAvecMode(chemin, false);
}

QByteArray dossierEcriturePersonnel(const QByteArray& dossier)
{
    return dossier + '/' + kDossierEcriture + '-' + QByteArray::number(::geteuid());
}
