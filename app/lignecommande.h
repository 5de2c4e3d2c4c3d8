#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// What the command line asks for. Read before any window exists, so that --help, --version and
// a bad option answer on the terminal without a display and without creating any folder.
struct LigneCommande {
    bool jouer = false;    // false: the program ends at once with `code`
    int code = 0;          // 2 for a command badly written
    QString dossierEleves; // when jouer: the folder of records, ending with "/"
};

//   QTextStream sortie(stdout), erreurs(stderr);
//   const LigneCommande commande = lireLigneCommande(arguments, dossierDuReglage(), sortie,
//                                                    erreurs);
//   if (!commande.jouer)
//       return commande.code;
LigneCommande lireLigneCommande(const QStringList& arguments, const QString& reglage,
                                QTextStream& sortie, QTextStream& erreurs);
