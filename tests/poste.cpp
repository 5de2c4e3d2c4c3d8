// A headless seat: the real Seance on a data folder with fast clocks, no window. Picks a pupil
// (registering the name when it has no record), plays some games scoring some points each, and
// exits: 0 when every game was recorded, 1 with the reason on standard error otherwise. Not
// installed; for the tests that need many seats at once, and for bench/allers_retours.sh, which
// counts its calls on the folder: with COMPLEMENTS_REPERES set, a line "== choix", "== partie"
// or "== fin" on standard error opens each phase of the run in the trace.
//
//   poste DOSSIER NOM PARTIES POINTS

#include "game/erreurs.h"
#include "gestes.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream erreurs(stderr);
    const QStringList args = QCoreApplication::arguments();
    bool partiesLues = false;
    bool pointsLus = false;
    const int parties = args.value(3).toInt(&partiesLues);
    const int points = args.value(4).toInt(&pointsLus);
    if (args.size() != 5 || !partiesLues || !pointsLus || parties < 0 || points < 0) {
        erreurs << "usage : poste DOSSIER NOM PARTIES POINTS\n";
        return 2;
    }
    const QString dossier = args[1].endsWith(u'/') ? args[1] : args[1] + u'/';
    const QString nom = args[2];
    // The game clock fast enough for a game in a second, slow enough for the points.
    Seance seance(dossier, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation),
                  cadenceRapide(10));
    QString echec;
    QObject::connect(&seance, &Seance::erreur, [&](const QString& message) { echec = message; });
    const bool reperes = qEnvironmentVariableIsSet("COMPLEMENTS_REPERES");
    const auto repere = [&](const char* phase) {
        if (reperes)
            erreurs << "== " << phase << Qt::endl;
    };
    try {
        seance.toutDebut();
        if (!seance.ficheExiste(nom)) {
            const Inscription verdict = seance.inscrire(nom);
            if (!verdict.possible || !verdict.raison.isEmpty()) {
                erreurs << verdict.raison << '\n';
                return 1;
            }
        }
        repere("choix");
        if (!seance.charger(nom)) {
            erreurs << "pas de fiche pour " << nom << '\n';
            return 1;
        }
        repere("partie");
        for (int i = 0; i < parties && echec.isEmpty(); ++i) {
            if (!partieSurLaSeance(seance, points)) {
                erreurs << "partie " << i + 1 << " inachevée\n";
                return 1;
            }
        }
        repere("fin");
    } catch (const Erreur& e) {
        echec = e.message();
    }
    if (!echec.isEmpty()) {
        erreurs << echec << '\n';
        return 1;
    }
    return 0;
}
