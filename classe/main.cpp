#include "classe/commande.h"
#include "classe/programmeclasse.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>

namespace {

QStringList argumentsDe(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QString donneesDuCompte()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

} // namespace

int main(int argc, char* argv[])
{
    // The game's name, so that this machine's own journals of the class are found.
    QCoreApplication::setApplicationName(QStringLiteral("complements"));
    // A window only when no command is given: every command runs without a display.
    if (const std::optional<QString> dossier = dossierDeLaFenetre(argumentsDe(argc, argv))) {
        QApplication application(argc, argv);
        // The file dialog's own words in French, when Qt's translations are installed; every
        // text of ours is French anyway.
        QTranslator qt;
        if (qt.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qt);
        ReglagesClasse reglages;
        reglages.dossier = *dossier;
        reglages.donnees = donneesDuCompte();
        ProgrammeClasse programme(std::move(reglages));
        programme.demarrer();
        return QApplication::exec();
    }
    QCoreApplication application(argc, argv);
    QTextStream entree(stdin);
    QTextStream sortie(stdout);
    QTextStream erreurs(stderr);
    return lancerClasse(QCoreApplication::arguments(), entree, sortie, erreurs, {},
                        donneesDuCompte());
}
