#include "players/menage.h"

#include "players/ecrituredurable.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace {

int nettoyer(const QByteArray& ecriture, std::time_t maintenant, std::chrono::seconds age)
{
    DIR* flux = ::opendir(ecriture.constData());
    if (flux == nullptr)
        return 0;
    const std::time_t limite = maintenant - static_cast<std::time_t>(age.count());
    int retires = 0;
    while (const dirent* entree = ::readdir(flux)) {
        struct stat etat {};
        if (::fstatat(::dirfd(flux), entree->d_name, &etat, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(etat.st_mode) || etat.st_mtime > limite)
            continue;
        if (::unlinkat(::dirfd(flux), entree->d_name, 0) == 0)
            ++retires;
    }
    ::closedir(flux);
    return retires;
}

} // namespace

int nettoyerProvisoires(const QString& dossier, std::time_t maintenant, std::chrono::seconds age)
{
    // In the shared folder only this account's own files can go: the others' are sticky.
    const QByteArray racine = QFile::encodeName(dossier);
    return nettoyer(racine + '/' + kDossierEcriture, maintenant, age) +
           nettoyer(dossierEcriturePersonnel(racine), maintenant, age);
}
