#include "players/ecrituredurable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <climits>

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder that holds `chemin`, and the last step's name.
void separer(const QByteArray& chemin, QByteArray& dossier, QByteArray& nom)
{
    const qsizetype barre = chemin.lastIndexOf('/');
    dossier = barre < 0    ? QByteArrayLiteral(".")
              : barre == 0 ? QByteArrayLiteral("/")
                           : chemin.left(barre);
    nom = chemin.mid(barre + 1);
}

// The failures that mean "not this folder, try our own": no right to write there, or a link or
// a file planted in its place.
bool refusDuDossier(int code)
{
    return code == EACCES || code == EPERM || code == ELOOP || code == ENOTDIR ||
           code == kPasOrdinaire;
}

// The shared writing folder is trusted when this account may write it and nobody else can swap
// the files it writes there: another account's folder only where that account could replace the
// records anyway (the data folder's owner, or any account in a data folder without the sticky
// bit), and, when others may write it, only with the sticky bit.
bool partageDeConfiance(int racine, int ecriture)
{
    struct stat etatRacine {};
    struct stat etat {};
    if (::fstat(racine, &etatRacine) != 0 || ::fstat(ecriture, &etat) != 0)
        return false;
    if (::faccessat(ecriture, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const uid_t moi = ::geteuid();
    const bool proprietaire = etat.st_uid == moi || etat.st_uid == 0 ||
                              etat.st_uid == etatRacine.st_uid ||
                              (etatRacine.st_mode & S_ISVTX) == 0;
    const bool protege = (etat.st_mode & (S_IWGRP | S_IWOTH)) == 0 ||
                         (etat.st_mode & S_ISVTX) != 0 || etat.st_uid == moi;
    return proprietaire && protege;
}

// A writing folder of this account's own: a real folder it owns, closed to everyone else.
int ouvrirSiAMoi(int racine, const QByteArray& nom, Descripteur& ecriture)
{
    Descripteur dossier;
    if (const int code = ouvrirDessous(racine, nom, O_RDONLY | O_DIRECTORY, dossier))
        return code;
    struct stat etat {};
    if (::fstat(dossier.fd(), &etat) != 0)
        return errno;
    if (etat.st_uid != ::geteuid())
        return EACCES;
    if ((etat.st_mode & 077) != 0 && ::fchmod(dossier.fd(), 0700) != 0)
        return errno;
    ecriture = std::move(dossier);
    return 0;
}

// The name of this account's fallback writing folder in the data folder open as `racine` is
// kept where only this account writes: in its own local data folder, one small file per data
// folder, named after the folder's path, and in memory for this run. The data folder is never
// listed for it: another account may fill it with names like this one's, each costing a look.
QMutex g_verrouSecours;
QHash<QByteArray, QByteArray> g_secoursRetenus;

QByteArray cleDuDossier(int racine)
{
    QByteArray chemin(PATH_MAX, '\0');
    const QByteArray lien = "/proc/self/fd/" + QByteArray::number(racine);
    const ssize_t n = ::readlink(lien.constData(), chemin.data(), static_cast<size_t>(PATH_MAX));
    if (n > 0 && n < PATH_MAX) {
        chemin.truncate(n);
    } else {
        struct stat etat {};
        if (::fstat(racine, &etat) != 0)
            return {};
        chemin = QByteArray::number(quint64(etat.st_dev)) + ':' +
                 QByteArray::number(quint64(etat.st_ino));
    }
    return QCryptographicHash::hash(chemin, QCryptographicHash::Sha256).toHex().left(32);
}

// Empty when `donnees` is: such a seat remembers its fallback for this run only.
QString fichierDeSecours(const QString& donnees, const QByteArray& cle)
{
    if (donnees.isEmpty() || cle.isEmpty())
        return {};
    return donnees + QStringLiteral("/ecriture-de-secours/") + QString::fromLatin1(cle);
}

// A name this account could have made: its usual name, "-" and hexadecimal digits.
bool nomDeSecoursValide(const QByteArray& nom)
{
    const QByteArray prefixe = nomEcriturePersonnel() + '-';
    if (!nom.startsWith(prefixe) || nom.size() == prefixe.size() ||
        nom.size() > prefixe.size() + 16)
        return false;
    return std::all_of(nom.begin() + prefixe.size(), nom.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void retenirSecours(int racine, const QString& donnees, const QByteArray& nom)
{
    const QByteArray cle = cleDuDossier(racine);
    if (cle.isEmpty())
        return;
    {
        const QMutexLocker verrou(&g_verrouSecours);
        g_secoursRetenus.insert(cle, nom);
    }
    // Best effort: without it the next run makes a new folder, and remembers that one.
    const QString fichier = fichierDeSecours(donnees, cle);
    if (fichier.isEmpty() || !QDir().mkpath(QFileInfo(fichier).path()))
        return;
    QSaveFile sortie(fichier);
    if (sortie.open(QIODevice::WriteOnly)) {
        sortie.write(nom);
        sortie.commit();
    }
}

// Another account took this account's usual name: a folder with a random name beside it, the
// one remembered from an earlier write when it is still there and this account's.
int ouvrirDeSecours(int racine, const QString& donnees, Descripteur& ecriture, QByteArray& nom)
{
    const QByteArray retenu = ecritureDeSecoursRetenue(racine, donnees);
    if (!retenu.isEmpty() && ouvrirSiAMoi(racine, retenu, ecriture) == 0) {
        nom = retenu;
        return 0;
    }
    const QByteArray prefixe = nomEcriturePersonnel() + '-';
    int code = EEXIST;
    for (int essai = 0; essai < 20 && code != 0; ++essai) {
        const QByteArray candidat =
            prefixe + QByteArray::number(QRandomGenerator::system()->generate(), 16);
        if (::mkdirat(racine, candidat.constData(), 0700) != 0) {
            code = errno;
            if (code != EEXIST)
                return code;
            continue;
        }
        code = ouvrirSiAMoi(racine, candidat, ecriture);
        if (code == 0) {
            nom = candidat;
            retenirSecours(racine, donnees, candidat);
        }
    }
    return code;
}

int ouvrirPersonnel(int racine, const QString& donnees, Descripteur& ecriture, QByteArray& nom)
{
    const QByteArray personnel = nomEcriturePersonnel();
    if (::mkdirat(racine, personnel.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    const int code = ouvrirSiAMoi(racine, personnel, ecriture);
    if (code == 0) {
        nom = personnel;
        return 0;
    }
    if (!refusDuDossier(code))
        return code;
    return ouvrirDeSecours(racine, donnees, ecriture, nom);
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

// Creates a fresh file in the writing folder open as `dossier`, which the file then keeps open.
int creerProvisoireDans(Descripteur& dossier, FichierProvisoire& provisoire, Descripteur& fichier)
{
    if (const int code = provisoire.creer(dossier.fd(), {}, fichier))
        return code;
    provisoire.garder(std::move(dossier));
    return 0;
}

// Creates a fresh file in the writing folder, this account's own when the shared one refuses.
int creerProvisoire(int racine, const QString& donnees, FichierProvisoire& provisoire,
                    Descripteur& fichier)
{
    Descripteur ecriture;
    QByteArray nom;
    if (const int code = ouvrirEcriture(racine, donnees, ecriture, nom))
        return code;
    const int code = creerProvisoireDans(ecriture, provisoire, fichier);
    if (code == 0 || nom != kDossierEcriture || !refusDuDossier(code))
        return code;
    if (const int personnel = ouvrirPersonnel(racine, donnees, ecriture, nom))
        return personnel;
    return creerProvisoireDans(ecriture, provisoire, fichier);
}

// Writes `octets` into a new temporary file, given the permission bits `mode` first.
int ecrireProvisoire(int racine, const QString& donnees, FichierProvisoire& provisoire,
                     const QByteArray& octets, mode_t mode)
{
    Descripteur fichier;
    if (const int code = creerProvisoire(racine, donnees, provisoire, fichier))
        return code;
    // A failure costs nothing worth reporting: the file keeps the closed mode it was made with.
    [[maybe_unused]] const int droits = ::fchmod(fichier.fd(), mode);
    return ecrireEtFermer(fichier, octets);
}

// Without hard links (some network shares): create the final name exclusively and remove it
// again if it could not be filled, so that no half-written record stays behind.
int creerDirectement(int parent, const QByteArray& nom, const QByteArray& octets, mode_t mode)
{
    Descripteur fichier;
    if (const int code =
            ouvrirDessous(parent, nom, O_WRONLY | O_CREAT | O_EXCL, fichier, mode & 0666))
        return code;
    [[maybe_unused]] const int droits = ::fchmod(fichier.fd(), mode);
    if (const int code = ecrireEtFermer(fichier, octets)) {
        ::unlinkat(parent, nom.constData(), 0);
        return code;
    }
    return 0;
}

// Gives `nom` in `parent` the bytes of `provisoire`, written there already, only while no file
// has that name: EEXIST when one has.
int prendreNomLibre(const FichierProvisoire& provisoire, int parent, const QByteArray& nom,
                    const QByteArray& octets, mode_t mode)
{
    // link() fails when the name exists by now, where rename() would replace it.
    if (const int code = provisoire.lierEn(parent, nom)) {
        if (!aucunLienDur(code))
            return code;
        if (const int direct = creerDirectement(parent, nom, octets, mode))
            return direct;
    }
    synchroniser(parent);
    return 0;
}

// The folder that holds `chemin`, opened by its path, and the name the entry has in it.
int ouvrirParChemin(const QByteArray& chemin, Descripteur& racine, QByteArray& nom)
{
    QByteArray dossier;
    separer(chemin, dossier, nom);
    return ouvrirRacine(dossier, racine);
}

} // namespace

int ecrireEtFermer(Descripteur& fichier, const QByteArray& octets)
{
    if (const int code = ecrireTout(fichier.fd(), octets))
        return code;
    if (const int code = synchroniser(fichier.fd()))
        return code;
    return fichier.fermer();
}

FichierProvisoire::~FichierProvisoire()
{
    if (!m_nom.isEmpty())
        ::unlinkat(m_dossier, m_nom.constData(), 0);
}

int FichierProvisoire::creer(int dossier, const QByteArray& prefixe, Descripteur& fichier)
{
    static std::atomic<quint32> compteur{0};
    for (int essai = 0; essai < 100; ++essai) {
        const QByteArray nom = prefixe + QByteArray::number(::getpid()) + '-' +
                               QByteArray::number(compteur++) + '-' +
                               QByteArray::number(QRandomGenerator::system()->generate(), 16);
        const int fd = ::openat(dossier, nom.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fichier.reprendre(fd);
            m_dossier = dossier;
            m_nom = nom;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int FichierProvisoire::ecrire(int dossier, const QByteArray& prefixe, const QByteArray& octets,
                              mode_t mode)
{
    Descripteur fichier;
    if (const int code = creer(dossier, prefixe, fichier))
        return code;
    // A failure costs nothing worth reporting: the file keeps the closed mode it was made with.
    [[maybe_unused]] const int droits = ::fchmod(fichier.fd(), mode);
    return ecrireEtFermer(fichier, octets);
}

int FichierProvisoire::renommerEn(int parent, const QByteArray& nom) const
{
    return ::renameat(m_dossier, m_nom.constData(), parent, nom.constData()) == 0 ? 0 : errno;
}

int FichierProvisoire::lierEn(int parent, const QByteArray& nom) const
{
    return ::linkat(m_dossier, m_nom.constData(), parent, nom.constData(), 0) == 0 ? 0 : errno;
}

QByteArray nomEcriturePersonnel()
{
    return QByteArray(kDossierEcriture) + '-' + QByteArray::number(::geteuid());
}

QByteArray ecritureDeSecoursRetenue(int racine, const QString& donnees)
{
    const QByteArray cle = cleDuDossier(racine);
    if (cle.isEmpty())
        return {};
    {
        const QMutexLocker verrou(&g_verrouSecours);
        if (const auto retenu = g_secoursRetenus.constFind(cle); retenu != g_secoursRetenus.cend())
            return *retenu;
    }
    // This account's own file, yet checked like any outside input: a short name of ours.
    QFile fichier(fichierDeSecours(donnees, cle));
    if (fichier.fileName().isEmpty() || !fichier.open(QIODevice::ReadOnly))
        return {};
    const QByteArray nom = fichier.read(64).trimmed();
    return nomDeSecoursValide(nom) ? nom : QByteArray();
}

int ouvrirEcriture(int racine, const QString& donnees, Descripteur& ecriture, QByteArray& nom)
{
    Descripteur partage;
    const int cree = creerDossierDans(racine, kDossierEcriture, true, &partage);
    if (cree == 0 && partageDeConfiance(racine, partage.fd())) {
        ecriture = std::move(partage);
        nom = kDossierEcriture;
        return 0;
    }
    if (cree != 0 && !refusDuDossier(cree))
        return cree;
    const int personnel = ouvrirPersonnel(racine, donnees, ecriture, nom);
    // The data folder refuses everything: say so, rather than that a folder is missing.
    return personnel == ENOENT && cree != 0 ? cree : personnel;
}

int remplacerDans(int racine, const QString& donnees, int parent, const QByteArray& nom,
                  const QByteArray& octets, const std::function<int()>& avantRenommage)
{
    // Keep the permissions the pupil's file had, as far as a file of ours may have them: the
    // file may be another account's copy, and what it sets is not this account's to grant.
    // Only read and write are taken over, and write for others only where the folder grants it
    // to a new file.
    struct stat ancien {};
    struct stat dossier {};
    const mode_t herite = ::fstat(parent, &dossier) == 0 ? modeHerite(dossier.st_mode, false) : 0;
    mode_t mode = herite;
    if (::fstatat(parent, nom.constData(), &ancien, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(ancien.st_mode))
        mode = ancien.st_mode & 0666 & ~(S_IWOTH & ~herite);
    FichierProvisoire provisoire;
    if (const int code = ecrireProvisoire(racine, donnees, provisoire, octets, mode))
        return code;
    if (avantRenommage) {
        if (const int code = avantRenommage())
            return code;
    }
    if (const int code = provisoire.renommerEn(parent, nom)) {
        // Some file servers replace a file by removing it and then renaming (Samba reached
        // through libsmbclient, as smbnetfs does), and may fail in between: the name would
        // stay empty, and the old file and the new one both be lost. The new version holds
        // the old one and the change: it takes the free name, never a file that came since.
        struct stat apres {};
        if (::fstatat(parent, nom.constData(), &apres, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT && prendreNomLibre(provisoire, parent, nom, octets, mode) == 0)
            return 0;
        return code;
    }
    provisoire.oublier();
    // Best effort: once the new entry is in place a failure here cannot be undone, and
    // reporting it would make the caller record the same game a second time.
    synchroniser(parent);
    return 0;
}

int creerDans(int racine, const QString& donnees, int parent, const QByteArray& nom,
              const QByteArray& octets)
{
    struct stat etatParent {};
    if (::fstat(parent, &etatParent) != 0)
        return errno;
    const mode_t mode = modeHerite(etatParent.st_mode, false);
    FichierProvisoire provisoire;
    if (const int code = ecrireProvisoire(racine, donnees, provisoire, octets, mode))
        return code;
    return prendreNomLibre(provisoire, parent, nom, octets, mode);
}

int remplacerFichier(const QByteArray& chemin, const QString& donnees, const QByteArray& octets,
                     const std::function<int()>& avantRenommage)
{
    Descripteur racine;
    QByteArray nom;
    if (const int code = ouvrirParChemin(chemin, racine, nom))
        return code;
    return remplacerDans(racine.fd(), donnees, racine.fd(), nom, octets, avantRenommage);
}

int creerFichierExclusif(const QByteArray& chemin, const QString& donnees, const QByteArray& octets)
{
    Descripteur racine;
    QByteArray nom;
    if (const int code = ouvrirParChemin(chemin, racine, nom))
        return code;
    return creerDans(racine.fd(), donnees, racine.fd(), nom, octets);
}

int creerDossierCommeParent(const QByteArray& chemin)
{
    Descripteur parent;
    QByteArray nom;
    if (const int code = ouvrirParChemin(chemin, parent, nom))
        return code;
    return creerDossierDans(parent.fd(), nom, false);
}
