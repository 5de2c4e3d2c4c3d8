#pragma once

#include <QString>
#include <QStringList>

// What the data folder holds, in the order the listing yields it: folders (with "." and "..")
// apart from every other entry, each of which is a player.
struct Liste {
    QStringList dossiers;
    QStringList joueurs;
};

// Creates the folder and its missing parents; says whether it exists afterwards.
bool creerDossier(const QString& dossier);

// Makes sure the data folder exists before a record is created in it. Throws ErreurFichier
// saying that the folder of records could not be created, where, and why.
void exigerDossier(const QString& dossier);

// Lists the folder; an empty list when it cannot be listed.
Liste listerDossier(const QString& dossier);
