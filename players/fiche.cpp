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
#include <exception>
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
// Times a recording starts again from a file that changed under it before giving up.
constexpr int kEssaisEnregistrement = 5;
// Not an errno: what the check before the rename says when the file changed.
constexpr int kFicheChangee = -1;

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
template <typename F> void parcourirLignes(QByteArrayView contenu, F&& f)
{
    const char* const fin = contenu.data() + contenu.size();
    const char* debut = contenu.data();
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

// Every line of `octets` (holding `fins` LF) ends with CR LF, the last one too: each LF
// follows a CR, and there are as many of each.
bool finsCrLf(QByteArrayView octets, qsizetype fins)
{
    if (octets.isEmpty())
        return true;
    if (!octets.endsWith("\r\n") || octets.count('\r') != fins)
        return false;
    char avant = '\0';
    for (const char c : octets) {
        if (c == '\n' && avant != '\r')
            return false;
        avant = c;
    }
    return true;
}

struct Octets {
    QByteArray contenu;
    mode_t mode = 0;
    Identite identite; // the file as it was read
};

// The record's folder, opened once, and the record's name in it: the name is then opened
// relative to the folder, so that only its last part can be something else than expected.
struct Place {
    Descripteur dossier;
    QByteArray nom;
};

Place ouvrirPlace(const QByteArray& chemin)
{
    const qsizetype barre = chemin.lastIndexOf('/');
    const QByteArray dossier = barre < 0 ? QByteArrayLiteral(".") : chemin.left(barre + 1);
    Place place{{}, chemin.mid(barre + 1)};
    if (const int code = ouvrirRacine(dossier, place.dossier))
        errno = code;
    return place;
}

[[noreturn]] void ficheDisparue(const QString& nom)
{
    throw ErreurFichier(
        QStringLiteral("Le fichier de %1 n'est plus dans le dossier des fiches (effacé ou "
                       "renommé) : il n'est pas recréé, la partie n'est pas enregistrée et "
                       "tes points restent en attente.")
            .arg(citation(nom)));
}

// The whole file, for `action`; throws ErreurFichier, ficheDisparue's when `disparue` and
// nothing is at its name. Another account may have put a link, a named pipe or a device at the
// record's name: none is followed, opened for long or read.
Octets lireOctets(const QString& dossier, const QString& nom, Action action, bool disparue = false)
{
    if (!nomValide(dossier, nom))
        echouerErrno(action, nom, ENOENT);
    const Place place = ouvrirPlace(cheminNatifFiche(dossier, nom));
    if (!place.dossier.valide()) {
        const int code = errno;
        if (disparue && code == ENOENT)
            ficheDisparue(nom);
        echouerErrno(action, nom, code);
    }
    Octets lu;
    struct stat etat {};
    switch (const int code =
                lireDessous(place.dossier.fd(), place.nom, kTailleMax, lu.contenu, &etat)) {
    case 0:
        break;
    case ENOENT:
        if (disparue)
            ficheDisparue(nom);
        echouerErrno(action, nom, code);
    case ELOOP:
        echouer(action, nom,
                QStringLiteral("c'est un lien symbolique, que le jeu ne suit pas ; la fiche "
                               "doit être un fichier ordinaire"));
    case kPasOrdinaire:
        echouer(action, nom, QStringLiteral("ce n'est pas un fichier ordinaire"));
    case kTropGrand:
        echouer(action, nom, kTropGros);
    default:
        echouerErrno(action, nom, code);
    }
    lu.mode = etat.st_mode;
    lu.identite = identiteDe(etat);
    return lu;
}

// Whether the record is still the very file read as `lu`, by one look at its name: reading it
// whole again costs an open, a look, a read and a close, and on a school's server each is a
// round trip. A file rewritten by rename is another inode, one written in place another change
// time; when the look cannot tell, it is read again and its bytes decide.
bool inchangee(const QString& dossier, const QString& nom, const Octets& lu)
{
    const Place place = ouvrirPlace(cheminNatifFiche(dossier, nom));
    if (place.dossier.valide() && memeIdentite(place.dossier.fd(), place.nom, lu.identite))
        return true;
    return lireOctets(dossier, nom, Action::Enregistrer).contenu == lu.contenu;
}

// Whether this account may write the record: a teacher freezes one by taking away its write
// permission, which a rename would not see. The name itself is looked at, never what a link
// planted there since the reading points to.
bool inscriptible(const QString& dossier, const QString& nom, mode_t mode)
{
    if ((mode & 0222) == 0)
        return false;
    const Place place = ouvrirPlace(cheminNatifFiche(dossier, nom));
    if (!place.dossier.valide())
        return true; // the rename will say what is wrong
    return ::faccessat(place.dossier.fd(), place.nom.constData(), W_OK, AT_SYMLINK_NOFOLLOW) == 0 ||
           errno != EACCES;
}

// The marker, the level and the history as they go on disk: the one place a record's bytes are
// put together, for a new record and for every recorded game.
QByteArray octetsFiche(QByteArrayView texteNiveau, const QByteArray& historiqueBrut)
{
    QByteArray octets;
    octets.reserve(5 + texteNiveau.size() + 2 + historiqueBrut.size());
    octets += ligneFichier(kMarqueur);
    octets += texteNiveau;
    octets += "\r\n";
    octets += historiqueBrut;
    return octets;
}

// Each line decides alone: one stray byte of another encoding (a note typed on an older
// machine) must not turn the file's other lines into mojibake, written back so at the next game.
class Decodeur {
public:
    // The text of a line, and whether its bytes were UTF-8.
    QString operator()(QByteArrayView octets, bool& utf8)
    {
        utf8 = octets.isValidUtf8();
        return utf8 ? QString(m_utf8(octets)) : depuisWindows1252(octets);
    }

private:
    // A U+FEFF at the start of a line is text, not a mark to drop.
    QStringDecoder m_utf8{QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                      QStringConverter::Flag::ConvertInitialBom};
};

} // namespace

QByteArray ligneFichier(const QString& ligne)
{
    return ligne.toUtf8() + "\r\n";
}

QStringList decouperLignes(const QByteArray& contenu)
{
    // Split before decoding, so that a broken UTF-8 sequence can never swallow a line end.
    Decodeur decoder;
    QStringList lignes;
    // Room for every line of a file written here (CR LF) at once, rather than growing.
    lignes.reserve(contenu.count('\n') + 1);
    bool utf8 = true;
    parcourirLignes(contenu, [&](QByteArrayView octets) { lignes.append(decoder(octets, utf8)); });
    return lignes;
}

Fiche analyserFiche(const QString& nom, const QByteArray& contenu)
{
    Fiche fiche;
    fiche.octets = contenu;
    // The marker and the level line; the history starts after them.
    qsizetype debut = 0;
    QByteArrayView octetsNiveau;
    for (int numero = 1; numero <= 2 && debut < contenu.size(); ++numero) {
        qsizetype fin = debut;
        while (fin < contenu.size() && contenu[fin] != '\r' && contenu[fin] != '\n')
            ++fin;
        if (numero == 2)
            octetsNiveau = QByteArrayView(contenu).sliced(debut, fin - debut);
        if (fin < contenu.size())
            fin += contenu[fin] == '\r' && fin + 1 < contenu.size() && contenu[fin + 1] == '\n' ? 2
                                                                                                : 1;
        debut = fin;
    }
    const QByteArrayView reste = QByteArrayView(contenu).sliced(debut);
    // A file written here: the history goes back as it is, in one copy.
    const qsizetype fins = reste.count('\n');
    if (finsCrLf(reste, fins) && reste.isValidUtf8()) {
        fiche.historiqueBrut = reste.toByteArray();
    } else {
        Decodeur decoder;
        fiche.historiqueBrut.reserve(reste.size() + fins + 2);
        parcourirLignes(reste, [&](QByteArrayView octets) {
            if (octets.isValidUtf8()) {
                fiche.historiqueBrut += octets;
                fiche.historiqueBrut += "\r\n";
            } else {
                fiche.historiqueBrut += ligneFichier(depuisWindows1252(octets));
            }
        });
    }
    bool utf8 = true;
    const QString texteNiveau = Decodeur()(octetsNiveau, utf8);
    bool ok = false;
    fiche.niveau = texteNiveau.toInt(&ok, 10);
    if (!ok)
        throw ErreurConversion(
            QStringLiteral("Le niveau inscrit dans le fichier de %1 n'est pas un nombre entier : "
                           "« %2 ».")
                .arg(citation(nom), citation(texteNiveau, kCitationNiveau)));
    return fiche;
}

QStringList Fiche::historique() const
{
    return decouperLignes(historiqueBrut);
}

Apercu apercuHistorique(const Fiche& fiche, qsizetype maxLignes, qsizetype maxColonnes)
{
    const QByteArrayView brut(fiche.historiqueBrut);
    // Each line ends with CR LF: the latest ones are found from the end, and only they are read.
    QList<QByteArrayView> dernieres;
    qsizetype fin = brut.size();
    while (fin >= 2 && dernieres.size() < maxLignes) {
        const qsizetype debut = brut.first(fin - 2).lastIndexOf('\n') + 1;
        dernieres.prepend(brut.sliced(debut, fin - 2 - debut));
        fin = debut;
    }
    Apercu apercu;
    apercu.cachees = fin > 0 ? brut.first(fin).count('\n') : 0;
    apercu.lignes.reserve(dernieres.size());
    Decodeur decoder;
    bool utf8 = true;
    for (QByteArrayView ligne : std::as_const(dernieres)) {
        // A character takes at most 3 bytes for one UTF-16 unit: no more is decoded. The cut
        // goes back to the start of a character.
        qsizetype garde = std::min(ligne.size(), 3 * maxColonnes + 3);
        while (garde < ligne.size() && garde > 0 && (ligne[garde] & 0xC0) == 0x80)
            --garde;
        QString texte = decoder(ligne.first(garde), utf8);
        bool coupee = garde < ligne.size();
        if (texte.size() > maxColonnes) {
            qsizetype n = maxColonnes;
            if (texte.at(n).isLowSurrogate())
                --n;
            texte.truncate(n);
            coupee = true;
        }
        if (coupee)
            apercu.coupees.append(apercu.lignes.size());
        apercu.lignes.append(std::move(texte));
    }
    return apercu;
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

Enregistrement enregistrerPartie(const QString& dossier, const QString& donnees, const QString& nom,
                                 const Fiche& chargee, int niveau, bool promotion,
                                 const QStringList* saisi, const QString& ligne,
                                 const QDateTime& quand,
                                 const std::function<void()>& avantComparaison)
{
    return enregistrerParties(dossier, donnees, nom, chargee, niveau, promotion, saisi, {ligne},
                              quand, avantComparaison);
}

Enregistrement enregistrerParties(const QString& dossier, const QString& donnees,
                                  const QString& nom, const Fiche& chargee, int niveau,
                                  bool promotion, const QStringList* saisi,
                                  const QStringList& lignes, const QDateTime& quand,
                                  const std::function<void()>& avantComparaison)
{
    // The file on disk has the last word: a line a teacher adds while the new version is being
    // written must not be lost under it, so the merge starts again from what is there.
    for (int essai = 0; essai < kEssaisEnregistrement; ++essai) {
        // A record gone since it was loaded is not made again: said by the first reading.
        const Octets actuel = lireOctets(dossier, nom, Action::Enregistrer, essai == 0);
        if (!inscriptible(dossier, nom, actuel.mode))
            echouer(Action::Enregistrer, nom,
                    QStringLiteral("permission refusée (le fichier est en lecture seule)"));

        Enregistrement fait{Fiche{}, actuel.contenu != chargee.octets};
        Fiche& nouvelle = fait.fiche;
        if (fait.relue) {
            const Fiche disque = analyserFiche(nom, actuel.contenu);
            nouvelle.niveau = promotion ? std::max(disque.niveau, niveau) : disque.niveau;
            nouvelle.historiqueBrut = disque.historiqueBrut;
        } else if (saisi) {
            nouvelle.niveau = niveau;
            for (const QString& l : *saisi)
                nouvelle.historiqueBrut += ligneFichier(l);
        } else {
            nouvelle.niveau = niveau;
            nouvelle.historiqueBrut = chargee.historiqueBrut;
        }
        for (const QString& ligne : lignes)
            nouvelle.historiqueBrut += ligneFichier(ligne);
        nouvelle.octets = octetsFiche(QByteArray::number(nouvelle.niveau), nouvelle.historiqueBrut);
        // Never write a record that could not be loaded again.
        if (nouvelle.octets.size() > kTailleMax)
            echouer(Action::Enregistrer, nom,
                    QStringLiteral("l'historique dépasse 10 Mo ; raccourcis-le puis réessaie"));

        sauvegarder(dossier, donnees, nom, actuel.contenu, quand);
        std::exception_ptr relecture;
        const int code = remplacerFichier(
            cheminNatifFiche(dossier, nom), donnees, nouvelle.octets, [&]() -> int {
                if (avantComparaison)
                    avantComparaison();
                try {
                    return inchangee(dossier, nom, actuel) ? 0 : kFicheChangee;
                } catch (...) {
                    relecture = std::current_exception();
                    return kFicheChangee;
                }
            });
        if (relecture)
            std::rethrow_exception(relecture);
        if (code == 0)
            return fait;
        if (code != kFicheChangee) {
            // A file server may make the rename and lose its answer: the new version in place
            // means the game is recorded, and keeping it aside as well would add it twice.
            try {
                if (lireOctets(dossier, nom, Action::Enregistrer).contenu == nouvelle.octets)
                    return fait;
            } catch (const Erreur&) {
            }
            echouerErrno(Action::Enregistrer, nom, code);
        }
    }
    echouer(Action::Enregistrer, nom,
            QStringLiteral("un autre programme le modifie sans arrêt ; la partie n'est pas "
                           "enregistrée et tes points restent en attente"));
}

void creerFiche(const QString& dossier, const QString& donnees, const QString& nom,
                const QString& niveauTexte)
{
    if (!nomValide(dossier, nom))
        echouer(Action::Creer, nom, QStringLiteral("ce nom ne peut pas servir de nom de fichier"));
    const QByteArray octets = octetsFiche(niveauTexte.toUtf8(), ligneFichier(kEntete));
    if (const int code = creerFichierExclusif(cheminNatifFiche(dossier, nom), donnees, octets)) {
        // Where the data folder itself refuses, the teacher needs to know which folder.
        if (code == EACCES || code == EPERM || code == EROFS)
            echouer(Action::Creer, nom,
                    QStringLiteral("%1 dans le dossier des fiches « %2 »")
                        .arg(raisonSysteme(code),
                             QDir::cleanPath(QFileInfo(dossier).absoluteFilePath())));
        echouerErrno(Action::Creer, nom, code);
    }
}
