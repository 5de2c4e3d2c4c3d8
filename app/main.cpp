#include "assets.h"
#include "gamestate.h"
#include "recordfile.h"
#include "tform1.h"
#include "tform2.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    GameState etat; // before the window: it holds its first values from the start
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setWindowIcon(iconeApplication());
    TForm1 form1(etat, kDossierEleves);
    TForm2 form2(&form1);
    form1.lierFond(&form2);
    QObject::connect(
        &form1, &TForm1::quitterDemande, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    form1.show();
    return QApplication::exec();
}
