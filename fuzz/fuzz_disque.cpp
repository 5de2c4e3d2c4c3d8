// The file road, through a real data folder in RAM: reading a record from its file, registering,
// rewriting through the durable writer, recording a game (backups, a teacher's edit meanwhile),
// the seat locks and the roster. Slower than the targets that work in memory, so it runs apart.
//
// The first byte's two low bits choose the road:
//   0: the rest is the content of Ana's record file, its permission bits from the first byte;
//   2: a game recorded into Ana's record: the second byte gives the level, promotion, typed
//      history and a read-only file; the rest is the file as loaded, then, after the first
//      "\n=\n" if any, the file as a teacher left it meanwhile;
//   1, 3: the rest is a player's name, in UTF-8 (1) or in raw UTF-16 with lone surrogates and
//      NULs (3), as a pasted text can hold them.

#include "commun.h"
#include "game/erreurs.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"
#include "players/liste.h"
#include "players/sauvegarde.h"
#include "players/verrou.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<QTemporaryDir> g_racine;
QString g_dossier; // the data folder, inside g_racine, ending with "/"
QString g_donnees; // this account's own data folder, inside g_racine beside it
QByteArray g_dossierNatif;
QByteArray g_parentNatif;

const QString kNom = QStringLiteral("Ana");
const QString kLigne = QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 point(s).");
const QDateTime kQuand(QDate(2009, 3, 5), QTime(10, 0));

// Entries of a folder, "." and ".." and the hidden folders of the game left out; none if it is
// missing.
QList<QByteArray> entrees(const QByteArray& dossier)
{
    QList<QByteArray> noms;
    DIR* flux = ::opendir(dossier.constData());
    if (flux == nullptr && errno == ENOENT)
        return noms;
    exiger(flux != nullptr, "listage");
    while (const dirent* e = ::readdir(flux)) {
        const QByteArray nom(e->d_name);
        if (nom != "." && nom != ".." && nom != kDossierEcriture && nom != kDossierSauvegardes &&
            nom != kDossierVerrous)
            noms.append(nom);
    }
    ::closedir(flux);
    std::sort(noms.begin(), noms.end());
    return noms;
}

QByteArray lireOctets(const QByteArray& chemin)
{
    QFile f(QFile::decodeName(chemin));
    exiger(f.open(QIODevice::ReadOnly), "relecture du fichier");
    return f.readAll();
}

template <typename F> bool echoue(F&& f)
{
    try {
        f();
    } catch (const ErreurFichier& e) {
        exiger(messageLisible(e.message()), "message d'erreur lisible");
        return true;
    }
    return false;
}

bool composanteSure(const QByteArray& c)
{
    return !c.isEmpty() && c != "." && c != ".." && !c.contains('/') && !c.contains('\0');
}

void ecrireFichier(const QByteArray& chemin, const QByteArray& contenu, mode_t mode)
{
    const int fd = ::open(chemin.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    exiger(fd >= 0, "écriture du fichier");
    Descripteur fichier(fd);
    exiger(::write(fd, contenu.constData(), contenu.size()) == contenu.size(),
           "écriture du fichier");
    exiger(::fchmod(fd, mode) == 0, "droits du fichier");
}

// Ana's record holds `contenu`: its file reads as the same bytes do in memory, cannot be
// registered over, and rewriting it keeps its history, its level and its read and write bits.
void routeFiche(const QByteArray& contenu, mode_t mode)
{
    const QByteArray chemin = cheminNatifFiche(g_dossier, kNom);
    ecrireFichier(chemin, contenu, mode);

    std::optional<Fiche> enMemoire;
    QString erreur;
    try {
        enMemoire = analyserFiche(kNom, contenu);
    } catch (const ErreurConversion& e) {
        erreur = e.message();
    }
    std::optional<Fiche> lue;
    try {
        lue = lireFiche(g_dossier, kNom);
    } catch (const ErreurConversion& e) {
        exiger(!enMemoire && e.message() == erreur, "même erreur par le fichier");
    }
    exiger(lue.has_value() == enMemoire.has_value(), "le fichier se lit comme la mémoire");
    if (lue)
        exiger(lue->niveau == enMemoire->niveau && lue->historique() == enMemoire->historique(),
               "le fichier se lit comme la mémoire");

    exiger(echoue([&] { creerFiche(g_dossier, g_donnees, kNom, QStringLiteral("1")); }),
           "une fiche existante ne se réinscrit pas");
    exiger(lireOctets(chemin) == contenu, "un refus d'inscription laisse la fiche intacte");

    if (lue) {
        enregistrerPartie(g_dossier, g_donnees, kNom, *lue, lue->niveau, false, nullptr, kLigne,
                          kQuand);
        const Fiche relue = lireFiche(g_dossier, kNom);
        exiger(relue.niveau == lue->niveau, "le niveau réécrit se relit");
        const qsizetype n = lue->historique().size();
        exiger(relue.historique().size() == n + 1, "une ligne de plus dans l'historique");
        exiger(relue.historique().first(n) == lue->historique(), "l'historique réécrit se relit");
        exiger(relue.historique().last() == kLigne, "la nouvelle ligne se relit");
        // Its read and write bits, others' write only where the folder gives it to a new file.
        struct stat etat {};
        struct stat dossier {};
        exiger(::stat(QFile::encodeName(g_dossier).constData(), &dossier) == 0,
               "le dossier se lit");
        const mode_t attendu = mode & 0666 & ~(S_IWOTH & ~modeHerite(dossier.st_mode, false));
        exiger(::stat(chemin.constData(), &etat) == 0 && (etat.st_mode & 07777) == attendu,
               "la réécriture garde les droits de lecture et d'écriture du fichier");
        const QStringList sauves = sauvegardes(g_dossier, kNom);
        exiger(sauves.size() == 1 &&
                   lireOctets(QFile::encodeName(dossierSauvegardes(g_dossier, kNom) +
                                                sauves.first())) == contenu,
               "la version remplacée est sauvegardée");
        exiger(QDir(dossierSauvegardes(g_dossier, kNom)).removeRecursively(), "nettoyage");
    }
    const Liste liste = listerDossier(g_dossier);
    exiger(liste.joueurs == QStringList{kNom}, "la liste montre la seule fiche");
    exiger(::unlink(chemin.constData()) == 0, "nettoyage");
}

// A game recorded into Ana's record, loaded as `charge` and found on disk as `actuel`. The file
// wins when it changed; the version replaced is the newest backup; the history not typed goes
// back byte for byte; a file that does not read, or is read-only, records nothing and stays.
void routePartie(const QByteArray& charge, const QByteArray& actuel, uint8_t choix)
{
    const QByteArray chemin = cheminNatifFiche(g_dossier, kNom);
    ecrireFichier(chemin, charge, 0600);
    std::optional<Fiche> chargee;
    try {
        chargee = lireFiche(g_dossier, kNom);
    } catch (const ErreurConversion&) {
    }
    exiger(::unlink(chemin.constData()) == 0, "nettoyage");
    if (!chargee)
        return; // a record that does not load is never played
    const bool lectureSeule = choix & 0x40;
    ecrireFichier(chemin, actuel, lectureSeule ? 0400 : 0600);

    const int niveau = 1 + (choix & 7);
    const bool promotion = choix & 8;
    const bool tape = choix & 0x10;
    QStringList saisi = chargee->historique();
    if (choix & 0x20)
        saisi.prepend(QStringLiteral("Une ligne tapée\u00A0dans la boîte"));
    else if (!saisi.isEmpty())
        saisi.removeLast();
    const QDateTime quand(QDate(2009, 3, 5), QTime(10, 35));

    std::optional<Fiche> disque;
    try {
        disque = analyserFiche(kNom, actuel);
    } catch (const ErreurConversion&) {
    }
    const bool relue = actuel != charge;
    std::optional<Enregistrement> fait;
    try {
        fait = enregistrerPartie(g_dossier, g_donnees, kNom, *chargee, niveau, promotion,
                                 tape ? &saisi : nullptr, kLigne, quand);
    } catch (const Erreur& e) {
        exiger(messageLisible(e.message()), "message d'erreur lisible");
    }
    exiger(fait.has_value() == (disque.has_value() && !lectureSeule),
           "seul un fichier lisible et modifiable enregistre la partie");
    const QStringList sauves = sauvegardes(g_dossier, kNom);
    if (!fait) {
        exiger(lireOctets(chemin) == actuel, "un échec laisse la fiche intacte");
        exiger(sauves.isEmpty(), "un échec ne fait pas de sauvegarde");
    } else {
        exiger(fait->relue == relue, "le changement sur le disque est vu");
        const QByteArray ecrit = lireOctets(chemin);
        exiger(fait->fiche.octets == ecrit, "la fiche rendue est celle écrite");
        const Fiche relu = lireFiche(g_dossier, kNom);
        const int niveauAttendu =
            !relue ? niveau : (promotion ? std::max(disque->niveau, niveau) : disque->niveau);
        exiger(relu.niveau == niveauAttendu && fait->fiche.niveau == niveauAttendu,
               "le niveau enregistré");
        const QStringList avant = relue  ? disque->historique()
                                  : tape ? saisi
                                         : chargee->historique();
        exiger(relu.historique() == avant + QStringList{kLigne}, "l'historique enregistré");
        if (!relue && !tape)
            exiger(ecrit.endsWith(chargee->historiqueBrut + kLigne.toUtf8() + "\r\n"),
                   "l'historique repart octet pour octet");
        exiger(sauves.size() == 1 &&
                   lireOctets(QFile::encodeName(dossierSauvegardes(g_dossier, kNom) +
                                                sauves.first())) == actuel,
               "la version remplacée est sauvegardée");
    }
    exiger(::unlink(chemin.constData()) == 0, "nettoyage");
    exiger(QDir(dossierSauvegardes(g_dossier, kNom)).removeRecursively(), "nettoyage");
}

// A seat holds a valid name alone until it lets go, and leaves nothing behind.
void routeVerrou(const QString& nom)
{
    Verrou premier;
    premier.prendre(g_dossier, nom);
    exiger(premier.tient(nom), "le verrou est pris");
    Verrou second;
    bool occupe = false;
    try {
        second.prendre(g_dossier, nom);
    } catch (const ErreurOccupe& e) {
        occupe = messageLisible(e.message());
    }
    exiger(occupe && !second.tient(nom), "un seul poste tient un élève");
    premier.liberer();
    exiger(!QFile::exists(Verrou::chemin(g_dossier, nom)), "le verrou libéré disparaît");
    second.prendre(g_dossier, nom);
    exiger(second.tient(nom), "le verrou libéré se reprend");
}

// A valid name resolves to one entry inside the data folder and nothing ever lands elsewhere;
// validity, the existence test, reading, registering, rewriting and the roster agree.
void routeNom(const QString& nom)
{
    const QList<QByteArray> avant = entrees(g_dossierNatif);
    const QList<QByteArray> voisinsAvant = entrees(g_parentNatif);

    const bool valide = nomValide(g_dossier, nom);
    const QByteArray chemin = cheminNatifFiche(g_dossier, nom);
    exiger(!ficheExiste(g_dossier, nom), "rien n'existe avant l'inscription");
    exiger(echoue([&] { lireFiche(g_dossier, nom); }), "lire une fiche absente échoue");

    if (!valide) {
        exiger(echoue([&] { creerFiche(g_dossier, g_donnees, nom, QStringLiteral("1")); }),
               "un nom invalide ne s'inscrit pas");
        exiger(echoue([&] {
                   enregistrerPartie(g_dossier, g_donnees, nom, Fiche{}, 2, false, nullptr, kLigne,
                                     kQuand);
               }),
               "un nom invalide ne s'enregistre pas");
        exiger(!ficheExiste(g_dossier, nom), "un nom invalide n'a pas de fiche");
    } else if (nomReserve(nom)) {
        // The game's own folders: registration refuses them before any file is made.
        exiger(!inscriptionPossible(g_dossier, nom), "un dossier du jeu ne s'inscrit pas");
    } else {
        exiger(chemin.startsWith(g_dossierNatif), "le chemin part du dossier de données");
        const QByteArray composante = chemin.sliced(g_dossierNatif.size());
        exiger(composanteSure(composante), "une seule composante, dans le dossier");

        if (echoue([&] { creerFiche(g_dossier, g_donnees, nom, QStringLiteral("1")); })) {
            // Only a name already taken by an entry of the folder can be refused here.
            exiger(composante == "a", "inscription refusée à tort");
            exiger(!ficheExiste(g_dossier, nom), "un refus ne laisse pas de fiche");
        } else {
            exiger(ficheExiste(g_dossier, nom), "la fiche inscrite existe");
            exiger(lireFiche(g_dossier, nom).niveau == 1, "la fiche inscrite se lit");
            exiger(echoue([&] { creerFiche(g_dossier, g_donnees, nom, QStringLiteral("3")); }),
                   "un nom inscrit ne se réinscrit pas");
            const Fiche inscrite = lireFiche(g_dossier, nom);
            enregistrerPartie(g_dossier, g_donnees, nom, inscrite, 2, false, nullptr, kLigne,
                              kQuand);
            const Fiche relue = lireFiche(g_dossier, nom);
            exiger(relue.niveau == 2, "la fiche réécrite se relit");
            exiger(relue.historique() == inscrite.historique() + QStringList{kLigne},
                   "l'historique réécrit se relit");
            const QList<QByteArray> apres = entrees(g_dossierNatif);
            exiger(apres.size() == avant.size() + 1 && apres.contains(composante),
                   "la fiche est une entrée du dossier de données");
            const Liste liste = listerDossier(g_dossier);
            exiger(liste.joueurs.size() == 1, "la liste montre le joueur");
            exiger(QFile::encodeName(liste.joueurs.first()) == composante,
                   "la liste nomme le fichier écrit");
            exiger(ficheExiste(g_dossier, liste.joueurs.first()),
                   "le nom de la liste ouvre la fiche");
            routeVerrou(nom);
            exiger(::unlink(chemin.constData()) == 0, "nettoyage");
            QDir(dossierSauvegardes(g_dossier, nom)).removeRecursively();
        }
    }
    exiger(entrees(g_dossierNatif) == avant, "rien de plus dans le dossier de données");
    exiger(entrees(g_parentNatif) == voisinsAvant, "rien hors du dossier de données");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The seat locks keep their hold alive with a timer, which wants an application.
    static int argc = 1;
    static char nomProgramme[] = "fuzz_disque";
    static char* argv[] = {nomProgramme, nullptr};
    static QCoreApplication application(argc, argv);
    g_racine = dossierDeTravail();
    // A folder "a" next to the data folder and one inside it let a name that wrongly climbs
    // or descends succeed, and so be seen.
    exiger(QDir(g_racine->path()).mkpath(QStringLiteral("Eleve/KAVRO/a")), "dossier de données");
    exiger(QDir(g_racine->path()).mkpath(QStringLiteral("Eleve/a")), "dossier voisin");
    g_dossier = g_racine->path() + QStringLiteral("/Eleve/KAVRO/");
    g_donnees = g_racine->path() + QStringLiteral("/donnees");
    g_dossierNatif = QFile::encodeName(g_dossier);
    g_parentNatif = QFile::encodeName(g_racine->path() + QStringLiteral("/Eleve"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille == 0)
        return 0;
    const QByteArray reste = octets(donnees + 1, taille - 1);
    if (donnees[0] % 4 == 0) {
        // Owner may always read and write: a pupil's record the game can open.
        routeFiche(reste, 0600 | ((donnees[0] >> 2) & 077));
    } else if (donnees[0] % 4 == 2) {
        if (reste.isEmpty())
            return 0;
        const QByteArray fichiers = reste.sliced(1);
        const qsizetype coupure = fichiers.indexOf("\n=\n");
        if (coupure < 0)
            routePartie(fichiers, fichiers, static_cast<uint8_t>(reste[0]));
        else
            routePartie(fichiers.first(coupure), fichiers.sliced(coupure + 3),
                        static_cast<uint8_t>(reste[0]));
    } else if (donnees[0] & 2) {
        routeNom(QString(reinterpret_cast<const QChar*>(reste.constData()), reste.size() / 2));
    } else {
        routeNom(QString::fromUtf8(reste));
    }
    exiger(entrees(g_dossierNatif + '/' + kDossierEcriture).isEmpty() &&
               entrees(g_dossierNatif + '/' + kDossierVerrous).isEmpty(),
           "pas de fichier provisoire ni de verrou laissé");
    return 0;
}
