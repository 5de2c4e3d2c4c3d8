// Writes the application icon as one PNG per size of the hicolor theme, for installation:
//   complements-icones DOSSIER NOM 16 32 48 ...  ->  DOSSIER/16x16/apps/NOM.png, ...
// The PNGs come from the code that draws the icon in the running game, so the two never differ.
#include "ui/images.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // Builds run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream erreur(stderr);
    if (argc < 4) {
        erreur << "usage: complements-icones DOSSIER NOM TAILLE...\n";
        return 2;
    }
    const QString dossier = QString::fromLocal8Bit(argv[1]);
    const QString nom = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int taille = QByteArray(argv[i]).toInt(&ok);
        if (!ok || taille < 16 || taille > 1024) {
            erreur << "taille d'icône refusée : " << argv[i] << '\n';
            return 1;
        }
        const QString sousDossier = QStringLiteral("%1/%2x%2/apps").arg(dossier).arg(taille);
        const QString fichier = sousDossier + QLatin1Char('/') + nom + QStringLiteral(".png");
        if (!QDir().mkpath(sousDossier) || !imageIcone(taille).save(fichier, "PNG")) {
            erreur << "impossible d'écrire " << fichier << '\n';
            return 1;
        }
    }
    return 0;
}
