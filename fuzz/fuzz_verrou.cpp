// A seat's lock file as another seat reads it: any bytes may lie at a lock's path.
//
// First byte even: the rest is the file; what reads as a lock writes back to a file that reads
// the same, and the pupil's message about it stays short. Odd: the rest gives a pupil and a
// machine (split at the first NUL) and a process number, written as a lock and read back.

#include "commun.h"
#include "players/verrou.h"

#include <cstring>

namespace {

void exigerMessage(const InfosVerrou& infos)
{
    for (const bool ici : {false, true}) {
        const QString message =
            messageOccupe(infos.eleve, Detenteur{infos.poste, infos.depuis, ici});
        exiger(messageLisible(message) && message.size() < 300, "un message court");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille == 0)
        return 0;
    const QByteArray reste = octets(donnees + 1, taille - 1);
    if (donnees[0] % 2 == 0) {
        const std::optional<InfosVerrou> lu = analyserVerrou(reste);
        if (lu) {
            exiger(!lu->poste.isEmpty() && lu->processus > 0, "un verrou nomme un processus");
            exiger(analyserVerrou(contenuVerrou(*lu)) == lu, "un verrou lu se réécrit pareil");
            exigerMessage(*lu);
        }
        return 0;
    }
    if (reste.size() < 4)
        return 0;
    qint32 processus = 0;
    std::memcpy(&processus, reste.constData(), sizeof processus);
    const QByteArray noms = reste.sliced(4);
    const qsizetype nul = noms.indexOf('\0');
    InfosVerrou infos;
    infos.eleve = QString::fromUtf8(nul < 0 ? noms : noms.first(nul));
    infos.poste = QString::fromUtf8(nul < 0 ? QByteArray() : noms.sliced(nul + 1));
    infos.processus = processus;
    infos.debutProcessus = static_cast<quint8>(reste[0]) * 1000003ULL;
    infos.demarrage = "6f1e2d3c-4b5a-4978-8a9b-0c1d2e3f4a5b";
    infos.depuis = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
    const std::optional<InfosVerrou> relu = analyserVerrou(contenuVerrou(infos));
    // Names as the game writes them: a pupil's name and a machine's name are short.
    if (infos.poste.isEmpty() || processus <= 0 || noms.size() > 1000) {
        exiger(!relu || !infos.poste.isEmpty(), "pas de verrou sans poste");
        return 0;
    }
    exiger(relu.has_value(), "tout verrou écrit se relit");
    exiger(relu->processus == processus && relu->debutProcessus == infos.debutProcessus &&
               relu->demarrage == infos.demarrage && relu->depuis == infos.depuis,
           "le processus et l'heure se relisent");
    exiger(!relu->eleve.contains(u'\n') && !relu->poste.contains(u'\n'),
           "un nom tient sur sa ligne");
    exigerMessage(*relu);
    return 0;
}
