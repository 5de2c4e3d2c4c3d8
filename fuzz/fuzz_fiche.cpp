// Arbitrary bytes as a player's record file: a level and a history, or a clear error.

#include "commun.h"
#include "game/erreurs.h"
#include "players/fiche.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString kNom = QStringLiteral("Ana");
std::unique_ptr<QTemporaryDir> g_racine;
QString g_dossier;

// Every line of a history goes back into a file and comes out the same.
void allerRetour(const Fiche& fiche)
{
    const QByteArray ecrit =
        contenuFiche(QStringLiteral("*_*"), QString::number(fiche.niveau), fiche.historique);
    exiger(ecrit.endsWith("\r\n"), "le fichier écrit finit par CR LF");
    const Fiche relue = analyserFiche(kNom, ecrit);
    exiger(relue.niveau == fiche.niveau, "le niveau relu est celui écrit");
    exiger(relue.historique == fiche.historique, "l'historique relu est celui écrit");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_racine = dossierDeTravail();
    g_dossier = g_racine->path() + QLatin1Char('/');
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const QByteArray contenu = octets(donnees, taille);

    std::optional<Fiche> enMemoire;
    QString erreur;
    try {
        enMemoire = analyserFiche(kNom, contenu);
    } catch (const ErreurConversion& e) {
        erreur = e.message();
        exiger(messageLisible(erreur), "message de conversion lisible");
        exiger(erreur.contains(kNom), "le message nomme le joueur");
    }

    const QStringList lignes = decouperLignes(contenu);
    exiger(lignes.size() <= contenu.count('\r') + contenu.count('\n') + 1, "nombre de lignes");
    for (const QString& ligne : lignes)
        exiger(!ligne.contains(QLatin1Char('\r')) && !ligne.contains(QLatin1Char('\n')),
               "une ligne ne contient pas de fin de ligne");
    if (enMemoire) {
        exiger(lignes.size() >= 2, "un niveau lu vient de la ligne 2");
        exiger(enMemoire->historique == lignes.mid(2), "l'historique est la suite des lignes");
        allerRetour(*enMemoire);
    }

    // The same bytes read through a file give the same outcome.
    {
        QFile f(g_dossier + kNom);
        exiger(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "écriture du fichier");
        exiger(f.write(contenu) == contenu.size(), "écriture du fichier");
    }
    try {
        const Fiche lue = lireFiche(g_dossier, kNom);
        exiger(enMemoire.has_value(), "le fichier se lit comme la mémoire");
        exiger(lue.niveau == enMemoire->niveau && lue.historique == enMemoire->historique,
               "le fichier se lit comme la mémoire");
    } catch (const ErreurConversion& e) {
        exiger(!enMemoire && e.message() == erreur, "même erreur par le fichier");
    }
    return 0;
}
