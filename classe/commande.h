#pragma once

#include "players/verrou.h"

#include <QStringList>

#include <optional>

class QTextStream;

inline constexpr int kClasseReussie = 0;
inline constexpr int kClasseRefusee = 1; // the reason in French on standard error
inline constexpr int kClasseUsage = 2;

// The class folder when the arguments ask for the window (no command, perhaps --dossier);
// empty when they are a command, or a mistake that lancerClasse answers.
std::optional<QString> dossierDeLaFenetre(const QStringList& arguments);

// The command `complements-classe [--dossier DOSSIER] [--attendre SECONDES] COMMANDE ...`, given
// its arguments as QCoreApplication::arguments() holds them; returns the exit code. `entree` is
// what `inscrire` reads without a file; `poste` names this machine in the locks it takes;
// `donnees` is this account's own data folder, where `etat` finds this machine's waiting games
// and the durable writer keeps what it remembers.
//
//   QTextStream entree(stdin), sortie(stdout), erreurs(stderr);
//   return lancerClasse(app.arguments(), entree, sortie, erreurs);
int lancerClasse(const QStringList& arguments, QTextStream& entree, QTextStream& sortie,
                 QTextStream& erreurs, const PosteVerrou& poste = {}, const QString& donnees = {});
