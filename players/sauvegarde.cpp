#include "players/sauvegarde.h"

#include "players/ecrituredurable.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct Version {
    QByteArray nom;
    qint64 numero = -1; // -1: a name of the local time alone
    qint64 taille = -1; // -1: not looked at yet

    bool operator<(const Version& autre) const
    {
        if (numero != autre.numero)
            return numero < autre.numero;
        return nom < autre.nom;
    }
};

qint64 numeroDe(const QByteArray& nom)
{
    const qsizetype blanc = nom.indexOf('_');
    if (blanc <= 0)
        return -1;
    bool ok = false;
    const qint64 numero = nom.left(blanc).toLongLong(&ok);
    // "2026-12-15_..." reads as no number: its first step holds dashes.
    return ok && numero >= 0 ? numero : -1;
}

// The size of `version`, looked at once; -1 when it is gone or no longer a regular file.
qint64 tailleDe(int ici, Version& version)
{
    if (version.taille < 0) {
        struct stat etat {};
        if (::fstatat(ici, version.nom.constData(), &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(etat.st_mode))
            version.taille = static_cast<qint64>(etat.st_size);
    }
    return version.taille;
}

// The regular files of the pupil's folder, oldest first; hidden entries are the writer's. The
// kind comes with the listing where the file system gives it; sizes are looked at later, only
// for the versions the limits weigh: on a school's server each look is a round trip.
QList<Version> versions(int ici)
{
    QList<Version> trouvees;
    parcourirDossier(ici, [&](const dirent& entree) {
        if (entree.d_name[0] == '.')
            return;
        Version v{QByteArray(entree.d_name), numeroDe(QByteArray(entree.d_name))};
        if (entree.d_type == DT_UNKNOWN ? tailleDe(ici, v) >= 0 : entree.d_type == DT_REG)
            trouvees.append(std::move(v));
    });
    std::sort(trouvees.begin(), trouvees.end());
    return trouvees;
}

bool memesOctets(int ici, Version& version, const QByteArray& octets)
{
    QByteArray lu;
    return tailleDe(ici, version) == octets.size() &&
           lireDessous(ici, version.nom, octets.size(), lu) == 0 && lu == octets;
}

// The pupil's backup folder, made when missing: reached from the data folder without following
// a link, and a real folder, or nothing. It is there at every recording but the first: opened
// in one step from the data folder, where making it opens each folder on the way.
bool ouvrirIci(int racine, const QByteArray& nom, Descripteur& ici)
{
    if (nom.contains('/'))
        return false;
    if (ouvrirDessous(racine, QByteArray(kDossierSauvegardes) + '/' + nom, O_RDONLY | O_DIRECTORY,
                      ici) == 0)
        return true;
    Descripteur sauvegardes;
    return creerDossierDans(racine, kDossierSauvegardes, true, &sauvegardes) == 0 &&
           creerDossierDans(sauvegardes.fd(), nom, true, &ici) == 0;
}

// The newest first, then older ones while both limits hold; `garder`, the version just
// written, whatever its size. A version's size is looked at only while the count leaves room
// for it: past the count, the older ones go whatever they hold. The record's own size bounds
// none of them: a teacher may restore a short version over a long record, or shorten the
// history, and the older versions are then the larger ones.
void elaguer(int ici, QList<Version>& toutes, const QByteArray& garder)
{
    qint64 total = 0;
    int gardees = 0;
    bool plein = false;
    for (qsizetype i = toutes.size() - 1; i >= 0; --i) {
        Version& v = toutes[i];
        plein = plein || gardees >= kVersionsGardees;
        const qint64 taille = v.nom == garder || !plein ? tailleDe(ici, v) : 0;
        // Gone since the listing, or something else in its place: neither counted nor removed.
        if (taille < 0)
            continue;
        plein = plein || total + taille > kOctetsGardes;
        if (v.nom == garder || !plein) {
            total += taille;
            ++gardees;
            continue;
        }
        ::unlinkat(ici, v.nom.constData(), 0);
    }
}

} // namespace

QString dossierSauvegardes(const QString& dossier, const QString& nom)
{
    return dossier + QLatin1String(kDossierSauvegardes) + QLatin1Char('/') + nom + QLatin1Char('/');
}

QStringList sauvegardes(const QString& dossier, const QString& nom)
{
    QStringList noms;
    Descripteur racine;
    Descripteur ici;
    if (ouvrirRacine(QFile::encodeName(dossier), racine) != 0 ||
        ouvrirDessous(racine.fd(), QByteArray(kDossierSauvegardes) + '/' + QFile::encodeName(nom),
                      O_RDONLY | O_DIRECTORY, ici) != 0)
        return noms;
    for (const Version& v : versions(ici.fd()))
        noms.append(QFile::decodeName(v.nom));
    return noms;
}

bool sauvegarder(const QString& dossier, const QString& donnees, const QString& nom,
                 const QByteArray& octets, const QDateTime& quand)
{
    Descripteur racine;
    Descripteur ici;
    if (ouvrirRacine(QFile::encodeName(dossier), racine) != 0 ||
        !ouvrirIci(racine.fd(), QFile::encodeName(nom), ici))
        return false;

    QList<Version> avant = versions(ici.fd());
    // A rewrite that keeps failing must not push the older versions out with copies of one.
    if (!avant.isEmpty() && memesOctets(ici.fd(), avant.last(), octets))
        return true;

    qint64 numero = avant.isEmpty() ? 0 : std::max<qint64>(avant.last().numero, 0);
    const QByteArray date =
        quand.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss-zzzZ")).toLatin1();
    QByteArray ecrit;
    int code = EEXIST;
    // Another seat may take a number at the same moment: the next one then.
    for (int essai = 0; essai < 100 && code == EEXIST; ++essai) {
        ecrit = QByteArray::number(++numero).rightJustified(6, '0') + '_' + date;
        code = creerDans(racine.fd(), donnees, ici.fd(), ecrit, octets);
    }
    if (code != 0)
        return false;
    // The folder as listed before, and the version just written: on a file server a second
    // listing costs a look at every version. A version another seat wrote meanwhile goes at
    // the next recording.
    QList<Version> toutes = avant;
    toutes.append({ecrit, numero, octets.size()});
    std::sort(toutes.begin(), toutes.end());
    elaguer(ici.fd(), toutes, ecrit);
    return true;
}
