// Arbitrary bytes as a journal of pending results, read from memory under a file's name, and a
// journal written then read back. Whatever another account writes there, every line is a game,
// the mark or an unreadable line; a mark counts only where the history holds its games; and
// what the game writes reads back whole, whatever the name holds (TAB, CR, LF, backslashes).
//
// Input: the file's name up to the first NUL (the whole input when there is none, as a name
// with an empty journal), then the journal's bytes. The history the mark is checked against is
// the journal's second half.

#include "commun.h"
#include "players/attente.h"
#include "players/fiche.h"
#include "players/nomfiche.h"

#include <QCryptographicHash>
#include <QStringDecoder>

namespace {

qsizetype morceaux(const QByteArray& contenu)
{
    return contenu.count('\n') + (contenu.isEmpty() || contenu.endsWith('\n') ? 0 : 1);
}

QByteArray octetsDesLignes(const JournalEleve& journal, qsizetype parties)
{
    QByteArray octets;
    for (const ResultatEnAttente& r : journal.resultats.first(parties))
        octets += ligneFichier(r.ligne);
    return octets;
}

// What the reader makes of any bytes.
void lire(const QByteArray& fichier, const QByteArray& contenu, const QByteArray& historique)
{
    const JournalEleve journal = analyserJournal(fichier, contenu);
    exiger(journal.fichier == fichier, "le journal garde le nom de son fichier");
    exiger(journal.resultats.size() + journal.lignesIllisibles + (journal.ajout ? 1 : 0) ==
               morceaux(contenu),
           "chaque ligne est une partie, la marque ou une ligne illisible");
    for (const ResultatEnAttente& r : journal.resultats) {
        exiger(!r.ligne.contains(QLatin1Char('\n')) && !r.ligne.contains(QLatin1Char('\r')),
               "une partie tient sur une ligne");
        exiger(!r.ligne.startsWith(QLatin1Char('\t')), "une marque n'est pas une partie");
    }
    if (journal.ajout) {
        exiger(journal.ajout->parties > 0 && journal.ajout->taille >= 0 &&
                   journal.ajout->empreinte.size() == 64,
               "une marque lue est entière");
    }
    const qsizetype deja = dejaAjoutees(journal, historique);
    exiger(deja >= 0 && deja <= journal.resultats.size(), "déjà ajoutées : des parties du journal");
    if (deja > 0) {
        const QByteArray debut = historique.first(journal.ajout->taille);
        exiger(debut.endsWith(octetsDesLignes(journal, deja)),
               "une marque ne compte que là où la fiche tient ses parties");
        exiger(QCryptographicHash::hash(debut, QCryptographicHash::Sha256).toHex() ==
                   journal.ajout->empreinte,
               "une marque ne compte qu'avec son empreinte");
    }
}

// A journal the game writes, for a name made of the input's first part and games made of its
// lines, reads back as written, under the name or any other of its case.
void relire(const QByteArray& octetsNom, const QByteArray& contenu, const QByteArray& historique)
{
    const QString nom = QString::fromUtf8(octetsNom);
    if (nom.isEmpty())
        return;
    QStringList lignes;
    for (QByteArray ligne : contenu.split('\n')) {
        ligne.replace('\r', QByteArray());
        while (ligne.startsWith('\t'))
            ligne.remove(0, 1);
        lignes.append(QString::fromUtf8(ligne));
    }
    const qsizetype marquees = octetsNom.size() % (lignes.size() + 1);
    std::optional<AjoutEnCours> ajout;
    if (marquees > 0)
        ajout = ajoutEnCours(historique, lignes.first(marquees));
    const QByteArray ecrit = octetsJournal(nom, lignes, ajout);
    exiger(ecrit.count('\n') == lignes.size() + (ajout ? 1 : 0), "une ligne par partie");

    const QByteArray fichier = nom.toUtf8();
    const JournalEleve journal = analyserJournal(fichier, ecrit);
    exiger(lignesDe(journal) == lignes, "les parties écrites se relisent");
    exiger(journal.lignesIllisibles == 0, "rien d'écrit n'est illisible");
    exiger(journal.ajout == ajout, "la marque écrite se relit");
    for (const ResultatEnAttente& r : journal.resultats)
        exiger(r.eleve.toUtf8() == fichier, "chaque partie porte le nom écrit");

    // The catch-up the mark stands for: its games are found where it says, and only there.
    if (ajout) {
        const QByteArray apres = historique + octetsDesLignes(journal, marquees);
        exiger(dejaAjoutees(journal, apres) == marquees, "un rattrapage arrêté se reconnaît");
        exiger(dejaAjoutees(journal, apres + "suite\r\n") == marquees,
               "les parties jouées depuis ne changent pas le début");
        exiger(dejaAjoutees(journal, historique) == 0, "sans ses parties, la marque ne compte pas");
    }

    // Another seat wrote the same lines under another case of the name (one file on the server).
    const QString cle = cleEleve(nom);
    const bool simple = !fichier.contains('\t') && !fichier.contains('\r') &&
                        !fichier.contains('\n') && !fichier.contains('\\');
    if (simple && cleEleve(cle) == cle) {
        const JournalEleve autre = analyserJournal(cle.toUtf8(), ecrit);
        exiger(lignesDe(autre) == lignes, "une autre casse du nom se relit");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const QByteArray entree = octets(donnees, taille);
    const qsizetype nul = entree.indexOf('\0');
    const QByteArray fichier = nul < 0 ? entree : entree.first(nul);
    const QByteArray contenu = nul < 0 ? QByteArray() : entree.sliced(nul + 1);
    const QByteArray historique = contenu.sliced(contenu.size() / 2);
    if (!fichier.isEmpty())
        lire(fichier, contenu, historique);
    relire(fichier, contenu, historique);
    return 0;
}
