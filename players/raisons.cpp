#include "players/raisons.h"

#include <cerrno>

QString raisonSysteme(int code)
{
    switch (code) {
    case ENOENT:
        return QStringLiteral("fichier ou dossier introuvable");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission refusée");
    case ENOSPC:
        return QStringLiteral("disque plein");
    case EISDIR:
        return QStringLiteral("un dossier porte ce nom");
    case ENOTDIR:
        return QStringLiteral("un élément du chemin n'est pas un dossier");
    case ENAMETOOLONG:
        return QStringLiteral("nom trop long");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("trop de fichiers ouverts");
    case EFBIG:
        return QStringLiteral("fichier trop gros");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case EDQUOT:
        return QStringLiteral("quota de disque dépassé");
    case EEXIST:
        return QStringLiteral("ce nom existe déjà");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie sur le disque");
    default:
        return QStringLiteral("erreur du système n° %1").arg(code);
    }
}
