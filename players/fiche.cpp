#include "players/fiche.h"

#include "game/erreurs.h"
#include "players/ecrituredurable.h"
#include "players/raisons.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kMarqueur = QStringLiteral("*_*");
const QString kEntete = QStringLiteral("Tes résultats :");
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
    echouer(action, nom, raisonSysteme(code));
}

} // namespace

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
    // Sized once for the most the UTF-8 can take: a buffer of megabytes grown step by step is
    // copied and faulted in again at each step.
    qsizetype unites = ligne1.size() + ligne2.size();
    for (const QString& ligne : suite)
        unites += ligne.size();
    QByteArray octets;
    octets.reserve(3 * unites + 2 * (suite.size() + 2));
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
    const int fd =
        ::open(cheminNatifFiche(dossier, nom).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    const QByteArray chemin = cheminNatifFiche(dossier, nom);
    QStringList suite = historique;
    suite.append(ligneResultat);
    const QByteArray octets = contenuFiche(kMarqueur, QString::number(niveau), suite);
    // Never write a record that could not be loaded again.
    if (octets.size() > kTailleMax)
        echouer(Action::Enregistrer, nom,
                QStringLiteral("l'historique dépasse 10 Mo ; raccourcis-le puis réessaie"));

    if (const int code = remplacerFichier(chemin, octets))
        echouerErrno(Action::Enregistrer, nom, code);
}

void creerFiche(const QString& dossier, const QString& nom, const QString& niveauTexte)
{
    if (!nomValide(dossier, nom))
        echouer(Action::Creer, nom, QStringLiteral("ce nom ne peut pas servir de nom de fichier"));
    const QByteArray chemin = cheminNatifFiche(dossier, nom);
    const QByteArray octets = contenuFiche(kMarqueur, niveauTexte, {kEntete});

    if (const int code = creerFichierExclusif(chemin, octets))
        echouerErrno(Action::Creer, nom, code);
}
