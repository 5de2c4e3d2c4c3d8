// Arbitrary bytes as the content of a player's record file, read from memory: a level and a
// history, or a clear error. Going through a real file is fuzz_disque's work.

#include "commun.h"
#include "game/erreurs.h"
#include "players/fiche.h"

#include <optional>

namespace {

const QString kNom = QStringLiteral("Ana");

// Lines as a reader of the file counts them: CR LF, LF and CR each end one.
qsizetype lignesAttendues(const QByteArray& contenu)
{
    const qsizetype fins = contenu.count('\r') + contenu.count('\n') - contenu.count("\r\n");
    const bool derniereOuverte =
        !contenu.isEmpty() && !contenu.endsWith('\r') && !contenu.endsWith('\n');
    return fins + (derniereOuverte ? 1 : 0);
}

// Every line ends with CR LF, as the game writes them.
bool finsCrLf(const QByteArray& contenu)
{
    return contenu.count('\r') == contenu.count("\r\n") &&
           contenu.count('\n') == contenu.count("\r\n") && contenu.endsWith("\r\n");
}

// What a recorded game writes back of the history reads back as the same lines, in UTF-8 with
// CR LF, and a line that was UTF-8 with CR LF is written back as its own bytes.
void allerRetour(const QByteArray& contenu, const Fiche& fiche)
{
    const QByteArray& brut = fiche.historiqueBrut;
    exiger(brut.isValidUtf8(), "l'historique s'écrit en UTF-8");
    exiger(brut.isEmpty() || finsCrLf(brut), "chaque ligne écrite finit par CR LF");
    exiger(decouperLignes(brut) == fiche.historique(), "l'historique écrit se relit tel quel");
    if (contenu.isValidUtf8() && finsCrLf(contenu))
        exiger(contenu.endsWith(brut), "les lignes UTF-8 se réécrivent octet pour octet");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const QByteArray contenu = octets(donnees, taille);

    const QStringList lignes = decouperLignes(contenu);
    exiger(lignes.size() == lignesAttendues(contenu), "nombre de lignes");
    for (const QString& ligne : lignes)
        exiger(!ligne.contains(QLatin1Char('\r')) && !ligne.contains(QLatin1Char('\n')),
               "une ligne ne contient pas de fin de ligne");

    std::optional<Fiche> fiche;
    try {
        fiche = analyserFiche(kNom, contenu);
    } catch (const ErreurConversion& e) {
        exiger(messageLisible(e.message()), "message de conversion lisible");
        exiger(e.message().contains(kNom), "le message nomme le joueur");
        exiger(QStringView(e.message()).isValidUtf16(), "le message est un texte valide");
        bool ok = false;
        if (lignes.size() >= 2)
            lignes.at(1).toInt(&ok, 10);
        exiger(!ok, "seul un niveau illisible est refusé");
        return 0;
    }
    exiger(lignes.size() >= 2, "un niveau lu vient de la ligne 2");
    exiger(fiche->historique().size() == lignes.size() - 2, "l'historique est la suite des lignes");
    bool ok = false;
    exiger(lignes.at(1).toInt(&ok, 10) == fiche->niveau && ok, "le niveau est celui de la ligne 2");
    exiger(fiche->historique() == lignes.mid(2), "l'historique est la suite des lignes");
    allerRetour(contenu, *fiche);
    // What a box shows: the latest lines, each the start of its own line, cut ones noted.
    const QStringList historique = fiche->historique();
    const Apercu apercu = apercuHistorique(*fiche, 3, 5);
    exiger(apercu.cachees + apercu.lignes.size() == historique.size(),
           "l'aperçu finit l'historique");
    for (qsizetype i = 0; i < apercu.lignes.size(); ++i) {
        const QString& entiere = historique.at(apercu.cachees + i);
        exiger(entiere.startsWith(apercu.lignes.at(i)) && apercu.lignes.at(i).size() <= 5,
               "une ligne de l'aperçu est le début de la sienne");
        exiger(apercu.coupees.contains(i) == (apercu.lignes.at(i) != entiere),
               "une ligne coupée est dite coupée");
    }
    return 0;
}
