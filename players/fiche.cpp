#include "players/fiche.h"

#include "game/erreurs.h"
#include "players/citation.h"
#include "players/ecrituredurable.h"
#include "players/raisons.h"
#include "players/sauvegarde.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
// A level line is quoted shorter than a name.
constexpr qsizetype kCitationNiveau = 40;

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
    throw ErreurFichier(modele.arg(citation(nom), pourquoi));
}

[[noreturn]] void echouerErrno(Action action, const QString& nom, int code)
{
    echouer(action, nom, raisonSysteme(code));
}

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves free keep their C1 code, so that
// every byte has a character and the file can be written back without a loss.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString depuisWindows1252(QByteArrayView octets)
{
    QString texte(octets.size(), Qt::Uninitialized);
    QChar* sortie = texte.data();
    for (const char c : octets) {
        const auto u = static_cast<unsigned char>(c);
        *sortie++ = QChar(u >= 0x80 && u < 0xA0 ? kWindows1252[u - 0x80] : char16_t(u));
    }
    return texte;
}

// Calls `f` with the bytes of each line, its end left out: CR LF, LF and CR each end a line,
// and a last line without an end still counts.
template <typename F> void parcourirLignes(const QByteArray& contenu, F&& f)
{
    const char* const fin = contenu.constEnd();
    const char* debut = contenu.constBegin();
    for (const char* p = debut; p != fin; ++p) {
        if (*p != '\r' && *p != '\n')
            continue;
        f(QByteArrayView(debut, p));
        if (*p == '\r' && p + 1 != fin && p[1] == '\n')
            ++p;
        debut = p + 1;
    }
    if (debut != fin)
        f(QByteArrayView(debut, fin));
}

struct Octets {
    QByteArray contenu;
    mode_t mode = 0;
};

// The whole file, for `action`; throws ErreurFichier.
Octets lireOctets(const QString& dossier, const QString& nom, Action action)
{
    if (!nomValide(dossier, nom))
        echouerErrno(action, nom, ENOENT);
    // O_NONBLOCK keeps a named pipe from blocking the open; fstat then turns it away.
    const int fd =
        ::open(cheminNatifFiche(dossier, nom).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        echouerErrno(action, nom, errno);
    Descripteur fichier(fd);
    struct stat etat {};
    if (::fstat(fd, &etat) != 0)
        echouerErrno(action, nom, errno);
    if (S_ISDIR(etat.st_mode))
        echouerErrno(action, nom, EISDIR);
    if (!S_ISREG(etat.st_mode))
        echouer(action, nom, QStringLiteral("ce n'est pas un fichier ordinaire"));

    if (etat.st_size > kTailleMax)
        echouer(action, nom, kTropGros);

    Octets lu;
    lu.mode = etat.st_mode;
    QByteArray& contenu = lu.contenu;
    contenu.reserve(static_cast<qsizetype>(etat.st_size));
    char tampon[16384];
    for (;;) {
        if (contenu.size() > kTailleMax) // grown since fstat
            echouer(action, nom, kTropGros);
        const ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            echouerErrno(action, nom, errno);
        }
        if (n == 0)
            break;
        contenu.append(tampon, n);
    }
    return lu;
}

QByteArray ligneFichier(const QString& ligne)
{
    return ligne.toUtf8() + "\r\n";
}

} // namespace

QStringList decouperLignes(const QByteArray& contenu)
{
    // Split before decoding, so that a broken UTF-8 sequence can never swallow a line end, and
    // decode each line alike: a U+FEFF at the start of a line is text, not a mark to drop.
    const bool utf8 = contenu.isValidUtf8();
    QStringDecoder decodeur(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
    QStringList lignes;
    // Room for every line of a file written here (CR LF) at once, rather than growing.
    lignes.reserve(contenu.count('\n') + 1);
    parcourirLignes(contenu, [&](QByteArrayView octets) {
        lignes.append(utf8 ? QString(decodeur(octets)) : depuisWindows1252(octets));
    });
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
    const bool utf8 = contenu.isValidUtf8();
    QStringDecoder decodeur(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
    Fiche fiche;
    fiche.octets = contenu;
    QString texteNiveau;
    fiche.historique.reserve(contenu.count('\n') + 1);
    int numero = 0;
    parcourirLignes(contenu, [&](QByteArrayView octets) {
        ++numero;
        if (numero == 1)
            return;
        QString ligne = utf8 ? QString(decodeur(octets)) : depuisWindows1252(octets);
        if (numero == 2) {
            texteNiveau = std::move(ligne);
            return;
        }
        if (utf8) {
            fiche.historiqueBrut += octets;
            fiche.historiqueBrut += "\r\n";
        } else {
            fiche.historiqueBrut += ligneFichier(ligne);
        }
        fiche.historique.append(std::move(ligne));
    });
    bool ok = false;
    fiche.niveau = texteNiveau.toInt(&ok, 10);
    if (!ok)
        throw ErreurConversion(
            QStringLiteral("Le niveau inscrit dans le fichier de %1 n'est pas un nombre entier : "
                           "« %2 ».")
                .arg(citation(nom), citation(texteNiveau, kCitationNiveau)));
    return fiche;
}

QString texteAffiche(const QStringList& historique)
{
    QString texte = historique.join(QLatin1Char('\n'));
    for (QChar& c : texte) {
        switch (c.unicode()) {
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
        case 0xFDD0: // what a text document takes for the start and end of a frame
        case 0xFDD1:
            c = QLatin1Char('\n');
            break;
        case QChar::Nbsp:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return texte;
}

Fiche lireFiche(const QString& dossier, const QString& nom)
{
    return analyserFiche(nom, lireOctets(dossier, nom, Action::Lire).contenu);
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

Enregistrement enregistrerPartie(const QString& dossier, const QString& nom, const Fiche& chargee,
                                 int niveau, bool promotion, const QStringList* saisi,
                                 const QString& ligne, const QDateTime& quand)
{
    struct stat lien {};
    if (nomValide(dossier, nom) &&
        ::lstat(cheminNatifFiche(dossier, nom).constData(), &lien) != 0 && errno == ENOENT)
        throw ErreurFichier(
            QStringLiteral("Le fichier de %1 n'est plus dans le dossier des fiches (effacé ou "
                           "renommé) : il n'est pas recréé, la partie n'est pas enregistrée et "
                           "tes points restent en attente.")
                .arg(citation(nom)));
    const Octets actuel = lireOctets(dossier, nom, Action::Enregistrer);
    // A teacher may freeze a record by taking away its write permission; a rename would still
    // replace it, so the permission is looked at here.
    if ((actuel.mode & 0222) == 0 ||
        (::access(cheminNatifFiche(dossier, nom).constData(), W_OK) != 0 && errno == EACCES))
        echouer(Action::Enregistrer, nom,
                QStringLiteral("permission refusée (le fichier est en lecture seule)"));

    Enregistrement fait{Fiche{}, actuel.contenu != chargee.octets};
    Fiche& nouvelle = fait.fiche;
    if (fait.relue) {
        const Fiche disque = analyserFiche(nom, actuel.contenu);
        nouvelle.niveau = promotion ? std::max(disque.niveau, niveau) : disque.niveau;
        nouvelle.historique = disque.historique;
        nouvelle.historiqueBrut = disque.historiqueBrut;
    } else if (saisi) {
        nouvelle.niveau = niveau;
        nouvelle.historique = *saisi;
        for (const QString& l : *saisi)
            nouvelle.historiqueBrut += ligneFichier(l);
    } else {
        nouvelle.niveau = niveau;
        nouvelle.historique = chargee.historique;
        nouvelle.historiqueBrut = chargee.historiqueBrut;
    }
    nouvelle.historique.append(ligne);
    nouvelle.historiqueBrut += ligneFichier(ligne);

    QByteArray& octets = nouvelle.octets;
    const QByteArray texteNiveau = QByteArray::number(nouvelle.niveau);
    octets.reserve(5 + texteNiveau.size() + 2 + nouvelle.historiqueBrut.size());
    octets += ligneFichier(kMarqueur);
    octets += texteNiveau;
    octets += "\r\n";
    octets += nouvelle.historiqueBrut;
    if (octets.size() > kTailleMax)
        echouer(Action::Enregistrer, nom,
                QStringLiteral("l'historique dépasse 10 Mo ; raccourcis-le puis réessaie"));

    sauvegarder(dossier, nom, actuel.contenu, quand);
    if (const int code = remplacerFichier(cheminNatifFiche(dossier, nom), octets))
        echouerErrno(Action::Enregistrer, nom, code);
    return fait;
}

void creerFiche(const QString& dossier, const QString& nom, const QString& niveauTexte)
{
    if (!nomValide(dossier, nom))
        echouer(Action::Creer, nom, QStringLiteral("ce nom ne peut pas servir de nom de fichier"));
    const QByteArray chemin = cheminNatifFiche(dossier, nom);
    const QByteArray octets = contenuFiche(kMarqueur, niveauTexte, {kEntete});

    if (const int code = creerFichierExclusif(chemin, octets)) {
        // Where the data folder itself refuses, the teacher needs to know which folder.
        if (code == EACCES || code == EPERM || code == EROFS)
            echouer(Action::Creer, nom,
                    QStringLiteral("%1 dans le dossier des fiches « %2 »")
                        .arg(raisonSysteme(code),
                             QDir::cleanPath(QFileInfo(dossier).absoluteFilePath())));
        echouerErrno(Action::Creer, nom, code);
    }
}
