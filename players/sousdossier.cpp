#include "players/sousdossier.h"

#include <QHash>
#include <QList>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <vector>

namespace {

std::atomic<bool> g_pasAPas{false};

// The data folders opened by their absolute path, kept for the run, with what names the very
// folder: an inode number may come back for a folder made again in place of a removed one, its
// birth time does not (where the file system gives one).
struct RacineGardee {
    int fd = -1;
    dev_t appareil = 0;
    ino_t inode = 0;
    statx_timestamp naissance{};
    bool avecNaissance = false;
};
QMutex g_verrouRacines;
QHash<QByteArray, RacineGardee> g_racines;
// Never closed, not even once its path leads elsewhere: a caller may still be working in it.
// A run meets one or two data folders; past this many descriptors (a test's hundreds of
// temporary folders), the new ones are walked to every time.
constexpr int kRacinesGardees = 64;
int g_racinesOuvertes = 0;

bool identite(int dossier, const char* chemin, int drapeaux, RacineGardee& vue)
{
    struct statx etat {};
    if (::statx(dossier, chemin, drapeaux, STATX_TYPE | STATX_INO | STATX_BTIME, &etat) != 0 ||
        !S_ISDIR(etat.stx_mode))
        return false;
    vue.appareil = ::makedev(etat.stx_dev_major, etat.stx_dev_minor);
    vue.inode = static_cast<ino_t>(etat.stx_ino);
    vue.avecNaissance = (etat.stx_mask & STATX_BTIME) != 0;
    vue.naissance = etat.stx_btime;
    return true;
}

bool memeDossier(const RacineGardee& a, const RacineGardee& b)
{
    return a.appareil == b.appareil && a.inode == b.inode && a.avecNaissance == b.avecNaissance &&
           (!a.avecNaissance || (a.naissance.tv_sec == b.naissance.tv_sec &&
                                 a.naissance.tv_nsec == b.naissance.tv_nsec));
}

// The steps open on this thread (UneEtape), and the paths looked up during the outermost.
thread_local int t_etapes = 0;
thread_local QList<QByteArray> t_vues;

void vueDansLEtape(const QByteArray& chemin)
{
    if (t_etapes > 0 && !t_vues.contains(chemin))
        t_vues.append(chemin);
}

// The folder kept for `chemin` while the path still leads to it: one lookup of the path, once
// per step.
int racineGardee(const QByteArray& chemin)
{
    const QMutexLocker verrou(&g_verrouRacines);
    const auto gardee = g_racines.constFind(chemin);
    if (gardee == g_racines.cend())
        return -1;
    if (t_etapes > 0 && t_vues.contains(chemin))
        return gardee->fd;
    // A link in its place is not the folder kept, even to it: the walk judges it. A link
    // above that still leads to the very folder kept changes nothing of where files go.
    RacineGardee vue;
    if (identite(AT_FDCWD, chemin.constData(), AT_SYMLINK_NOFOLLOW, vue) &&
        memeDossier(vue, *gardee)) {
        vueDansLEtape(chemin);
        return gardee->fd;
    }
    // Gone, replaced or remounted: walked again, and kept anew if it opens.
    g_racines.erase(gardee);
    return -1;
}

// Keeps a copy of `ouvert`, the folder just walked to by `chemin`, and lends it back.
void garderRacine(const QByteArray& chemin, Descripteur& ouvert)
{
    RacineGardee gardee;
    if (!identite(ouvert.fd(), "", AT_EMPTY_PATH, gardee))
        return;
    const QMutexLocker verrou(&g_verrouRacines);
    if (g_racinesOuvertes >= kRacinesGardees)
        return;
    ++g_racinesOuvertes;
    gardee.fd = ouvert.lacher();
    g_racines.insert(chemin, gardee);
    vueDansLEtape(chemin);
    ouvert = Descripteur::emprunte(gardee.fd);
}

int dupliquer(int fd, Descripteur& copie)
{
    const int nouveau = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (nouveau < 0)
        return errno;
    copie.reprendre(nouveau);
    return 0;
}

// The kind of what failed to open, once the open itself said too little: a link met where a
// folder was asked for reads as ENOTDIR, a pipe opened for writing with no reader as ENXIO.
int raisonPrecise(int dossier, const char* nom, int code)
{
    struct stat etat {};
    if (::fstatat(dossier, nom, &etat, AT_SYMLINK_NOFOLLOW) != 0)
        return code;
    if (S_ISLNK(etat.st_mode))
        return ELOOP;
    if (!S_ISREG(etat.st_mode) && !S_ISDIR(etat.st_mode))
        return kPasOrdinaire;
    return code;
}

bool etapeValide(QByteArrayView etape)
{
    return !etape.isEmpty() && etape != "." && etape != "..";
}

// Where the kernel lacks openat2: each step opened alone, never following a link.
int ouvrirPasAPas(int racine, const QByteArray& relatif, int drapeaux, mode_t mode, Descripteur& fd)
{
    const QList<QByteArray> etapes = relatif.split('/');
    Descripteur courant;
    if (const int code = dupliquer(racine, courant))
        return code;
    for (qsizetype i = 0; i + 1 < etapes.size(); ++i) {
        const int suivant = ::openat(courant.fd(), etapes[i].constData(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (suivant < 0)
            return raisonPrecise(courant.fd(), etapes[i].constData(), errno);
        courant.reprendre(suivant);
    }
    const int dernier = ::openat(courant.fd(), etapes.last().constData(),
                                 drapeaux | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (dernier < 0)
        return raisonPrecise(courant.fd(), etapes.last().constData(), errno);
    fd.reprendre(dernier);
    return 0;
}

int ouvrirResolu(int racine, const QByteArray& relatif, int drapeaux, mode_t mode, Descripteur& fd)
{
    if (!g_pasAPas.load(std::memory_order_relaxed)) {
        open_how comment{};
        comment.flags = static_cast<quint64>(drapeaux | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        comment.mode = (drapeaux & O_CREAT) != 0 ? mode : 0;
        comment.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long resultat =
            ::syscall(SYS_openat2, racine, relatif.constData(), &comment, sizeof comment);
        if (resultat >= 0) {
            fd.reprendre(static_cast<int>(resultat));
            return 0;
        }
        // Some FUSE mounts and older kernels: the same walk, one step at a time.
        if (errno != ENOSYS)
            return errno == ENOTDIR || errno == ENXIO
                       ? raisonPrecise(racine, relatif.constData(), errno)
                       : errno;
    }
    return ouvrirPasAPas(racine, relatif, drapeaux, mode, fd);
}

} // namespace

int parcourirDossier(int dossier, const std::function<void(const dirent&)>& chaque)
{
    // A description of its own, opened afresh, for each listing: on the FUSE share of the tests
    // (smbnetfs), a folder listed again from the start of a descriptor opened earlier showed
    // none of the files made since. Read with getdents64
    // rather than opendir, which looks at the folder again and sets its flags: on a server
    // those are round trips too. The whole listing is read before `chaque` runs, so that what it
    // does in the folder (remove, create, list again) cannot disturb the listing.
    const Descripteur copie(::openat(dossier, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!copie.valide())
        return errno;
    // Aligned for the records, as operator new aligns.
    std::vector<char> lu;
    constexpr std::size_t kBloc = 32768;
    for (;;) {
        const std::size_t avant = lu.size();
        lu.resize(avant + kBloc);
        const long n = ::syscall(SYS_getdents64, copie.fd(), lu.data() + avant, kBloc);
        if (n < 0) {
            lu.resize(avant);
            if (errno == EINTR)
                continue;
            return errno;
        }
        lu.resize(avant + static_cast<std::size_t>(n));
        if (n == 0)
            break;
    }
    // The kernel's records are laid out as glibc's struct dirent on Linux, as readdir hands them.
    for (std::size_t pos = 0; pos < lu.size();) {
        const auto* entree = reinterpret_cast<const dirent*>(lu.data() + pos);
        pos += entree->d_reclen;
        chaque(*entree);
    }
    return 0;
}

void resoudrePasAPas(bool oui)
{
    g_pasAPas.store(oui, std::memory_order_relaxed);
}

bool modifiableParAutrui(const struct stat& etat)
{
    if (etat.st_uid != 0 && etat.st_uid != ::geteuid())
        return true;
    return (etat.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (etat.st_mode & S_ISVTX) == 0;
}

UneEtape::UneEtape()
{
    ++t_etapes;
}

UneEtape::~UneEtape()
{
    if (--t_etapes == 0)
        t_vues.clear();
}

int ouvrirRacine(const QByteArray& chemin, Descripteur& racine, QByteArray* etapeRefusee)
{
    const QByteArray complet = chemin.isEmpty() ? QByteArrayLiteral(".") : chemin;
    // A relative path depends on the working folder, which may change: walked every time.
    const bool absolu = complet.startsWith('/');
    // "/classe" and "/classe/" are one folder, kept once.
    QByteArray cle = complet;
    while (cle.size() > 1 && cle.endsWith('/'))
        cle.chop(1);
    if (absolu) {
        if (const int gardee = racineGardee(cle); gardee >= 0) {
            racine = Descripteur::emprunte(gardee);
            return 0;
        }
    }
    Descripteur courant(::open(complet.startsWith('/') ? "/" : ".",
                               O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!courant.valide())
        return errno;
    // Links above the first folder another account can change are the administrator's; from
    // there on, one could be planted in place of any step, so none is followed.
    bool sansLien = false;
    qsizetype fin = -1;
    while (fin < complet.size()) {
        const qsizetype debut = fin + 1;
        fin = complet.indexOf('/', debut);
        if (fin < 0)
            fin = complet.size();
        const QByteArray etape = complet.mid(debut, fin - debut);
        if (etape.isEmpty() || etape == ".")
            continue;
        if (!sansLien) {
            struct stat etat {};
            if (::fstat(courant.fd(), &etat) != 0)
                return errno;
            sansLien = modifiableParAutrui(etat);
        }
        const int suivant =
            ::openat(courant.fd(), etape.constData(),
                     O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | (sansLien ? O_NOFOLLOW : 0));
        if (suivant < 0) {
            const int code =
                sansLien ? raisonPrecise(courant.fd(), etape.constData(), errno) : errno;
            if (etapeRefusee != nullptr)
                *etapeRefusee = complet.left(fin);
            return code;
        }
        courant.reprendre(suivant);
    }
    if (absolu)
        garderRacine(cle, courant);
    racine = std::move(courant);
    return 0;
}

int ouvrirDessous(int racine, const QByteArray& relatif, int drapeaux, Descripteur& fd, mode_t mode)
{
    for (const QByteArray& etape : relatif.split('/')) {
        if (!etapeValide(etape))
            return EINVAL;
    }
    Descripteur ouvert;
    if (const int code = ouvrirResolu(racine, relatif, drapeaux, mode, ouvert))
        return code;
    if ((drapeaux & O_DIRECTORY) == 0) {
        struct stat etat {};
        if (::fstat(ouvert.fd(), &etat) != 0)
            return errno;
        if (S_ISDIR(etat.st_mode))
            return EISDIR;
        if (!S_ISREG(etat.st_mode))
            return kPasOrdinaire;
    }
    fd = std::move(ouvert);
    return 0;
}

int lireOuvert(int fichier, qsizetype tailleMax, QByteArray& octets, struct stat* etat)
{
    struct stat vu {};
    if (::fstat(fichier, &vu) != 0)
        return errno;
    if (etat != nullptr)
        *etat = vu;
    if (S_ISDIR(vu.st_mode))
        return EISDIR;
    if (!S_ISREG(vu.st_mode))
        return kPasOrdinaire;
    if (vu.st_size > tailleMax)
        return kTropGrand;
    // One read of the size fstat gave and a byte more, which shows the end: on a file server
    // each read is a round trip. A file that grew meanwhile, or that gives no size (/proc), is
    // read on, up to the bound.
    const auto taille = static_cast<qsizetype>(vu.st_size);
    QByteArray lu(taille + 1, Qt::Uninitialized);
    qsizetype fait = 0;
    for (;;) {
        if (fait == lu.size()) {
            if (fait > tailleMax)
                return kTropGrand;
            lu.resize(std::min(std::max<qsizetype>(2 * fait, 4096), tailleMax + 1));
        }
        const qsizetype demande = lu.size() - fait;
        const ssize_t n = ::read(fichier, lu.data() + fait, static_cast<size_t>(demande));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        fait += n;
        if (fait == taille && n < demande)
            break;
    }
    lu.truncate(fait);
    octets = std::move(lu);
    return 0;
}

int lireDessous(int dossier, const QByteArray& relatif, qsizetype tailleMax, QByteArray& octets,
                struct stat* etat)
{
    if (etat != nullptr)
        *etat = {};
    for (const QByteArray& etape : relatif.split('/')) {
        if (!etapeValide(etape))
            return EINVAL;
    }
    Descripteur fichier;
    if (const int code = ouvrirResolu(dossier, relatif, O_RDONLY | O_NOCTTY, 0, fichier))
        return code;
    return lireOuvert(fichier.fd(), tailleMax, octets, etat);
}

Identite identiteDe(const struct stat& etat)
{
    Identite e;
    e.valide = S_ISREG(etat.st_mode);
    e.appareil = etat.st_dev;
    e.inode = etat.st_ino;
    e.taille = etat.st_size;
    e.modifie = etat.st_mtim;
    e.change = etat.st_ctim;
    return e;
}

bool memeIdentite(int dossier, const QByteArray& relatif, const Identite& attendue)
{
    if (!attendue.valide)
        return false;
    for (const QByteArray& etape : relatif.split('/')) {
        if (!etapeValide(etape))
            return false;
    }
    struct statx vu {};
    if (::statx(dossier, relatif.constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME, &vu) != 0)
        return false;
    constexpr unsigned kVus = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
    const auto meme = [](const statx_timestamp& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && static_cast<long>(a.tv_nsec) == b.tv_nsec;
    };
    return (vu.stx_mask & kVus) == kVus && S_ISREG(vu.stx_mode) &&
           ::makedev(vu.stx_dev_major, vu.stx_dev_minor) == attendue.appareil &&
           static_cast<ino_t>(vu.stx_ino) == attendue.inode &&
           static_cast<off_t>(vu.stx_size) == attendue.taille &&
           meme(vu.stx_mtime, attendue.modifie) && meme(vu.stx_ctime, attendue.change);
}

int ouvrirParent(int racine, const QByteArray& relatif, Descripteur& parent, QByteArray& nom)
{
    const qsizetype barre = relatif.lastIndexOf('/');
    nom = relatif.mid(barre + 1);
    if (!etapeValide(nom))
        return EINVAL;
    if (barre < 0)
        return dupliquer(racine, parent);
    return ouvrirDessous(racine, relatif.left(barre), O_RDONLY | O_DIRECTORY, parent);
}

mode_t modeHerite(mode_t parent, bool dossier)
{
    mode_t mode = dossier ? S_IRWXU : (S_IRUSR | S_IWUSR);
    mode_t groupe = parent & S_IRWXG;
    mode_t autres = parent & S_IRWXO;
    if (!dossier) {
        groupe &= S_IRGRP | S_IWGRP;
        autres &= S_IROTH | S_IWOTH;
    }
    if ((parent & S_ISVTX) != 0)
        autres &= ~mode_t(S_IWOTH);
    mode |= groupe | autres;
    if (dossier)
        mode |= parent & S_ISGID;
    return mode;
}

int creerDossierDans(int parent, const QByteArray& nom, bool collant, Descripteur* ouvert)
{
    if (!etapeValide(nom) || nom.contains('/'))
        return EINVAL;
    // Opened first: the folder is there at every call but the first, and on a file server a
    // creation refused as existing is one round trip more.
    Descripteur dossier;
    int code = ouvrirDessous(parent, nom, O_RDONLY | O_DIRECTORY, dossier);
    bool cree = false;
    if (code == ENOENT) {
        // Created closed, so that no other account slips anything in before the mode is set.
        cree = ::mkdirat(parent, nom.constData(), 0700) == 0;
        if (!cree && errno != EEXIST)
            return errno;
        code = ouvrirDessous(parent, nom, O_RDONLY | O_DIRECTORY, dossier);
    }
    if (code != 0)
        return code;
    if (cree) {
        struct stat etatParent {};
        struct stat etat {};
        if (::fstat(parent, &etatParent) != 0 || ::fstat(dossier.fd(), &etat) != 0)
            return errno;
        // Replaced by another account meanwhile: not this account's to change.
        if (etat.st_uid == ::geteuid()) {
            mode_t mode = modeHerite(etatParent.st_mode, true);
            if (collant && (mode & (S_IWGRP | S_IWOTH)) != 0)
                mode |= S_ISVTX;
            // Best effort, both: some file systems (FAT, network shares) fix modes and owners
            // at mount time and refuse a change. The group first: a change of group clears the
            // set-group-ID bit.
            [[maybe_unused]] const int groupe =
                ::fchown(dossier.fd(), static_cast<uid_t>(-1), etatParent.st_gid);
            [[maybe_unused]] const int droits = ::fchmod(dossier.fd(), mode);
        }
    }
    if (ouvert != nullptr)
        *ouvert = std::move(dossier);
    return 0;
}
