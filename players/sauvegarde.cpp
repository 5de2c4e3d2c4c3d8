#include "players/sauvegarde.h"

#include "players/ecrituredurable.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

// A folder made here must be writable by whoever can write the data folder: it takes the
// data folder's permission bits.
bool creerDossierComme(const QByteArray& dossier, const QByteArray& modele)
{
    if (::mkdir(dossier.constData(), 0777) == 0) {
        struct stat etat {};
        if (::stat(modele.constData(), &etat) == 0)
            ::chmod(dossier.constData(), etat.st_mode & 07777);
        return true;
    }
    struct stat etat {};
    return errno == EEXIST && ::stat(dossier.constData(), &etat) == 0 && S_ISDIR(etat.st_mode);
}

QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

QString dossierSauvegardes(const QString& dossier, const QString& nom)
{
    return dossier + QLatin1String(kDossierSauvegardes) + QLatin1Char('/') + nom + QLatin1Char('/');
}

QStringList sauvegardes(const QString& dossier, const QString& nom)
{
    // Names sort as their stamps do; hidden entries are the durable writer's.
    return QDir(dossierSauvegardes(dossier, nom)).entryList(QDir::Files, QDir::Name);
}

bool sauvegarder(const QString& dossier, const QString& nom, const QByteArray& octets,
                 const QDateTime& quand)
{
    const QByteArray racine = QFile::encodeName(dossier);
    const QString ici = dossierSauvegardes(dossier, nom);
    if (!creerDossierComme(racine + kDossierSauvegardes, racine) ||
        !creerDossierComme(QFile::encodeName(ici), racine))
        return false;

    QStringList noms = sauvegardes(dossier, nom);
    // A rewrite that keeps failing must not push the older versions out with copies of one.
    if (!noms.isEmpty() && lire(ici + noms.last()) == octets)
        return true;

    const QString base = quand.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz"));
    int code = EEXIST;
    for (int n = 1; n < 100 && code == EEXIST; ++n) {
        const QString nomFichier = n == 1 ? base : base + QStringLiteral("_%1").arg(n);
        code = creerFichierExclusif(QFile::encodeName(ici + nomFichier), octets);
    }
    if (code != 0)
        return false;

    noms = sauvegardes(dossier, nom);
    for (qsizetype i = 0; i + kVersionsGardees < noms.size(); ++i)
        QFile::remove(ici + noms.at(i));
    return true;
}
