#include "players/liste.h"

#include "game/erreurs.h"
#include "players/ecrituredurable.h"
#include "players/nomfiche.h"
#include "players/raisons.h"
#include "players/sousdossier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool estDossier(int liste, const dirent& entree)
{
    if (entree.d_type == DT_DIR)
        return true;
    // Some file systems do not fill d_type. A link is never taken for a folder: another account
    // may point it anywhere.
    if (entree.d_type != DT_UNKNOWN)
        return false;
    struct stat etat {};
    if (::fstatat(liste, entree.d_name, &etat, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return S_ISDIR(etat.st_mode);
}

} // namespace

bool creerDossier(const QString& dossier)
{
    // Level by level, each shared like the folder it is made in: in a class folder that every
    // pupil account may write, the folder of records is theirs to write too, whatever the umask.
    const QString absolu = QDir::cleanPath(QDir::current().absoluteFilePath(dossier));
    QStringList manquants;
    QString chemin = absolu;
    struct stat etat {};
    while (::stat(QFile::encodeName(chemin).constData(), &etat) != 0 && errno == ENOENT) {
        manquants.prepend(chemin);
        const QString parent = QFileInfo(chemin).path();
        if (parent == chemin)
            break;
        chemin = parent;
    }
    for (const QString& manquant : std::as_const(manquants)) {
        if (creerDossierCommeParent(QFile::encodeName(manquant)) != 0)
            return false;
    }
    return QFileInfo(absolu).isDir();
}

void exigerDossier(const QString& dossier)
{
    if (QFileInfo(dossier).isDir() || (creerDossier(dossier) && QFileInfo(dossier).isDir()))
        return;
    // Walk down the path again, only to learn which step fails and why.
    const QString absolu = QDir::cleanPath(QFileInfo(dossier).absoluteFilePath());
    const QByteArray chemin = QFile::encodeName(absolu);
    int code = ENOENT;
    for (qsizetype i = 1; i <= chemin.size(); ++i) {
        if (i != chemin.size() && chemin.at(i) != '/')
            continue;
        const QByteArray etape = chemin.left(i);
        struct stat etat {};
        if (::stat(etape.constData(), &etat) == 0) {
            if (!S_ISDIR(etat.st_mode)) {
                code = ENOTDIR;
                break;
            }
            continue;
        }
        if (const int refus = creerDossierCommeParent(etape)) {
            code = refus;
            break;
        }
    }
    if (QFileInfo(dossier).isDir())
        return;
    throw ErreurFichier(QStringLiteral("Impossible de créer le dossier des fiches « %1 » : %2.")
                            .arg(absolu, raisonSysteme(code)));
}

Liste listerDossier(const QString& dossier)
{
    Liste liste;
    // readdir, not QDir: the roster keeps the file system's own order, "." and ".." included.
    Descripteur racine;
    if (ouvrirRacine(QFile::encodeName(dossier), racine) != 0)
        return liste;
    // Not QFile::decodeName, which drops a leading U+FEFF: the roster would then show a name
    // that opens another player's record, or none.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    parcourirDossier(racine.fd(), [&](const dirent& entree) {
        const QString nom = utf8(entree.d_name);
        // The game's own folders are never players, even when another account put a link or a
        // file in the place of one.
        if (estDossier(racine.fd(), entree) || nomReserve(nom))
            liste.dossiers.append(nom);
        else
            liste.joueurs.append(nom);
    });
    return liste;
}
