// Result lines as the class report reads them back from the history of a record file, and the
// teacher's notes that sit among them.
//
// First byte even: the rest, as UTF-8, is a line to read, and a note to write. Odd: the rest
// gives a game (four numbers, then a date) that is written as a line and read back.

#include "commun.h"
#include "players/actionsclasse.h"
#include "players/ligneresultat.h"

#include <cstring>

namespace {

bool memePartie(const LigneResultat& a, const LigneResultat& b)
{
    return a.date == b.date && a.niveau == b.niveau && a.nombreMin == b.nombreMin &&
           a.nombreMax == b.nombreMax && a.points == b.points;
}

QString ecrire(const LigneResultat& p)
{
    return ligneResultat(p.date, p.niveau, p.nombreMin, p.nombreMax, p.points);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille == 0)
        return 0;
    if (donnees[0] % 2 == 0) {
        const QString ligne = QString::fromUtf8(octets(donnees + 1, taille - 1));
        const auto partie = analyserLigneResultat(ligne);
        if (partie) {
            exiger(!partie->date.isEmpty(), "une ligne lue a une date");
            exiger(ligne.startsWith(partie->date), "la date est le début de la ligne");
            const auto relue = analyserLigneResultat(ecrire(*partie));
            exiger(relue && memePartie(*relue, *partie), "une partie lue se réécrit à l'identique");
        }
        // A note is one line of the history that no reader takes for a game.
        const QString note = ligneNote(ligne);
        if (!note.isEmpty()) {
            exiger(note.startsWith(QLatin1String(kDebutNote)), "une note commence par son mot");
            exiger(!analyserLigneResultat(note), "une note n'est jamais une partie");
            exiger(!note.contains(u'\r') && !note.contains(u'\n'), "une note tient sur une ligne");
        }
        return 0;
    }
    if (taille < 1 + 4 * sizeof(qint32))
        return 0;
    qint32 n[4];
    std::memcpy(n, donnees + 1, sizeof n);
    LigneResultat partie;
    partie.niveau = n[0];
    partie.nombreMin = n[1];
    partie.nombreMax = n[2];
    partie.points = n[3];
    partie.date = QString::fromUtf8(octets(donnees + 1 + sizeof n, taille - 1 - sizeof n));
    const auto relue = analyserLigneResultat(ecrire(partie));
    if (partie.date.isEmpty())
        exiger(!relue, "pas de partie sans date");
    else
        exiger(relue && memePartie(*relue, partie), "toute partie écrite se relit");
    return 0;
}
