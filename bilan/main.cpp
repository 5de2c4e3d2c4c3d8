/*
 * Hands the arguments, the system's locale, today's date and both output streams to lancerBilan,
 * whose result becomes the exit code.
 */
#include "bilan/commande.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream sortie(stdout);
    QTextStream erreurs(stderr);
    return lancerBilan(QCoreApplication::arguments(), QLocale::system(), QDate::currentDate(),
                       sortie, erreurs);
}
