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
    qint64 taille = 0;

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

// The regular files of the pupil's folder, oldest first; hidden entries are the writer's.
QList<Version> versions(int ici)
{
    QList<Version> trouvees;
    parcourirDossier(ici, [&](const dirent& entree) {
        struct stat etat {};
        if (entree.d_name[0] == '.' ||
            ::fstatat(ici, entree.d_name, &etat, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(etat.st_mode))
            return;
        const QByteArray nom(entree.d_name);
        trouvees.append({nom, numeroDe(nom), static_cast<qint64>(etat.st_size)});
    });
    std::sort(trouvees.begin(), trouvees.end());
    return trouvees;
}

bool memesOctets(int ici, const Version& version, const QByteArray& octets)
{
    QByteArray lu;
    return version.taille == octets.size() &&
           lireDessous(ici, version.nom, octets.size(), lu) == 0 && lu == octets;
}

// The pupil's backup folder, made when missing: reached from the data folder without following
// a link, and a real folder, or nothing.
bool ouvrirIci(int racine, const QByteArray& nom, Descripteur& ici)
{
    Descripteur sauvegardes;
    return !nom.contains('/') &&
           creerDossierDans(racine, kDossierSauvegardes, true, &sauvegardes) == 0 &&
           creerDossierDans(sauvegardes.fd(), nom, true, &ici) == 0;
}

// The newest first, then older ones while both limits hold; `garder`, the version just
// written, whatever its size.
void elaguer(int ici, const QList<Version>& toutes, const QByteArray& garder)
{
    qint64 total = 0;
    int gardees = 0;
    bool plein = false;
    for (qsizetype i = toutes.size() - 1; i >= 0; --i) {
        const Version& v = toutes.at(i);
        plein = plein || gardees >= kVersionsGardees || total + v.taille > kOctetsGardes;
        if (v.nom == garder || !plein) {
            total += v.taille;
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

    const QList<Version> avant = versions(ici.fd());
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
