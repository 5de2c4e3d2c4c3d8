/*
 * Turns an error number into a French phrase through a single switch, without state or side
 * effects. The phrases are fragments, with a small first letter and no full stop, so that they fit
 * inside a longer message. Codes that mean the same to the reader share one phrase, and those
 * worth another attempt end by asking for it.
 */
#include "players/raisons.h"

#include "players/sousdossier.h"

#include <cerrno>

QString raisonSysteme(int code)
{
    // A value may appear only once in a switch: on Linux EWOULDBLOCK equals EAGAIN and ENOTSUP
    // equals EOPNOTSUPP, so adding a label for either would not compile.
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
    // FAT file systems answer a name holding one of these characters with this code, hence the
    // hint about USB keys.
    case EINVAL:
        return QStringLiteral("le disque refuse ce nom (une clé USB ou un partage réseau "
                              "n'accepte pas certains caractères, comme : * ? \" < > |)");
    case EILSEQ:
        return QStringLiteral("le disque refuse un caractère de ce nom");
    case ENOTEMPTY:
        return QStringLiteral("un dossier non vide porte ce nom");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("le fichier est occupé par un autre programme");
    case EDEADLK:
    case ENOLCK:
        return QStringLiteral("le fichier est verrouillé par un autre programme");
    // rename and link cannot work across two mounted file systems.
    case EXDEV:
        return QStringLiteral("le fichier ne peut pas passer d'un disque à un autre");
    case ELOOP:
        // Below the data folder a link is refused at once, whatever its target.
        return QStringLiteral("un lien symbolique est sur le chemin, et le jeu n'en suit aucun "
                              "dans le dossier des fiches");
    case EMLINK:
        return QStringLiteral("trop de liens vers ce dossier");
    case EAGAIN:
        return QStringLiteral("le disque est momentanément indisponible ; réessaie");
    case EINTR:
    case ECANCELED:
        return QStringLiteral("l'opération a été interrompue ; réessaie");
    case ENOMEM:
        return QStringLiteral("mémoire insuffisante");
    case EOVERFLOW:
        return QStringLiteral("fichier trop gros pour ce système");
    case EOPNOTSUPP:
    case ENOSYS:
        return QStringLiteral("le disque ne permet pas cette opération");
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return QStringLiteral("le disque n'est plus là (clé USB retirée ?)");
    // A network file system reports this when the file behind a handle was removed or replaced on
    // the server; opening it again by name can succeed.
    case ESTALE:
        return QStringLiteral("le fichier a changé sur le serveur de fichiers ; réessaie");
    // On a mounted network share, an ordinary file call can fail with a connection error.
    case ENOTCONN:
    case ECONNRESET:
    case ECONNABORTED:
    case ECONNREFUSED:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ETIMEDOUT:
    case ENOLINK:
        return QStringLiteral("le serveur de fichiers ne répond pas (réseau coupé ?)");
    case EREMOTEIO:
        return QStringLiteral("erreur d'entrée-sortie sur le serveur de fichiers");
    // Linux reports these for the keys that some network file systems use as credentials.
    case ENOKEY:
    case EKEYEXPIRED:
    case EKEYREJECTED:
    case EKEYREVOKED:
        return QStringLiteral("le serveur de fichiers refuse l'accès (identifiants expirés ?)");
    // Linux file systems such as ext4 and XFS return these for damaged metadata or a wrong
    // checksum, so trying again would not help.
    case EUCLEAN:
    case EBADMSG:
        return QStringLiteral("le disque est endommagé ; il faut le faire vérifier");
    // A bad descriptor or address comes from the caller's own arguments, not from the disk.
    case EBADF:
    case EFAULT:
        return QStringLiteral("erreur interne du jeu en accédant au fichier");
    // Not an errno name, but carried in the same int: its value must differ from the other labels
    // here.
    case kPasOrdinaire:
        return QStringLiteral("ce n'est ni un fichier ordinaire ni un dossier");
    // The number stays in the message, so that an unlisted error can still be identified.
    default:
        return QStringLiteral("erreur inattendue du système (code %1)").arg(code);
    }
}
