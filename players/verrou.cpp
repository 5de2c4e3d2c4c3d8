#include "players/verrou.h"

#include "players/citation.h"
#include "players/ecrituredurable.h"
#include "players/nomfiche.h"
#include "players/sousdossier.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often a lock the file server would not let go is tried again.
constexpr std::chrono::seconds kRelanceRendre{5};
// A file server may refuse a removal for a moment (another seat has the file open): tried again
// every 20 ms through the event loop, 25 times, then every kRelanceRendre.
constexpr int kEssaisRefus = 25;
constexpr std::chrono::milliseconds kPauseRefus{20};
// How long an empty lock file counts as one a seat is still writing: a write and a flush, even
// on a file server under a class's load. Also how long a claim counts, and how long a seat
// looks again at a dead lock the server will not let it replace (another seat has it open; each
// look ends at once, told she is being taken) before it plays on without a lock, as where the
// folder refuses.
constexpr std::chrono::seconds kPoseMax{15};

} // namespace

namespace {

// The first line tells a teacher who opens the file what it is and how to free the pupil.
constexpr char kEntete[] = "Verrou du jeu Compl\xc3\xa9ments : effacer ce fichier "
                           "lib\xc3\xa8re l'\xc3\xa9l\xc3\xa8ve.";
// A lock is a few lines; anything longer is not one, and is never read whole.
constexpr qsizetype kTailleMax = 4096;
constexpr char kSuffixe[] = ".verrou";

QByteArray lireSysteme(const char* chemin)
{
    const Descripteur fd(::open(chemin, O_RDONLY | O_CLOEXEC));
    QByteArray octets;
    if (fd.valide())
        lireOuvert(fd.fd(), kTailleMax, octets);
    return octets;
}

QByteArray demarrageDeLaMachine()
{
    static const QByteArray id = lireSysteme("/proc/sys/kernel/random/boot_id").trimmed();
    return id;
}

// When the process started, in clock ticks after boot (field 22 of /proc/<pid>/stat, counted
// after the command's closing parenthesis, which may itself hold spaces or parentheses).
std::optional<quint64> debutDuProcessus(qint64 pid)
{
    char chemin[64];
    std::snprintf(chemin, sizeof chemin, "/proc/%lld/stat", static_cast<long long>(pid));
    const QByteArray stat = lireSysteme(chemin);
    const qsizetype fin = stat.lastIndexOf(')');
    if (fin < 0)
        return std::nullopt;
    const QList<QByteArray> champs = stat.mid(fin + 2).split(' ');
    bool ok = false;
    const quint64 debut = champs.value(19).toULongLong(&ok);
    return ok ? std::optional<quint64>(debut) : std::nullopt;
}

// Whether the seat that wrote a lock on this machine is gone: another boot, or no process of
// that number and start time any more.
bool processusDisparu(const InfosVerrou& infos, const PosteVerrou& poste)
{
    return infos.demarrage != poste.processus.demarrage ||
           !poste.vivant(infos.processus, infos.debutProcessus);
}

QString ligneSure(QString texte)
{
    texte.replace(QLatin1Char('\n'), QLatin1Char(' '));
    texte.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return texte;
}

QString nomDuFichier(const QString& nom)
{
    const QByteArray empreinte =
        QCryptographicHash::hash(cleEleve(nom).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(40);
    return QString::fromLatin1(empreinte) + QLatin1String(kSuffixe);
}

// What the lock's path holds.
struct Lu {
    // EnPose: an empty file, which a seat on a share without hard links writes in place.
    enum Etat { Absent, Dossier, Invalide, EnPose, Valide } etat = Absent;
    InfosVerrou infos;
    QByteArray octets;
    timespec modifie{};
    Identite vue; // the file read, for a later look that tells whether it changed
};

// Never through a link, never blocking on a FIFO, never more than kTailleMax bytes.
Lu lire(int verrous, const QByteArray& fichier)
{
    Lu lu;
    struct stat etat {};
    const int code = lireDessous(verrous, fichier, kTailleMax, lu.octets, &etat);
    if (code == ENOENT)
        return lu;
    lu.etat = code == EISDIR ? Lu::Dossier : Lu::Invalide;
    // A link or a device: its time tells one such entry from the next.
    if (etat.st_mode == 0 &&
        ::fstatat(verrous, fichier.constData(), &etat, AT_SYMLINK_NOFOLLOW) != 0)
        return lu;
    lu.modifie = etat.st_mtim;
    if (code != 0)
        return lu;
    lu.vue = identiteDe(etat);
    if (lu.octets.isEmpty()) {
        lu.etat = Lu::EnPose;
        return lu;
    }
    if (const std::optional<InfosVerrou> infos = analyserVerrou(lu.octets)) {
        lu.infos = *infos;
        lu.etat = Lu::Valide;
    }
    return lu;
}

// What tells one entry at the lock's path from the next: its kind, its bytes and its time (a
// living seat touches its lock).
QByteArray identite(const Lu& lu)
{
    return QByteArray::number(static_cast<int>(lu.etat)) + '/' +
           QByteArray::number(static_cast<qint64>(lu.modifie.tv_sec)) + '/' +
           QByteArray::number(static_cast<qint64>(lu.modifie.tv_nsec)) + '/' + lu.octets;
}

// Past this many entries dated ahead, the oldest memories go: only a program that keeps
// planting new ones gets there, and a living program can keep a pupil out anyway.
constexpr qsizetype kVuesMax = 4096;

// When this process first saw the entry `cle` (its name and identity) dated ahead of the
// seat's clock `maintenant`; nothing for an entry never seen so, unless `noter`.
std::optional<qint64> premiereVue(const QByteArray& cle, qint64 maintenant, bool noter)
{
    static QMutex garde;
    static QHash<QByteArray, qint64> vues;
    const QMutexLocker tenu(&garde);
    if (const auto vue = vues.constFind(cle); vue != vues.cend())
        return *vue;
    if (!noter)
        return std::nullopt;
    if (vues.size() >= kVuesMax) {
        const qint64 plusVieille = *std::min_element(vues.cbegin(), vues.cend());
        vues.removeIf([plusVieille](const auto& vue) { return vue.value() == plusVieille; });
    }
    vues.insert(cle, maintenant);
    return maintenant;
}

// How long ago, by this seat's clock, the entry `nom` of identity `identiteEntree` was last
// touched: from its date, or from when this process first saw that very entry dated ahead,
// whichever is older. A date ahead is what another account can set, or a machine's clock off:
// it buys no more than a date of now, even once this seat's clock reaches it.
qint64 ageDe(const QByteArray& nom, const QByteArray& identiteEntree, const timespec& modifie,
             qint64 maintenant)
{
    const qint64 date = modifie.tv_sec;
    const std::optional<qint64> vue =
        premiereVue(nom + '/' + identiteEntree, maintenant, date > maintenant);
    return std::max<qint64>(maintenant - std::min(date, vue.value_or(date)), 0);
}

// The living seat a lock names, or nothing when the lock is abandoned. Any lock untouched for
// the stale limit by this seat's clock is abandoned, whatever it claims: a file cannot keep a
// pupil out for longer unless a living program keeps touching it. An empty file is a lock
// another seat is writing, for a few seconds; past them, no lock at all.
std::optional<Detenteur> juger(const QByteArray& fichier, const Lu& lu, const PosteVerrou& poste)
{
    if (lu.etat != Lu::Valide && lu.etat != Lu::EnPose)
        return std::nullopt;
    const qint64 age = ageDe(fichier, identite(lu), lu.modifie, poste.secondes());
    const qint64 limite = lu.etat == Lu::EnPose
                              ? std::chrono::seconds(kPoseMax).count()
                              : std::chrono::seconds(Verrou::kVerrouPerime).count();
    if (age > limite)
        return std::nullopt;
    if (lu.etat == Lu::EnPose) {
        Detenteur inconnu;
        inconnu.reste = std::chrono::seconds(limite - age);
        return inconnu;
    }
    Detenteur detenteur{lu.infos.poste, lu.infos.depuis};
    if (lu.infos.poste == poste.nom) {
        if (processusDisparu(lu.infos, poste))
            return std::nullopt;
        detenteur.ici = true;
    }
    detenteur.reste = std::chrono::seconds(limite - age);
    return detenteur;
}

// The folder of locks, created when asked and shared as the data folder says (creerDossierDans),
// never sticky, so that a rename can replace a dead seat's lock whoever wrote it. Only a real
// folder will do, reached without a link; none when there is none to use.
Descripteur ouvrirVerrous(const QString& dossier, bool creer)
{
    Descripteur donnees;
    Descripteur verrous;
    if (ouvrirRacine(QFile::encodeName(dossier), donnees) != 0)
        return verrous;
    const int code =
        creer ? creerDossierDans(donnees.fd(), kDossierVerrous, false, &verrous)
              : ouvrirDessous(donnees.fd(), kDossierVerrous, O_RDONLY | O_DIRECTORY, verrous);
    // A folder made sticky by hand, or by an older version, is healed by its owner when a seat
    // takes a pupil; the mere readings of a lock spare the server that look.
    struct stat etat {};
    if (code == 0 && creer && ::fstat(verrous.fd(), &etat) == 0 && (etat.st_mode & S_ISVTX) &&
        etat.st_uid == ::geteuid()) {
        [[maybe_unused]] const int droits = ::fchmod(verrous.fd(), etat.st_mode & ~S_ISVTX & 07777);
    }
    return verrous;
}

enum class Pose { Posee, Prise, EnReprise, Refusee, Impossible };

// Shares without hard links nor a rename that refuses to replace (smbnetfs): there a free name
// is taken by creating the lock file itself, which the server does for one seat only; a plain
// rename would let two seats each believe they won.
Pose creerEnPlace(int verrous, const QByteArray& fichier, const QByteArray& contenu)
{
    Descripteur fd(::openat(verrous, fichier.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valide())
        return errno == EEXIST ? Pose::Prise : Pose::Impossible;
    [[maybe_unused]] const int droits = ::fchmod(fd.fd(), 0644);
    if (ecrireEtFermer(fd, contenu) == 0)
        return Pose::Posee;
    ::unlinkat(verrous, fichier.constData(), 0);
    return Pose::Impossible;
}

// Takes the free name `fichier` for the file `source` of the folder, for one seat only: link()
// where the share has hard links, a rename that refuses to replace where it has that, else an
// exclusive creation of the lock itself, written with `contenu`.
Pose prendreLeNom(int verrous, const char* source, const QByteArray& fichier,
                  const QByteArray& contenu)
{
    if (::linkat(verrous, source, verrous, fichier.constData(), 0) == 0)
        return Pose::Posee;
    if (errno == EEXIST)
        return Pose::Prise;
    if (!aucunLienDur(errno))
        return Pose::Impossible;
    if (::renameat2(verrous, source, verrous, fichier.constData(), RENAME_NOREPLACE) == 0)
        return Pose::Posee;
    if (errno == EEXIST)
        return Pose::Prise;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
        return Pose::Impossible;
    return creerEnPlace(verrous, fichier, contenu);
}

// The right to replace one abandoned entry, won by one seat only. Several seats may judge the
// same dead lock at once, and a rename over it would let each of them read its own lock back
// before the next one's rename. So each first creates, exclusively, a claim named after the
// entry it judged: one wins, and only it replaces that entry, once it has seen it still there.
// A claim left by a seat that stopped halfway stops counting after kPoseMax: the next seat
// claims the same entry again under the next number.
class Reprise {
public:
    enum Issue { Gagnee, EnCours, Impossible };

    // How many claims one entry may have: a crashed seat leaves one, so four are plenty for a
    // class, and files planted by the thousand cost no more than four looks.
    static constexpr int kNumeros = 4;

    Reprise(int verrous, const QByteArray& fichier, const Lu& avant, const PosteVerrou& poste)
        : m_verrous(verrous), m_poste(poste), m_base(base(fichier, avant))
    {
    }
    Reprise(const Reprise&) = delete;
    Reprise& operator=(const Reprise&) = delete;
    ~Reprise()
    {
        // Every number up to ours: those before are claims of seats that stopped.
        for (int n = 1; n <= m_numero; ++n)
            ::unlinkat(m_verrous, nom(n).constData(), 0);
    }

    static QByteArray base(const QByteArray& fichier, const Lu& avant)
    {
        const QByteArray empreinte =
            QCryptographicHash::hash(fichier + '/' + identite(avant), QCryptographicHash::Sha256);
        return kRepriseVerrou + empreinte.toHex().left(40) + '-';
    }

    Issue gagner()
    {
        // Every claim there is looked at, so that the clocks of those dated ahead all start at
        // the first try, not one after the other.
        bool enCours = false;
        QList<struct stat> perimees;
        for (int n = 1; n <= kNumeros; ++n) {
            const QByteArray essai = nom(n);
            if (!enCours) {
                const int fd = ::openat(m_verrous, essai.constData(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    ::close(fd);
                    m_numero = n;
                    return Gagnee;
                }
                if (errno != EEXIST)
                    return Impossible;
            }
            struct stat etat {};
            if (::fstatat(m_verrous, essai.constData(), &etat, AT_SYMLINK_NOFOLLOW) != 0) {
                if (enCours)
                    continue;
                return EnCours; // gone meanwhile: its seat is done, the entry read again
            }
            if (ageDe(essai, identiteReprise(etat), etat.st_mtim, m_poste.secondes()) <=
                std::chrono::seconds(kPoseMax).count())
                enCours = true;
            perimees.append(etat);
        }
        if (enCours)
            return EnCours;
        // Every number taken by a claim nobody finished: they go, each only while it is still
        // the entry judged, and the seat claims at its next try. Not at once: another seat that
        // judged the same claims may still be removing them, and must not remove a new one.
        for (int n = 1; n <= kNumeros; ++n) {
            struct stat etat {};
            const QByteArray essai = nom(n);
            if (::fstatat(m_verrous, essai.constData(), &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
                identiteReprise(etat) == identiteReprise(perimees[n - 1]) &&
                ::unlinkat(m_verrous, essai.constData(), 0) != 0 && errno != ENOENT)
                return Impossible;
        }
        return EnCours;
    }

private:
    QByteArray nom(int n) const { return m_base + QByteArray::number(n); }
    static QByteArray identiteReprise(const struct stat& etat)
    {
        return QByteArray::number(static_cast<quint64>(etat.st_ino)) + '/' +
               QByteArray::number(static_cast<qint64>(etat.st_mtim.tv_sec)) + '/' +
               QByteArray::number(static_cast<qint64>(etat.st_mtim.tv_nsec)) + '/' +
               QByteArray::number(static_cast<quint64>(etat.st_mode));
    }

    int m_verrous;
    const PosteVerrou& m_poste;
    QByteArray m_base;
    int m_numero = 0;
};

// Puts the lock `contenu` at `fichier`: exclusively where the name is free; over the entry
// `avant` where that was judged an abandoned lock or no lock, by the one seat whose claim on
// it won, once it has seen it still there. Prise: another seat was quicker; EnReprise: another
// seat is taking the dead lock over; Refusee: the server would not replace it just now.
Pose poser(int verrous, const QByteArray& fichier, const QByteArray& contenu, const Lu& avant,
           const PosteVerrou& poste)
{
    // An empty folder goes, which only one seat can do, and the name is then free.
    const bool dossierVide =
        avant.etat == Lu::Dossier &&
        (::unlinkat(verrous, fichier.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT);
    // Every seat, and the teacher, may read who holds a pupil, whatever the umask.
    FichierProvisoire provisoire;
    if (provisoire.ecrire(verrous, kProvisoireVerrou, contenu, 0644) != 0)
        return Pose::Impossible;
    if (avant.etat == Lu::Absent || dossierVide)
        return prendreLeNom(verrous, provisoire.nom().constData(), fichier, contenu);
    Reprise reprise(verrous, fichier, avant, poste);
    switch (reprise.gagner()) {
    case Reprise::EnCours:
        return Pose::EnReprise;
    case Reprise::Impossible:
        return Pose::Impossible;
    case Reprise::Gagnee:
        break;
    }
    if (identite(lire(verrous, fichier)) != identite(avant))
        return Pose::Prise;
    if (avant.etat == Lu::Dossier) {
        // A folder with files in it, which a rename cannot replace: moved aside whole, nothing
        // in it read or removed, and the name is then taken as a free one.
        const QByteArray ecarte =
            kEcarteVerrou + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        if (::renameat2(verrous, fichier.constData(), verrous, ecarte.constData(),
                        RENAME_NOREPLACE) != 0 &&
            ::renameat(verrous, fichier.constData(), verrous, ecarte.constData()) != 0)
            return Pose::Impossible;
        return prendreLeNom(verrous, provisoire.nom().constData(), fichier, contenu);
    }
    // A file server refuses to replace a file that another seat has open to read it, for a few
    // milliseconds: nothing waits here (see kPoseMax).
    if (::renameat(verrous, provisoire.nom().constData(), verrous, fichier.constData()) == 0)
        return Pose::Posee;
    return errno == EBUSY ? Pose::Refusee : Pose::Impossible;
}

} // namespace

QByteArray contenuVerrou(const InfosVerrou& infos)
{
    QByteArray octets = kEntete;
    octets += "\neleve=" + ligneSure(infos.eleve).toUtf8();
    octets += "\nposte=" + ligneSure(infos.poste).toUtf8();
    octets += "\nprocessus=" + QByteArray::number(infos.processus);
    octets += "\ndebut=" + QByteArray::number(infos.debutProcessus);
    octets += "\ndemarrage=" + infos.demarrage;
    octets += "\ndepuis=" + infos.depuis.toUTC().toString(Qt::ISODate).toLatin1() + '\n';
    return octets;
}

std::optional<InfosVerrou> analyserVerrou(const QByteArray& octets)
{
    if (octets.size() > kTailleMax || !octets.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lignes = octets.chopped(1).split('\n');
    static const char* const kCles[] = {"eleve", "poste",     "processus",
                                        "debut", "demarrage", "depuis"};
    constexpr qsizetype kLignes = 1 + std::size(kCles);
    if (lignes.size() != kLignes || lignes[0] != kEntete)
        return std::nullopt;
    QByteArray valeurs[std::size(kCles)];
    for (qsizetype i = 1; i < kLignes; ++i) {
        const QByteArray cle = QByteArray(kCles[i - 1]) + '=';
        if (!lignes[i].startsWith(cle) || lignes[i].contains('\r'))
            return std::nullopt;
        valeurs[i - 1] = lignes[i].mid(cle.size());
    }
    InfosVerrou infos;
    infos.eleve = QString::fromUtf8(valeurs[0]);
    infos.poste = QString::fromUtf8(valeurs[1]);
    bool processus = false;
    bool debut = false;
    infos.processus = valeurs[2].toLongLong(&processus);
    infos.debutProcessus = valeurs[3].toULongLong(&debut);
    infos.demarrage = valeurs[4];
    infos.depuis = QDateTime::fromString(QString::fromLatin1(valeurs[5]), Qt::ISODate).toUTC();
    // To the second, as written: what is read is written back the same.
    infos.depuis.setTime(infos.depuis.time().addMSecs(-infos.depuis.time().msec()));
    const bool demarrageSur =
        std::all_of(infos.demarrage.cbegin(), infos.demarrage.cend(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
        });
    if (infos.poste.isEmpty() || !processus || infos.processus <= 0 || !debut || !demarrageSur ||
        !infos.depuis.isValid() || infos.depuis.date().year() < 1 ||
        infos.depuis.date().year() > 9999)
        return std::nullopt;
    return infos;
}

InfosVerrou infosDeCeProcessus(const QString& eleve, const PosteVerrou& poste)
{
    InfosVerrou infos;
    infos.eleve = eleve;
    infos.poste = poste.nom;
    infos.processus = poste.processus.pid;
    infos.debutProcessus = poste.processus.debut;
    infos.demarrage = poste.processus.demarrage;
    infos.depuis = QDateTime::fromSecsSinceEpoch(poste.secondes(), Qt::UTC);
    return *analyserVerrou(contenuVerrou(infos));
}

ProcessusVerrou ceProcessus()
{
    const qint64 pid = QCoreApplication::applicationPid();
    return {pid, debutDuProcessus(pid).value_or(0), demarrageDeLaMachine()};
}

bool processusVivant(qint64 pid, quint64 debut)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return false;
    // Unreadable (/proc mounted with hidepid): the process lives, as kill said.
    const std::optional<quint64> depuis = debutDuProcessus(pid);
    return !depuis || *depuis == debut;
}

QString messagePartieGardee()
{
    return QStringLiteral("Ta partie n'est pas perdue : cet ordinateur la garde, et elle sera "
                          "ajoutée à ta fiche dès que ton nom sera libre ici.");
}

QString messageOccupe(const QString& nom, const Detenteur& detenteur)
{
    // The machine's name comes from a file any account may write: quoted short.
    const QString poste = citation(detenteur.poste, 64);
    if (detenteur.ici)
        return QStringLiteral("%1 joue déjà dans une autre fenêtre du jeu, sur ce poste (%2).")
            .arg(citation(nom), poste);
    // A lock still being written does not say its seat yet.
    if (detenteur.poste.isEmpty())
        return QStringLiteral("%1 joue déjà sur un autre poste.").arg(citation(nom));
    return QStringLiteral("%1 joue déjà sur un autre poste (%2).").arg(citation(nom), poste);
}

QString messageRetenu(const QString& nom, const Detenteur& detenteur)
{
    const QString poste = citation(detenteur.poste, 64);
    if (detenteur.ici)
        return QStringLiteral("%1 est déjà ouvert dans une autre fenêtre du jeu, sur cet "
                              "ordinateur (%2). Ferme l'autre fenêtre : %1 s'ouvrira ici tout "
                              "seul.")
            .arg(citation(nom), poste);
    const auto minutes = (detenteur.reste.count() + 59) / 60;
    const QString reste = minutes <= 1 ? QStringLiteral("moins d'une minute")
                                       : QStringLiteral("%1 minutes").arg(minutes);
    const QString ailleurs = detenteur.poste.isEmpty()
                                 ? QStringLiteral("un autre ordinateur")
                                 : QStringLiteral("un autre ordinateur (%1)").arg(poste);
    return QStringLiteral("%1 joue sur %2. Dès que %1 aura fini là-bas, ton nom s'ouvrira ici "
                          "tout seul. Si cet ordinateur est éteint, il faut attendre %3 au plus.")
        .arg(citation(nom), ailleurs, reste);
}

Verrou::Verrou(PosteVerrou poste) : m_poste(std::move(poste))
{
    m_entretien.setInterval(kEntretienVerrou);
    QObject::connect(&m_entretien, &QTimer::timeout, [this] { entretenir(); });
    QObject::connect(&m_relance, &QTimer::timeout, [this] {
        m_aRendre.removeIf([this](const auto& r) { return rendre(r.first, r.second); });
        if (m_aRendre.isEmpty())
            m_relance.stop();
        else if (++m_essaisRendre == kEssaisRefus)
            m_relance.setInterval(kRelanceRendre);
    });
}

Verrou::~Verrou()
{
    liberer();
    // No event loop runs for this seat any more, and no window waits on it: a refusal of the
    // file server is waited out here, for half a second at most, so that the pupil is not kept
    // off the other machines until her lock grows stale.
    for (int essai = 1; essai < kEssaisRefus && !m_aRendre.isEmpty(); ++essai) {
        QThread::msleep(static_cast<unsigned long>(kPauseRefus.count()));
        m_aRendre.removeIf([this](const auto& r) { return rendre(r.first, r.second); });
    }
}

QString Verrou::chemin(const QString& dossier, const QString& nom)
{
    return dossier + QLatin1String(kDossierVerrous) + QLatin1Char('/') + nomDuFichier(nom);
}

QString Verrou::cheminReprise(const QString& dossier, const QString& nom, int numero)
{
    const Descripteur verrous = ouvrirVerrous(dossier, false);
    if (!verrous.valide())
        return {};
    const QByteArray fichier = QFile::encodeName(nomDuFichier(nom));
    return dossier + QLatin1String(kDossierVerrous) + QLatin1Char('/') +
           QString::fromLatin1(Reprise::base(fichier, lire(verrous.fd(), fichier)) +
                               QByteArray::number(numero));
}

bool Verrou::tient(const QString& nom) const
{
    if (m_contenu.isEmpty() || m_nom != nom)
        return false;
    const Descripteur verrous = ouvrirVerrous(m_dossier, false);
    return verrous.valide() &&
           lire(verrous.fd(), QFile::encodeName(nomDuFichier(nom))).octets == m_contenu;
}

void Verrou::prendre(const QString& dossier, const QString& nom)
{
    if (!m_contenu.isEmpty() && m_nom == nom && m_dossier == dossier) {
        // Still this seat's, as it nearly always is, and asked before each game and each
        // recording: one look at the lock, past the client's cache of attributes, finds the very
        // file this seat last read holding its bytes, unchanged (inode, size, modification and
        // change times; a lock put in its place is another file, or the same inode written
        // again at a later change time). A link put in place of the folder of locks is looked
        // through, which opens nothing: the answer stands only for this seat's own file, and
        // where that folder is a link the reading below keeps the hold all the same.
        // Otherwise read in one open from the data folder, never through a link on the way,
        // without opening the folder of locks on its own; a touch changed its times.
        const QByteArray chemin =
            QByteArray(kDossierVerrous) + '/' + QFile::encodeName(nomDuFichier(nom));
        Descripteur donnees;
        if (ouvrirRacine(QFile::encodeName(dossier), donnees) == 0) {
            if (memeIdentite(donnees.fd(), chemin, m_vu))
                return;
            QByteArray octets;
            struct stat etat {};
            if (lireDessous(donnees.fd(), chemin, kTailleMax, octets, &etat) == 0 &&
                octets == m_contenu) {
                m_vu = identiteDe(etat);
                return;
            }
        }
        m_vu = {};
        // As at a touch, a failed reading of the share keeps the hold: only a file seen gone,
        // or seen to be another lock, says that it was lost.
        const Descripteur verrous = ouvrirVerrous(dossier, false);
        if (!verrous.valide())
            return;
        const Lu lu = lire(verrous.fd(), QFile::encodeName(nomDuFichier(nom)));
        if (lu.octets == m_contenu ||
            (lu.etat != Lu::Absent && lu.etat != Lu::Valide && lu.etat != Lu::EnPose))
            return;
        // Lost meanwhile (the teacher freed her, another seat took her over): not this seat's
        // to remove any more; taken again below when free.
        m_entretien.stop();
        m_contenu.clear();
    }
    liberer();
    const Descripteur verrous = ouvrirVerrous(dossier, true);
    if (!verrous.valide())
        return;
    const QByteArray fichier = QFile::encodeName(nomDuFichier(nom));
    const QByteArray contenu = contenuVerrou(infosDeCeProcessus(nom, m_poste));
    // Another seat may be quicker between the reading and the placing: read again and judge its
    // lock. A few rounds at most; past them, play on without a lock unless a seat holds her.
    for (int essai = 0; essai < 3; ++essai) {
        const Lu avant = lire(verrous.fd(), fichier);
        if (const std::optional<Detenteur> detenteur = juger(fichier, avant, m_poste))
            throw ErreurOccupe(messageOccupe(nom, *detenteur), *detenteur);
        const Pose pose = poser(verrous.fd(), fichier, contenu, avant, m_poste);
        // Refusals in a row, for this pupil's lock.
        if (pose != Pose::Refusee)
            m_fichierRefuse.clear();
        else if (std::exchange(m_fichierRefuse, fichier) != fichier)
            m_refusDepuis = m_poste.secondes();
        if (pose == Pose::Impossible ||
            (pose == Pose::Refusee &&
             m_poste.secondes() - m_refusDepuis > std::chrono::seconds(kPoseMax).count()))
            return;
        if (pose == Pose::EnReprise || pose == Pose::Refusee) {
            // Another seat is taking her over, or reading the dead lock: it says who it is, or
            // lets go, in a moment.
            Detenteur inconnu;
            inconnu.reste = kPoseMax;
            throw ErreurOccupe(messageOccupe(nom, inconnu), inconnu);
        }
        if (const Lu relu = pose == Pose::Posee ? lire(verrous.fd(), fichier) : Lu{};
            pose == Pose::Posee && relu.octets == contenu) {
            m_aRendre.removeIf([&fichier](const auto& r) { return r.first == fichier; });
            m_dossier = dossier;
            m_nom = nom;
            m_contenu = contenu;
            m_vu = relu.vue;
            m_entretien.start();
            return;
        }
    }
    const Lu apres = lire(verrous.fd(), fichier);
    if (const std::optional<Detenteur> detenteur = juger(fichier, apres, m_poste))
        throw ErreurOccupe(messageOccupe(nom, *detenteur), *detenteur);
}
void Verrou::entretenir()
{
    const Descripteur verrous = ouvrirVerrous(m_dossier, false);
    if (!verrous.valide())
        return;
    const QByteArray fichier = QFile::encodeName(nomDuFichier(m_nom));
    const Lu lu = lire(verrous.fd(), fichier);
    if (lu.octets == m_contenu) {
        // Touching the file tells the other machines this seat is alive.
        ::utimensat(verrous.fd(), fichier.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
    } else if (lu.etat == Lu::Absent || lu.etat == Lu::Valide || lu.etat == Lu::EnPose) {
        // Freed by the teacher, or taken over while this seat slept: no longer held. A failed
        // reading of the share keeps the hold until the next touch.
        m_entretien.stop();
        m_contenu.clear();
    }
}

void Verrou::liberer(const std::function<void()>& avantRetrait)
{
    m_entretien.stop();
    const QByteArray contenu = m_contenu;
    const QString nom = m_nom;
    const Identite vu = std::exchange(m_vu, {});
    m_contenu.clear();
    m_nom.clear();
    if (contenu.isEmpty())
        return;
    // A file server may refuse a removal for a moment: tried again through the event loop, at
    // once, then every few seconds while the seat runs.
    const QByteArray fichier = QFile::encodeName(nomDuFichier(nom));
    if (!rendre(fichier, contenu, avantRetrait, vu)) {
        m_aRendre.append({fichier, contenu});
        m_essaisRendre = 0;
        m_relance.start(kPauseRefus);
    }
}

bool Verrou::rendre(const QByteArray& fichier, const QByteArray& contenu,
                    const std::function<void()>& avantRetrait, const Identite& vu)
{
    const Descripteur verrous = ouvrirVerrous(m_dossier, false);
    if (!verrous.valide())
        return false;
    // Only while it is still this seat's own: another seat may have taken the pupil since. The
    // very file last read holding its bytes is, as a look tells (see prendre); else it is read.
    if (!memeIdentite(verrous.fd(), fichier, vu) && lire(verrous.fd(), fichier).octets != contenu)
        return true;
    if (avantRetrait)
        avantRetrait();
    // Another seat may take her over between that reading and a removal by name, and its lock
    // would go: the entry is first moved aside, under a name no other seat uses, and judged
    // there. A leftover of a seat killed meanwhile goes with players/menage.
    const QByteArray aside = kProvisoireVerrou + QByteArrayLiteral("rendu-") +
                             QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    if (::renameat(verrous.fd(), fichier.constData(), verrous.fd(), aside.constData()) != 0)
        return errno == ENOENT;
    const Lu deplace = lire(verrous.fd(), aside);
    if (deplace.octets != contenu) {
        // Another seat's after all: put back, exclusively, as a lock is placed. Where a third
        // seat took the free name meanwhile, the moved lock is no seat's hold any more: its seat
        // reads the name again before any game or recording, finds another lock, and lets go.
        // Left open: its seat looking at the name in the very moment it stood free would let
        // go too, then meet its own lock put back as another window's; that needs a takeover
        // within microseconds of this seat's reading and a look within microseconds of it.
        prendreLeNom(verrous.fd(), aside.constData(), fichier, deplace.octets);
    }
    ::unlinkat(verrous.fd(), aside.constData(), 0);
    return true;
}

EtatVerrou jugerVerrou(const QByteArray& fichier, const QByteArray& octets, qint64 modifie,
                       const PosteVerrou& poste)
{
    Lu lu;
    lu.octets = octets.left(kTailleMax + 1);
    lu.modifie.tv_sec = static_cast<time_t>(modifie);
    EtatVerrou etat;
    if (octets.isEmpty()) {
        lu.etat = Lu::EnPose;
    } else if (const std::optional<InfosVerrou> infos =
                   octets.size() <= kTailleMax ? analyserVerrou(octets) : std::nullopt) {
        lu.etat = Lu::Valide;
        lu.infos = *infos;
        etat.infos = *infos;
    } else {
        return etat;
    }
    etat.age = std::chrono::seconds(ageDe(fichier, identite(lu), lu.modifie, poste.secondes()));
    const std::optional<Detenteur> detenteur = juger(fichier, lu, poste);
    if (lu.etat == Lu::EnPose)
        etat.etat = detenteur ? EtatVerrou::EnPose : EtatVerrou::Aucun;
    else if (detenteur)
        etat.etat = EtatVerrou::Vivant;
    else
        etat.etat = etat.age > Verrou::kVerrouPerime ? EtatVerrou::Perime : EtatVerrou::Mort;
    return etat;
}
