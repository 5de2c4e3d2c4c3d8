#include "players/menage.h"

#include "players/ecrituredurable.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

int nettoyerProvisoires(const QString& dossier, std::time_t maintenant, std::chrono::seconds age)
{
    Descripteur racine;
    if (ouvrirRacine(QFile::encodeName(dossier), racine) != 0)
        return 0;
    // In the shared folder only this account's own files can go: the others' are sticky. The
    // folders of this account's own are its usual one and the fallback it remembers: the data
    // folder is not listed for them, since another account may fill it with look-alikes.
    QList<QByteArray> dossiers{kDossierEcriture, nomEcriturePersonnel()};
    if (const QByteArray secours = ecritureDeSecoursRetenue(racine.fd()); !secours.isEmpty())
        dossiers.append(secours);
    int retires = 0;
    for (const QByteArray& ecriture : std::as_const(dossiers))
        retires += nettoyer(racine.fd(), ecriture, ecriture != kDossierEcriture, maintenant, age);
    return retires;
}
