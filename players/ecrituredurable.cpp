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

// Unlinks the file unless told it has found its place.
class FichierProvisoire {
public:
    FichierProvisoire() = default;
    FichierProvisoire(const FichierProvisoire&) = delete;
    FichierProvisoire& operator=(const FichierProvisoire&) = delete;
    ~FichierProvisoire()
    {
        if (!m_chemin.isEmpty())
            ::unlink(m_chemin.constData());
    }
    void retenir(const QByteArray& chemin) { m_chemin = chemin; }
    void oublier() { m_chemin.clear(); }
    const QByteArray& chemin() const { return m_chemin; }

private:
    QByteArray m_chemin;
};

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

// Creates a fresh file in the writing folder and returns its descriptor, or -1 with errno set.
int creerProvisoire(const QByteArray& dossier, FichierProvisoire& provisoire)
{
    const QByteArray ecriture = dossierEcriture(dossier);
    if (ecriture.isEmpty())
        return -1;
    static std::atomic<quint32> compteur{0};
    for (int essai = 0; essai < 100; ++essai) {
        const QByteArray chemin = ecriture + '/' + QByteArray::number(::getpid()) + '-' +
                                  QByteArray::number(compteur++) + '-' +
                                  QByteArray::number(QRandomGenerator::system()->generate(), 16);
        const int fd = ::open(chemin.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            provisoire.retenir(chemin);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Without hard links (some network shares): create the final name exclusively and remove it
// again if it could not be filled, so that no half-written record stays behind.
int creerDirectement(const QByteArray& chemin, const QByteArray& octets)
{
    const int fd = ::open(chemin.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    FichierProvisoire cree;
    cree.retenir(chemin);
    Descripteur fichier(fd);
    if (const int code = ecrireEtFermer(fichier, octets))
        return code;
    cree.oublier();
    return 0;
}

} // namespace

QByteArray dossierEcriture(const QByteArray& dossier)
{
    const QByteArray ecriture = dossier + '/' + kDossierEcriture;
    if (::mkdir(ecriture.constData(), 0777) != 0 && errno != EEXIST)
        return {};
    return ecriture;
}

int remplacerFichier(const QByteArray& chemin, const QByteArray& octets)
{
    const QByteArray parent = dossierParent(chemin);
    FichierProvisoire provisoire;
    const int fd = creerProvisoire(parent, provisoire);
    if (fd < 0)
        return errno;
    Descripteur fichier(fd);
    // Keep the permissions the pupil's file had; a failure here costs nothing worth reporting.
    struct stat ancien {};
    if (::lstat(chemin.constData(), &ancien) == 0 && S_ISREG(ancien.st_mode))
        ::fchmod(fd, ancien.st_mode & 07777);
    if (const int code = ecrireEtFermer(fichier, octets))
        return code;
    if (::rename(provisoire.chemin().constData(), chemin.constData()) != 0)
        return errno;
    provisoire.oublier();
    synchroniserDossier(parent);
    return 0;
}

int creerFichierExclusif(const QByteArray& chemin, const QByteArray& octets)
{
    const QByteArray parent = dossierParent(chemin);
    FichierProvisoire provisoire;
    const int fd = creerProvisoire(parent, provisoire);
    if (fd < 0)
        return errno;
    Descripteur fichier(fd);
    if (const int code = ecrireEtFermer(fichier, octets))
        return code;
    // link() fails when the name exists by now, where rename() would replace it.
    if (::link(provisoire.chemin().constData(), chemin.constData()) != 0) {
        const int code = errno;
        if (code != EPERM && code != EOPNOTSUPP)
            return code;
        if (const int direct = creerDirectement(chemin, octets))
            return direct;
    }
    synchroniserDossier(parent);
    return 0;
}
