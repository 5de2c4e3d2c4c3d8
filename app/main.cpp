/*
 * Settles the command line first, then builds the application, the game and its signal handling,
 * and runs the event loop until its exit code comes back.
 */
#include "app/lignecommande.h"
#include "app/programme.h"
#include "app/signaux.h"
#include "players/dossiereleves.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    ignorerDepassementTaille();
    // Copied before QApplication exists, because its constructor removes the options it recognises
    // from `argv`.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QTextStream sortie(stdout);
    QTextStream erreurs(stderr);
    const LigneCommande commande =
        lireLigneCommande(arguments, dossierDuReglage(), sortie, erreurs);
    if (!commande.jouer)
        return commande.code;
    QApplication app(argc, argv);
    preparerApplication();
    Parametres parametres;
    parametres.dossierEleves = commande.dossierEleves;
    Programme programme(parametres);
    fermerSurSignaux(programme.form1);
    programme.demarrer();
    return QApplication::exec();
}
