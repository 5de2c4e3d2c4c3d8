#include "players/attente.h"

#include "players/ecrituredurable.h"
#include "players/raisons.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPasOrdinaire = QStringLiteral("ce n'est pas un fichier ordinaire, laissé de côté");

QString raisonType(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("lien symbolique, laissé de côté");
    if (S_ISDIR(mode))
        return QStringLiteral("dossier, laissé de côté");
    return kPasOrdinaire;
}

// The lines of one journal. A line counts only once its CR LF is written: a seat stopped in
// the middle of an append leaves a last line without it. A damaged line never takes the next
// one with it: lines are cut at every LF.
JournalEleve analyserJournal(const QByteArray& fichier, const QByteArray& contenu)
{
    JournalEleve journal{fichier, {}, 0};
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    qsizetype debut = 0;
    while (debut < contenu.size()) {
        const qsizetype fin = contenu.indexOf('\n', debut);
        QByteArrayView ligne(contenu.constData() + debut, (fin < 0 ? contenu.size() : fin) - debut);
        debut = fin < 0 ? contenu.size() : fin + 1;
        const bool entiere = fin >= 0 && ligne.endsWith('\r');
        if (entiere)
            ligne.chop(1);
        const qsizetype tab = ligne.indexOf('\t');
        if (!entiere || tab < 0 || ligne.contains('\r') || !ligne.isValidUtf8() ||
            ligne.first(tab) != fichier) {
            ++journal.lignesIllisibles;
            continue;
        }
        journal.resultats.append({utf8(ligne.first(tab)), utf8(ligne.sliced(tab + 1))});
    }
    return journal;
}

} // namespace

std::optional<QByteArray> lireFichierOrdinaire(int dossier, const char* nom, qsizetype tailleMax,
                                               QString& raison)
{
    // Looked at before opening: opening a device may already act on it.
    struct stat etat {};
    if (::fstatat(dossier, nom, &etat, AT_SYMLINK_NOFOLLOW) != 0) {
        raison = raisonSysteme(errno);
        return std::nullopt;
    }
    if (!S_ISREG(etat.st_mode)) {
        raison = raisonType(etat.st_mode);
        return std::nullopt;
    }
    // The entry may be swapped between the two looks: O_NOFOLLOW and O_NONBLOCK make the open
    // safe whatever it has become, and fstat then says what was opened.
    const int fd =
        ::openat(dossier, nom, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        raison = errno == ELOOP ? raisonType(S_IFLNK) : raisonSysteme(errno);
        return std::nullopt;
    }
    Descripteur fichier(fd);
    if (::fstat(fd, &etat) != 0) {
        raison = raisonSysteme(errno);
        return std::nullopt;
    }
    if (!S_ISREG(etat.st_mode)) {
        raison = raisonType(etat.st_mode);
        return std::nullopt;
    }
    const QString tropGros =
        QStringLiteral("plus de %1 octets, laissé de côté").arg(QString::number(tailleMax));
    if (etat.st_size > tailleMax) {
        raison = tropGros;
        return std::nullopt;
    }
    QByteArray contenu;
    contenu.reserve(static_cast<qsizetype>(etat.st_size));
    char tampon[16384];
    for (;;) {
        const ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            raison = raisonSysteme(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        contenu.append(tampon, n);
        if (contenu.size() > tailleMax) { // grown since fstat
            raison = tropGros;
            return std::nullopt;
        }
    }
    return contenu;
}

Attente lireAttente(const QString& dossier)
{
    Attente attente;
    // The data folder itself is the administrator's choice and may be a link; nothing below it.
    const int fdDonnees = ::open(QFile::encodeName(dossier).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fdDonnees < 0)
        return attente;
    const Descripteur donnees(fdDonnees);
    const int fd = ::openat(fdDonnees, kDossierAttente,
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return attente;
        struct stat etat {};
        const bool vu = ::fstatat(fdDonnees, kDossierAttente, &etat, AT_SYMLINK_NOFOLLOW) == 0;
        const QString raison =
            vu && (S_ISLNK(etat.st_mode) || !S_ISDIR(etat.st_mode))
                ? (S_ISREG(etat.st_mode) ? QStringLiteral("ce n'est pas un dossier, laissé de côté")
                                         : raisonType(etat.st_mode))
                : raisonSysteme(errno);
        attente.ignorees.append({QByteArray(), raison});
        return attente;
    }
    const Descripteur journaux(fd);
    // closedir() closes the descriptor it lists: it gets its own.
    const int copie = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* flux = copie < 0 ? nullptr : ::fdopendir(copie);
    if (flux == nullptr) {
        const int code = errno;
        if (copie >= 0)
            ::close(copie);
        attente.ignorees.append({QByteArray(), raisonSysteme(code)});
        return attente;
    }
    while (const dirent* entree = ::readdir(flux)) {
        const QByteArray nom(entree->d_name);
        if (nom == "." || nom == "..")
            continue;
        QString raison;
        const std::optional<QByteArray> contenu =
            lireFichierOrdinaire(fd, entree->d_name, kTailleJournalMax, raison);
        if (contenu)
            attente.journaux.append(analyserJournal(nom, *contenu));
        else
            attente.ignorees.append({nom, raison});
    }
    ::closedir(flux);
    return attente;
}
