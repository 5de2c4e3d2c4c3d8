#include "recordfile.h"

#include "errors.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kMarqueur = QStringLiteral("*_*");
const QString kEntete = QStringLiteral("Tes résultats :");
// Inside the data folder so that the final rename never crosses a file system, and a folder
// so that a half-written file is never listed as a player.
const QByteArray kDossierEcriture = QByteArrayLiteral(".ecriture");
// Years of daily games stay far below this; past it the file is not a pupil's record, and
// loading it would freeze the window, so it is refused and left untouched.
constexpr qsizetype kTailleMax = 10 * 1024 * 1024;
const QString kTropGros = QStringLiteral("le fichier dépasse 10 Mo, il est laissé tel quel");
// Quoted texts are cut, so that a damaged file or a pasted name cannot flood the message box.
constexpr qsizetype kCitationNiveau = 40;
constexpr qsizetype kCitationNom = 80;

QString citation(const QString& texte, qsizetype longueur)
{
    if (texte.size() <= longueur)
        return texte;
    qsizetype fin = longueur;
    if (texte.at(fin - 1).isHighSurrogate())
        --fin;
    return texte.first(fin) + QStringLiteral("…");
}

QString raison(int code)
{
    switch (code) {
    case ENOENT:
        return QStringLiteral("fichier ou dossier introuvable");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission refusée");
    case ENOSPC:
        return QStringLiteral("disque plein");
    case EISDIR:
        return QStringLiteral("un dossier porte ce nom");
    case ENOTDIR:
        return QStringLiteral("un élément du chemin n'est pas un dossier");
    case ENAMETOOLONG:
        return QStringLiteral("nom trop long");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("trop de fichiers ouverts");
    case EFBIG:
        return QStringLiteral("fichier trop gros");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case EDQUOT:
        return QStringLiteral("quota de disque dépassé");
    case EEXIST:
        return QStringLiteral("ce nom existe déjà");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie sur le disque");
    default:
        return QStringLiteral("erreur du système n° %1").arg(code);
    }
}

enum class Action { Lire, Enregistrer, Creer };

[[noreturn]] void echouer(Action action, const QString& nom, const QString& pourquoi)
{
    QString modele;
    switch (action) {
    case Action::Lire:
        modele = QStringLiteral("Impossible de lire le fichier de %1 : %2.");
        break;
    case Action::Enregistrer:
        modele = QStringLiteral("Impossible d'enregistrer le fichier de %1 : %2.");
        break;
    case Action::Creer:
        modele = QStringLiteral("Impossible de créer le fichier de %1 : %2.");
        break;
    }
    throw ErreurFichier(modele.arg(citation(nom, kCitationNom), pourquoi));
}

[[noreturn]] void echouerErrno(Action action, const QString& nom, int code)
{
    echouer(action, nom, raison(code));
}

QByteArray cheminNatif(const QString& dossier, const QString& nom)
{
    return QFile::encodeName(cheminFiche(dossier, nom));
}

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
    const QByteArray ecriture = dossier + '/' + kDossierEcriture;
    if (::mkdir(ecriture.constData(), 0777) != 0 && errno != EEXIST)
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

// Registration when the file system has no hard links: create the final name exclusively and
// remove it again if it could not be filled, so that no half-written record stays behind.
void creerDirectement(const QByteArray& chemin, const QString& nom, const QByteArray& octets)
{
    const int fd = ::open(chemin.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        echouerErrno(Action::Creer, nom, errno);
    FichierProvisoire cree;
    cree.retenir(chemin);
    Descripteur fichier(fd);
    if (const int code = ecrireEtFermer(fichier, octets))
        echouerErrno(Action::Creer, nom, code);
    cree.oublier();
}

} // namespace

bool nomValide(const QString& dossier, const QString& nom)
{
    if (nom.isEmpty() || nom == QLatin1String(".") || nom == QLatin1String(".."))
        return false;
    if (nom.contains(QLatin1Char('/')) || nom.contains(QLatin1Char('\\')) ||
        nom.contains(QChar(u'\0')))
        return false;
    return cheminNatif(dossier, nom).size() <= kLongueurCheminMax;
}

QString cheminFiche(const QString& dossier, const QString& nom)
{
    return dossier + nom;
}

bool ficheExiste(const QString& dossier, const QString& nom)
{
    if (!nomValide(dossier, nom))
        return false;
    struct stat etat {};
    if (::stat(cheminNatif(dossier, nom).constData(), &etat) != 0)
        return false;
    return !S_ISDIR(etat.st_mode);
}

QStringList decouperLignes(const QByteArray& contenu)
{
    // Split before decoding, so that a broken UTF-8 sequence can never swallow a line end, and
    // decode each line alike: a U+FEFF at the start of a line is text, not a mark to drop.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    QStringList lignes;
    // Room for every line of a file written here (CR LF) at once, rather than growing.
    lignes.reserve(contenu.count('\n') + 1);
    const char* const fin = contenu.constEnd();
    const char* debut = contenu.constBegin();
    for (const char* p = debut; p != fin; ++p) {
        if (*p != '\r' && *p != '\n')
            continue;
        lignes.append(utf8(QByteArrayView(debut, p)));
        if (*p == '\r' && p + 1 != fin && p[1] == '\n')
            ++p;
        debut = p + 1;
    }
    if (debut != fin)
        lignes.append(utf8(QByteArrayView(debut, fin)));
    return lignes;
}

QByteArray contenuFiche(const QString& ligne1, const QString& ligne2, const QStringList& suite)
{
    QByteArray octets;
    const auto ajouter = [&octets](const QString& ligne) {
        octets += ligne.toUtf8();
        octets += "\r\n";
    };
    ajouter(ligne1);
    ajouter(ligne2);
    for (const QString& ligne : suite)
        ajouter(ligne);
    return octets;
}

Fiche analyserFiche(const QString& nom, const QByteArray& contenu)
{
    QStringList lignes = decouperLignes(contenu);
    const QString texteNiveau = lignes.size() >= 2 ? lignes.at(1) : QString();
    bool ok = false;
    const int niveau = texteNiveau.toInt(&ok, 10);
    if (!ok)
        throw ErreurConversion(
            QStringLiteral("Le niveau inscrit dans le fichier de %1 n'est pas un nombre entier : "
                           "« %2 ».")
                .arg(citation(nom, kCitationNom), citation(texteNiveau, kCitationNiveau)));
    // The history is the list itself, less its first two lines: no line is copied.
    lignes.remove(0, std::min<qsizetype>(2, lignes.size()));
    return Fiche{niveau, std::move(lignes)};
}

Fiche lireFiche(const QString& dossier, const QString& nom)
{
    if (!nomValide(dossier, nom))
        echouerErrno(Action::Lire, nom, ENOENT);
    // O_NONBLOCK keeps a named pipe from blocking the open; fstat then turns it away.
    const int fd = ::open(cheminNatif(dossier, nom).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        echouerErrno(Action::Lire, nom, errno);
    Descripteur fichier(fd);
    struct stat etat {};
    if (::fstat(fd, &etat) != 0)
        echouerErrno(Action::Lire, nom, errno);
    if (S_ISDIR(etat.st_mode))
        echouerErrno(Action::Lire, nom, EISDIR);
    if (!S_ISREG(etat.st_mode))
        echouer(Action::Lire, nom, QStringLiteral("ce n'est pas un fichier ordinaire"));

    if (etat.st_size > kTailleMax)
        echouer(Action::Lire, nom, kTropGros);

    QByteArray contenu;
    contenu.reserve(static_cast<qsizetype>(etat.st_size));
    char tampon[16384];
    for (;;) {
        if (contenu.size() > kTailleMax) // grown since fstat
            echouer(Action::Lire, nom, kTropGros);
        const ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            echouerErrno(Action::Lire, nom, errno);
        }
        if (n == 0)
            break;
        contenu.append(tampon, n);
    }
    return analyserFiche(nom, contenu);
}

void reecrireFiche(const QString& dossier, const QString& nom, int niveau,
                   const QStringList& historique, const QString& ligneResultat)
{
    if (!nomValide(dossier, nom))
        echouer(Action::Enregistrer, nom,
                QStringLiteral("ce nom ne peut pas servir de nom de fichier"));
    const QByteArray chemin = cheminNatif(dossier, nom);
    const QByteArray parent = dossierParent(chemin);
    QStringList suite = historique;
    suite.append(ligneResultat);
    const QByteArray octets = contenuFiche(kMarqueur, QString::number(niveau), suite);
    // Never write a record that could not be loaded again.
    if (octets.size() > kTailleMax)
        echouer(Action::Enregistrer, nom,
                QStringLiteral("l'historique dépasse 10 Mo ; raccourcis-le puis réessaie"));

    FichierProvisoire provisoire;
    const int fd = creerProvisoire(parent, provisoire);
    if (fd < 0)
        echouerErrno(Action::Enregistrer, nom, errno);
    Descripteur fichier(fd);
    // Keep the permissions the pupil's file had; a failure here costs nothing worth reporting.
    struct stat ancien {};
    if (::lstat(chemin.constData(), &ancien) == 0 && S_ISREG(ancien.st_mode))
        ::fchmod(fd, ancien.st_mode & 07777);
    if (const int code = ecrireEtFermer(fichier, octets))
        echouerErrno(Action::Enregistrer, nom, code);
    if (::rename(provisoire.chemin().constData(), chemin.constData()) != 0)
        echouerErrno(Action::Enregistrer, nom, errno);
    provisoire.oublier();
    synchroniserDossier(parent);
}

void creerFiche(const QString& dossier, const QString& nom, const QString& niveauTexte)
{
    if (!nomValide(dossier, nom))
        echouer(Action::Creer, nom, QStringLiteral("ce nom ne peut pas servir de nom de fichier"));
    const QByteArray chemin = cheminNatif(dossier, nom);
    const QByteArray parent = dossierParent(chemin);
    const QByteArray octets = contenuFiche(kMarqueur, niveauTexte, {kEntete});

    FichierProvisoire provisoire;
    const int fd = creerProvisoire(parent, provisoire);
    if (fd < 0)
        echouerErrno(Action::Creer, nom, errno);
    Descripteur fichier(fd);
    if (const int code = ecrireEtFermer(fichier, octets))
        echouerErrno(Action::Creer, nom, code);
    // link() fails when the name exists by now, where rename() would replace it.
    if (::link(provisoire.chemin().constData(), chemin.constData()) != 0) {
        const int code = errno;
        if (code != EPERM && code != EOPNOTSUPP)
            echouerErrno(Action::Creer, nom, code);
        creerDirectement(chemin, nom, octets);
    }
    synchroniserDossier(parent);
}

bool inscriptionPossible(const QString& dossier, const QString& candidat)
{
    return !candidat.isEmpty() && candidat != QLatin1String(" ") &&
           candidat != QLatin1String("Inscrire nouveau joueur ici.") && candidat != kPersonne &&
           nomValide(dossier, candidat) && !ficheExiste(dossier, candidat);
}
