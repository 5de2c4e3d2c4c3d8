// Arbitrary player names against a real data folder: a valid record name always stays inside
// the folder, and validity, the existence test, reading, registering and rewriting agree.
//
// First byte even: the rest is the name in UTF-8. Odd: the rest is the name in raw UTF-16,
// lone surrogates and NULs included, as a pasted text can hold them.

#include "commun.h"
#include "game/erreurs.h"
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
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<QTemporaryDir> g_racine;
QString g_dossier; // the data folder, inside g_racine, ending with "/"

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
        if (nom != "." && nom != ".." && nom != ".ecriture")
            noms.append(nom);
    }
    ::closedir(flux);
    std::sort(noms.begin(), noms.end());
    return noms;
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_racine = dossierDeTravail();
    // A folder "a" next to the data folder and one inside it let a name that wrongly climbs
    // or descends succeed, and so be seen.
    exiger(QDir(g_racine->path()).mkpath(QStringLiteral("Eleve/KAVRO/a")), "dossier de données");
    exiger(QDir(g_racine->path()).mkpath(QStringLiteral("Eleve/a")), "dossier voisin");
    g_dossier = g_racine->path() + QStringLiteral("/Eleve/KAVRO/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille == 0)
        return 0;
    const QByteArray reste = octets(donnees + 1, taille - 1);
    const QString nom =
        donnees[0] % 2 == 0
            ? QString::fromUtf8(reste)
            : QString(reinterpret_cast<const QChar*>(reste.constData()), reste.size() / 2);

    const QByteArray dossierNatif = QFile::encodeName(g_dossier);
    const QByteArray parentNatif = QFile::encodeName(g_racine->path() + QStringLiteral("/Eleve"));
    const QList<QByteArray> avant = entrees(dossierNatif);
    const QList<QByteArray> voisinsAvant = entrees(parentNatif);

    const bool valide = nomValide(g_dossier, nom);
    const QByteArray chemin = QFile::encodeName(cheminFiche(g_dossier, nom));
    exiger(!ficheExiste(g_dossier, nom), "rien n'existe avant l'inscription");
    exiger(echoue([&] { lireFiche(g_dossier, nom); }), "lire une fiche absente échoue");

    if (!valide) {
        exiger(echoue([&] { creerFiche(g_dossier, nom, QStringLiteral("1")); }),
               "un nom invalide ne s'inscrit pas");
        exiger(echoue([&] { reecrireFiche(g_dossier, nom, 2, {}, QStringLiteral("x")); }),
               "un nom invalide ne s'enregistre pas");
        exiger(!ficheExiste(g_dossier, nom), "un nom invalide n'a pas de fiche");
    } else {
        exiger(chemin.startsWith(dossierNatif), "le chemin part du dossier de données");
        const QByteArray composante = chemin.sliced(dossierNatif.size());
        exiger(composanteSure(composante), "une seule composante, dans le dossier");
        exiger(chemin.size() <= kLongueurCheminMax, "le chemin tient dans la limite");

        if (echoue([&] { creerFiche(g_dossier, nom, QStringLiteral("1")); })) {
            // Only a name already taken by an entry of the folder can be refused here.
            exiger(composante == ".ecriture" || composante == "a", "inscription refusée à tort");
            exiger(!ficheExiste(g_dossier, nom), "un refus ne laisse pas de fiche");
        } else {
            exiger(ficheExiste(g_dossier, nom), "la fiche inscrite existe");
            exiger(lireFiche(g_dossier, nom).niveau == 1, "la fiche inscrite se lit");
            reecrireFiche(g_dossier, nom, 2, {QStringLiteral("Tes résultats :")},
                          QStringLiteral("x"));
            exiger(lireFiche(g_dossier, nom).niveau == 2, "la fiche réécrite se relit");
            const QList<QByteArray> apres = entrees(dossierNatif);
            exiger(apres.size() == avant.size() + 1 && apres.contains(composante),
                   "la fiche est une entrée du dossier de données");
            const Liste liste = listerDossier(g_dossier);
            exiger(liste.joueurs.size() == 1, "la liste montre le joueur");
            exiger(QFile::encodeName(liste.joueurs.first()) == composante,
                   "la liste nomme le fichier écrit");
            exiger(::unlink(chemin.constData()) == 0, "nettoyage");
        }
    }
    exiger(entrees(dossierNatif) == avant, "rien de plus dans le dossier de données");
    exiger(entrees(parentNatif) == voisinsAvant, "rien hors du dossier de données");
    exiger(entrees(dossierNatif + ".ecriture").isEmpty(), "pas de fichier provisoire laissé");
    return 0;
}
