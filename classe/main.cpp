#include "classe/commande.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream entree(stdin);
    QTextStream sortie(stdout);
    QTextStream erreurs(stderr);
    return lancerClasse(QCoreApplication::arguments(), entree, sortie, erreurs);
}
