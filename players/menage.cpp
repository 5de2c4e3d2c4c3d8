#include "players/menage.h"

#include "players/ecrituredurable.h"
#include "players/verrou.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace {

// Regular files only, each removed by its name in the folder opened: never through a link. A
// folder of this account's own (`aMoi`) is cleaned only when it is.
int nettoyer(int racine, const QByteArray& ecriture, bool aMoi, std::time_t maintenant,
             std::chrono::seconds age)
{
    Descripteur dossier;
    if (ouvrirDessous(racine, ecriture, O_RDONLY | O_DIRECTORY, dossier) != 0)
        return 0;
    struct stat proprietaire {};
    if (aMoi && (::fstat(dossier.fd(), &proprietaire) != 0 || proprietaire.st_uid != ::geteuid()))
        return 0;
    const std::time_t limite = maintenant - static_cast<std::time_t>(age.count());
    int retires = 0;
    parcourirDossier(dossier.fd(), [&](const dirent& entree) {
        struct stat etat {};
        if (::fstatat(dossier.fd(), entree.d_name, &etat, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(etat.st_mode) || etat.st_mtime > limite)
            return;
        if (::unlinkat(dossier.fd(), entree.d_name, 0) == 0)
            ++retires;
    });
    return retires;
}

// A planted tree is not followed past this depth: what is deeper stays, and so does its folder.
constexpr int kProfondeurMax = 16;

// Removes the folder `nom` of the folder open as `parent` and all it holds, links themselves
// and never what they lead to; false when something in it stays.
bool retirerDossier(int parent, const QByteArray& nom, int profondeur)
{
    Descripteur dossier;
    if (profondeur > kProfondeurMax ||
        ouvrirDessous(parent, nom, O_RDONLY | O_DIRECTORY, dossier) != 0)
        return false;
    parcourirDossier(dossier.fd(), [&](const dirent& entree) {
        const QByteArray dedans(entree.d_name);
        if (dedans == "." || dedans == "..")
            return;
        struct stat etat {};
        if (::fstatat(dossier.fd(), entree.d_name, &etat, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (S_ISDIR(etat.st_mode))
            retirerDossier(dossier.fd(), dedans, profondeur + 1);
        else
            ::unlinkat(dossier.fd(), entree.d_name, 0);
    });
    return ::unlinkat(parent, nom.constData(), AT_REMOVEDIR) == 0;
}

// What killed seats left beside the locks. A living seat's lock being written or claim lasts
// as long as one take, seconds; a folder moved aside is nobody's. Their age is taken from their
// last change too, which a rename sets and no account can set back: a leftover of a seat that
// is still taking a lock is never old.
int nettoyerVerrous(int racine, std::time_t maintenant, std::chrono::seconds age)
{
    Descripteur verrous;
    if (ouvrirDessous(racine, kDossierVerrous, O_RDONLY | O_DIRECTORY, verrous) != 0)
        return 0;
    const std::time_t limite = maintenant - static_cast<std::time_t>(age.count());
    int retires = 0;
    parcourirDossier(verrous.fd(), [&](const dirent& entree) {
        const QByteArray nom(entree.d_name);
        const bool ecarte = nom.startsWith(kEcarteVerrou);
        if (!ecarte && !nom.startsWith(kProvisoireVerrou) && !nom.startsWith(kRepriseVerrou))
            return;
        struct stat etat {};
        if (::fstatat(verrous.fd(), entree.d_name, &etat, AT_SYMLINK_NOFOLLOW) != 0 ||
            std::max(etat.st_mtime, etat.st_ctime) > limite)
            return;
        if (S_ISDIR(etat.st_mode) ? ecarte && retirerDossier(verrous.fd(), nom, 0)
                                  : ::unlinkat(verrous.fd(), entree.d_name, 0) == 0)
            ++retires;
    });
    return retires;
}

} // namespace

int nettoyerProvisoires(const QString& dossier, const QString& donnees, std::time_t maintenant,
                        std::chrono::seconds age)
{
    Descripteur racine;
    if (ouvrirRacine(QFile::encodeName(dossier), racine) != 0)
        return 0;
    // In the shared folder only this account's own files can go: the others' are sticky. The
    // folders of this account's own are its usual one and the fallback it remembers: the data
    // folder is not listed for them, since another account may fill it with look-alikes.
    QList<QByteArray> dossiers{kDossierEcriture, nomEcriturePersonnel()};
    if (const QByteArray secours = ecritureDeSecoursRetenue(racine.fd(), donnees);
        !secours.isEmpty())
        dossiers.append(secours);
    int retires = 0;
    for (const QByteArray& ecriture : std::as_const(dossiers))
        retires += nettoyer(racine.fd(), ecriture, ecriture != kDossierEcriture, maintenant, age);
    return retires + nettoyerVerrous(racine.fd(), maintenant, age);
}
