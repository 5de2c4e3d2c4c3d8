// Tries the teacher's window on a class folder, without its actions:
//   essai-fenetre-classe [DOSSIER]
// The folder by default is the game's: the system-wide setting, else ./Eleve/KAVRO/.

#include "classe/fenetre/fenetreclasse.h"
#include "players/dossiereleves.h"
#include "seance/suiviclasse.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("complements"));
    const QStringList args = QApplication::arguments();
    const QString dossier = choisirDossierEleves(args.value(1), dossierDuReglage());
    FenetreClasse fenetre;
    SuiviClasse suivi(dossier,
                      QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    relierSuivi(fenetre, suivi);
    suivi.demarrer();
    fenetre.show();
    return QApplication::exec();
}
