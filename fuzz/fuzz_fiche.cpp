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

// A history written back reads back the same, with the same level.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const QByteArray contenu = octets(donnees, taille);

    const QStringList lignes = decouperLignes(contenu);
    exiger(lignes.size() == lignesAttendues(contenu), "nombre de lignes");
    for (const QString& ligne : lignes)
        exiger(!ligne.contains(QLatin1Char('\r')) && !ligne.contains(QLatin1Char('\n')),
               "une ligne ne contient pas de fin de ligne");
    const bool utf8 = contenu.isValidUtf8();
    // A file in UTF-8 whose lines all end with CR LF is exactly what writing its lines gives.
    if (utf8 && lignes.size() >= 2 && finsCrLf(contenu))
        exiger(contenuFiche(lignes.at(0), lignes.at(1), lignes.mid(2)) == contenu,
               "les lignes se réécrivent octet pour octet");

    std::optional<Fiche> fiche;
    try {
        fiche = analyserFiche(kNom, contenu);
    } catch (const ErreurConversion& e) {
        exiger(messageLisible(e.message()), "message de conversion lisible");
        exiger(e.message().contains(kNom), "le message nomme le joueur");
        exiger(QStringView(e.message()).isValidUtf16(), "le message est un texte valide");
        bool ok = false;
        if (utf8 && lignes.size() >= 2)
            lignes.at(1).toInt(&ok, 10);
        exiger(!ok, "seul un niveau illisible est refusé");
        return 0;
    }
    exiger(lignes.size() >= 2, "un niveau lu vient de la ligne 2");
    exiger(fiche->historique.size() == lignes.size() - 2, "l'historique est la suite des lignes");
    if (utf8) {
        bool ok = false;
        exiger(lignes.at(1).toInt(&ok, 10) == fiche->niveau && ok,
               "le niveau est celui de la ligne 2");
        exiger(fiche->historique == lignes.mid(2), "l'historique est la suite des lignes");
    }
    allerRetour(*fiche);
    return 0;
}
