#include "players/menage.h"

#include "players/ecrituredurable.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

int nettoyerProvisoires(const QString& dossier, std::chrono::seconds age)
{
    const QByteArray ecriture = QFile::encodeName(dossier) + '/' + kDossierEcriture;
    DIR* flux = ::opendir(ecriture.constData());
    if (flux == nullptr)
        return 0;
    const std::time_t limite = std::time(nullptr) - static_cast<std::time_t>(age.count());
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
