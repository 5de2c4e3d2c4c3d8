#include "players/nomfiche.h"

#include "game/textes.h"
#include "players/attente.h"
#include "players/citation.h"
#include "players/ecrituredurable.h"
#include "players/sauvegarde.h"
#include "players/sousdossier.h"
#include "players/verrou.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

bool nomValide(const QString& dossier, const QString& nom)
{
    if (nom.isEmpty() || nom == QLatin1String(".") || nom == QLatin1String(".."))
        return false;
    if (nom.contains(QLatin1Char('/')) || nom.contains(QLatin1Char('\\')) ||
        nom.contains(QChar(u'\0')))
        return false;
    return cheminNatifFiche(dossier, nom).size() <= kLongueurCheminMax;
}

QString cheminFiche(const QString& dossier, const QString& nom)
{
    return dossier + nom;
}

QString cleEleve(const QString& nom)
{
    return nom.normalized(QString::NormalizationForm_C)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C);
}

QByteArray cheminNatifFiche(const QString& dossier, const QString& nom)
{
    return QFile::encodeName(cheminFiche(dossier, nom));
}

bool ficheExiste(const QString& dossier, const QString& nom)
{
    if (!nomValide(dossier, nom))
        return false;
    // A link, even a broken one, or a special file counts: the name is taken, and loading it
    // says why it cannot be read, where "no such pupil" would hide what another account did.
    Descripteur racine;
    if (ouvrirRacine(QFile::encodeName(dossier), racine) != 0)
        return false;
    struct stat etat {};
    if (::fstatat(racine.fd(), QFile::encodeName(nom).constData(), &etat, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return !S_ISDIR(etat.st_mode);
}

namespace {

// What the registration box may hold without the pupil meaning a name: refused without a word.
bool refusSilencieux(const QString& candidat)
{
    return candidat.isEmpty() || candidat == QLatin1String(" ") || candidat == kInviteInscription ||
           candidat == kPersonne;
}

} // namespace

bool nomReserve(const QString& nom)
{
    const QString ecriture = QString::fromLatin1(kDossierEcriture);
    return nom == ecriture || nom.startsWith(ecriture + QLatin1Char('-')) ||
           nom == QLatin1String(kDossierSauvegardes) || nom == QLatin1String(kDossierVerrous) ||
           nom == QLatin1String(kDossierAttente);
}

bool inscriptionPossible(const QString& dossier, const QString& candidat)
{
    return !refusSilencieux(candidat) && nomValide(dossier, candidat) && !nomReserve(candidat) &&
           !ficheExiste(dossier, candidat);
}

namespace {

QString forme(const QString& nom)
{
    return nom.normalized(QString::NormalizationForm_C).trimmed();
}

// Two names may share one message: each is quoted shorter than alone.
QString cite(const QString& nom)
{
    return citation(nom, 60);
}

} // namespace

Inscription examinerInscription(const QString& dossier, const QString& candidat,
                                const QStringList& inscrits)
{
    Inscription verdict;
    verdict.nom = candidat.normalized(QString::NormalizationForm_C);
    if (refusSilencieux(candidat))
        return verdict;
    const QString nfc = verdict.nom;
    const qsizetype place = kLongueurCheminMax - QFile::encodeName(dossier).size();
    if (!nfc.contains(QChar(u'\0')) && cheminNatifFiche(dossier, nfc).size() > kLongueurCheminMax) {
        verdict.raison = QStringLiteral("Ce nom est trop long : un nom de fichier ne peut pas "
                                        "dépasser %1 octets ici (une lettre accentuée en compte "
                                        "deux). Choisis un nom plus court.")
                             .arg(place);
        return verdict;
    }
    if (!nomValide(dossier, nfc))
        return verdict;
    if (nomReserve(nfc)) {
        verdict.raison = QStringLiteral("Impossible d'inscrire « %1 » : ce nom est celui d'un "
                                        "dossier du jeu. Choisis un autre nom.")
                             .arg(cite(candidat));
        return verdict;
    }
    const QString cherche = forme(nfc);
    for (const QString& inscrit : inscrits) {
        if (forme(inscrit) == cherche) {
            verdict.raison = QStringLiteral("Impossible d'inscrire « %1 » : ce nom existe déjà "
                                            "(« %2 »).")
                                 .arg(cite(candidat), cite(inscrit));
            return verdict;
        }
    }
    if (ficheExiste(dossier, nfc) || ficheExiste(dossier, candidat)) {
        verdict.raison = QStringLiteral("Impossible d'inscrire « %1 » : ce nom existe déjà.")
                             .arg(cite(candidat));
        return verdict;
    }
    verdict.possible = true;
    return verdict;
}
