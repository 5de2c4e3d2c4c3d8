/*
 * Settles which class folder the program uses and explains why one cannot be used. The system-wide
 * setting is read first, then weighed against the command line, and the chosen path gets its final
 * slash. The check opens that path step by step and turns the error code into a French message.
 * For a missing step, it compares the system's mount tables and looks at the last folder present,
 * to tell a disconnected server from a folder nobody created.
 */
#include "players/dossiereleves.h"

#include "players/citation.h"
#include "players/nomfiche.h"

#include "players/sousdossier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <cerrno>
#include <sys/stat.h>

QString fichierDuReglage()
{
    return QSettings(QSettings::SystemScope, QStringLiteral("complements"),
                     QStringLiteral("complements"))
        .fileName();
}

QString dossierDuReglage()
{
    // The names give the file's place: <system settings folder>/complements/complements.conf.
    const QSettings reglages(QSettings::SystemScope, QStringLiteral("complements"),
                             QStringLiteral("complements"));
    const QVariant valeur = reglages.value(QLatin1String(kCleDossier));
    // An unquoted comma makes the INI reader split the text into a list.
    if (valeur.typeId() == QMetaType::QStringList)
        return valeur.toStringList().join(u',').trimmed();
    // A missing key gives an invalid QVariant, whose text is empty, so no setting and an empty
    // setting look the same to the caller.
    return valeur.toString().trimmed();
}

QString choisirDossierEleves(const QString& ligneDeCommande, const QString& reglage)
{
    QString dossier = !ligneDeCommande.isEmpty() ? ligneDeCommande
                      : !reglage.isEmpty()       ? reglage
                                                 : kDossierEleves;
    if (!dossier.endsWith(u'/'))
        dossier += u'/';
    return dossier;
}

namespace {

// Mount table paths escape blanks as octal (\040).
QString cheminDeTable(const QByteArray& champ)
{
    QByteArray octets;
    for (qsizetype i = 0; i < champ.size(); ++i) {
        // For "\040" the three digits read in base 8 give 32, a space; i then skips them. Bytes
        // are gathered first and decoded together, so a multi-byte character stays whole.
        if (champ[i] == '\\' && i + 3 < champ.size()) {
            bool ok = false;
            const int code = champ.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                octets += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        octets += champ[i];
    }
    return QDir::cleanPath(QFile::decodeName(octets));
}

// The mount points a table names: /etc/fstab (field 2) or /proc/self/mountinfo (field 5).
QStringList pointsDeMontage(const QString& table, int champ)
{
    QStringList points;
    QFile fichier(table);
    if (!fichier.open(QIODevice::ReadOnly))
        return points;
    // Both are small system files; a bound all the same.
    const QByteArray contenu = fichier.read(1024 * 1024);
    for (const QByteArray& ligne : contenu.split('\n')) {
        // Runs of tabs and blanks become one space, so columns can be counted; `champ` counts from
        // 0, hence 1 for field 2 and 4 for field 5.
        const QList<QByteArray> champs = ligne.simplified().split(' ');
        if (ligne.trimmed().startsWith('#') || champs.size() <= champ)
            continue;
        // Entries without a path, such as swap's "none", are left out.
        if (champs[champ].startsWith('/'))
            points.append(cheminDeTable(champs[champ]));
    }
    return points;
}

bool dansOuEgal(const QString& chemin, const QString& dossier)
{
    // The added slash keeps "/srv/ecole2" from passing as inside "/srv/ecole".
    return chemin == dossier || dossier == QLatin1String("/") ||
           chemin.startsWith(dossier + QLatin1Char('/'));
}

// An administrator's folder where a server is mounted, seen while it is not: a mount of
// /etc/fstab on the path that is not made, or an empty folder of root's that nobody else may
// write (a class folder's own parent is the class's to write).
bool serveurNonMonte(const QString& classe, const QString& present)
{
    const QStringList montes = pointsDeMontage(QStringLiteral("/proc/self/mountinfo"), 4);
    for (const QString& point : pointsDeMontage(QStringLiteral("/etc/fstab"), 1)) {
        // The root contains every path, so it would say nothing about the class folder's server.
        if (point != QLatin1String("/") && dansOuEgal(classe, point) && !montes.contains(point))
            return true;
    }
    struct stat etat {};
    if (::stat(QFile::encodeName(present).constData(), &etat) != 0 || !S_ISDIR(etat.st_mode))
        return false;
    // Hidden and System make dot files, pipes and broken links count as content too.
    const bool vide = QDir(present).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                            QDir::System);
    return vide && etat.st_uid == 0 && (etat.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::optional<QString> dossierInutilisable(const QString& dossier)
{
    Descripteur racine;
    QByteArray etape;
    const int code = ouvrirRacine(QFile::encodeName(dossier), racine, &etape);
    if (code == 0)
        return std::nullopt;
    // Cleaning removes a final slash; without that, path() below would return the folder itself
    // instead of its parent.
    const QString refusee = QDir::cleanPath(QDir::current().absoluteFilePath(
        QFile::decodeName(etape.isEmpty() ? QFile::encodeName(dossier) : etape)));
    if (code == ELOOP)
        return QStringLiteral("Le dossier de la classe passe par un lien (« %1 ») dans un dossier "
                              "que d'autres comptes peuvent modifier : le jeu ne le suit pas. "
                              "L'informatique de l'école doit remettre ce dossier en place.")
            .arg(citation(refusee, 120));
    // Other errors, such as EACCES, do not show that the folder is missing, so no message is given
    // here.
    if (code != ENOENT && code != ENOTDIR)
        return std::nullopt;
    const QString classe = QDir::cleanPath(QDir::current().absoluteFilePath(dossier));
    const QString present = QFileInfo(refusee).path();
    if (serveurNonMonte(classe, present))
        return messageDossierAbsent(dossier);
    // With "/srv/ecole/CE1" and "/srv" present, 4 + 1 characters go and "ecole/CE1" remains; when
    // "/" is present, its own slash is already counted.
    const QString manque = classe.mid(present.size() + (present.endsWith(u'/') ? 0 : 1));
    return QStringLiteral("Le dossier de la classe n'existe pas sur cet ordinateur : « %1 » "
                          "manque dans « %2 ». L'informatique de l'école doit le créer.")
        .arg(citation(manque, 120), citation(present, 120));
}

QString messageDossierAbsent(const QString& dossier)
{
    return QStringLiteral("Le dossier de la classe « %1 » est introuvable : le serveur de l'école "
                          "est-il connecté ?")
        .arg(citation(dossier, 120));
}
