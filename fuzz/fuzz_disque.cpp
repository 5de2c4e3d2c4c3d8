// The file road, through a real data folder in RAM: reading a record from its file, registering,
// rewriting through the durable writer, and the roster. Slower than the targets that work in
// memory, so it runs apart.
//
// First byte even: the rest is the content of Ana's record file, whose permission bits come from
// the first byte. Odd: the rest is a player's name, in UTF-8 when the first byte's second bit is
// clear, else in raw UTF-16 with lone surrogates and NULs, as a pasted text can hold them.

#include "commun.h"
#include "game/erreurs.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"
#include "players/liste.h"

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
QByteArray g_dossierNatif;
QByteArray g_parentNatif;

const QString kNom = QStringLiteral("Ana");
const QString kLigne = QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 point(s).");

// Entries of a folder, "." and ".." and the writing folder left out; none if it is missing.
QList<QByteArray> entrees(const QByteArray& dossier)
{
    QList<QByteArray> noms;
    DIR* flux = ::opendir(dossier.constData());
    if (flux == nullptr && errno == ENOENT)
        return noms;
    exiger(flux != nullptr, "listage");
    while (const dirent* e = ::readdir(flux)) {
        const QByteArray nom(e->d_name);
        if (nom != "." && nom != ".." && nom != kDossierEcriture)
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

// Ana's record holds `contenu`: its file reads as the same bytes do in memory, cannot be
// registered over, and rewriting it keeps its history, its level and its permission bits.
void routeFiche(const QByteArray& contenu, mode_t mode)
{
    const QByteArray chemin = cheminNatifFiche(g_dossier, kNom);
    {
        const int fd = ::open(chemin.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        exiger(fd >= 0, "écriture du fichier");
        Descripteur fichier(fd);
        exiger(::write(fd, contenu.constData(), contenu.size()) == contenu.size(),
               "écriture du fichier");
        exiger(::fchmod(fd, mode) == 0, "droits du fichier");
    }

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
        exiger(lue->niveau == enMemoire->niveau && lue->historique == enMemoire->historique,
               "le fichier se lit comme la mémoire");

    exiger(echoue([&] { creerFiche(g_dossier, kNom, QStringLiteral("1")); }),
           "une fiche existante ne se réinscrit pas");
    exiger(lireOctets(chemin) == contenu, "un refus d'inscription laisse la fiche intacte");

    if (lue) {
        reecrireFiche(g_dossier, kNom, lue->niveau, lue->historique, kLigne);
        const Fiche relue = lireFiche(g_dossier, kNom);
        exiger(relue.niveau == lue->niveau, "le niveau réécrit se relit");
        const qsizetype n = lue->historique.size();
        exiger(relue.historique.size() == n + 1, "une ligne de plus dans l'historique");
        exiger(relue.historique.first(n) == lue->historique, "l'historique réécrit se relit");
        if (contenu.isValidUtf8())
            exiger(relue.historique.last() == kLigne, "la nouvelle ligne se relit");
        struct stat etat {};
        exiger(::stat(chemin.constData(), &etat) == 0 && (etat.st_mode & 07777) == mode,
               "la réécriture garde les droits du fichier");
    }
    const Liste liste = listerDossier(g_dossier);
    exiger(liste.joueurs == QStringList{kNom}, "la liste montre la seule fiche");
    exiger(::unlink(chemin.constData()) == 0, "nettoyage");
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
        exiger(echoue([&] { creerFiche(g_dossier, nom, QStringLiteral("1")); }),
               "un nom invalide ne s'inscrit pas");
        exiger(echoue([&] { reecrireFiche(g_dossier, nom, 2, {}, kLigne); }),
               "un nom invalide ne s'enregistre pas");
        exiger(!ficheExiste(g_dossier, nom), "un nom invalide n'a pas de fiche");
    } else {
        exiger(chemin.startsWith(g_dossierNatif), "le chemin part du dossier de données");
        const QByteArray composante = chemin.sliced(g_dossierNatif.size());
        exiger(composanteSure(composante), "une seule composante, dans le dossier");

        if (echoue([&] { creerFiche(g_dossier, nom, QStringLiteral("1")); })) {
            // Only a name already taken by an entry of the folder can be refused here.
            exiger(composante == kDossierEcriture || composante == "a",
                   "inscription refusée à tort");
            exiger(!ficheExiste(g_dossier, nom), "un refus ne laisse pas de fiche");
        } else {
            exiger(ficheExiste(g_dossier, nom), "la fiche inscrite existe");
            exiger(lireFiche(g_dossier, nom).niveau == 1, "la fiche inscrite se lit");
            exiger(echoue([&] { creerFiche(g_dossier, nom, QStringLiteral("3")); }),
                   "un nom inscrit ne se réinscrit pas");
            const Fiche inscrite = lireFiche(g_dossier, nom);
            reecrireFiche(g_dossier, nom, 2, inscrite.historique, kLigne);
            const Fiche relue = lireFiche(g_dossier, nom);
            exiger(relue.niveau == 2, "la fiche réécrite se relit");
            exiger(relue.historique == inscrite.historique + QStringList{kLigne},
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
            exiger(::unlink(chemin.constData()) == 0, "nettoyage");
        }
    }
    exiger(entrees(g_dossierNatif) == avant, "rien de plus dans le dossier de données");
    exiger(entrees(g_parentNatif) == voisinsAvant, "rien hors du dossier de données");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_racine = dossierDeTravail();
    // A folder "a" next to the data folder and one inside it let a name that wrongly climbs
    // or descends succeed, and so be seen.
    exiger(QDir(g_racine->path()).mkpath(QStringLiteral("Eleve/KAVRO/a")), "dossier de données");
    exiger(QDir(g_racine->path()).mkpath(QStringLiteral("Eleve/a")), "dossier voisin");
    g_dossier = g_racine->path() + QStringLiteral("/Eleve/KAVRO/");
    g_dossierNatif = QFile::encodeName(g_dossier);
    g_parentNatif = QFile::encodeName(g_racine->path() + QStringLiteral("/Eleve"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille == 0)
        return 0;
    const QByteArray reste = octets(donnees + 1, taille - 1);
    if (donnees[0] % 2 == 0) {
        // Owner may always read and write: a pupil's record the game can open.
        routeFiche(reste, 0600 | ((donnees[0] >> 1) & 077));
    } else if (donnees[0] & 2) {
        routeNom(QString(reinterpret_cast<const QChar*>(reste.constData()), reste.size() / 2));
    } else {
        routeNom(QString::fromUtf8(reste));
    }
    exiger(entrees(g_dossierNatif + '/' + kDossierEcriture).isEmpty(),
           "pas de fichier provisoire laissé");
    return 0;
}
