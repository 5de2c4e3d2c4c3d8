#include "app/tform1.h"
#include "app/tform2.h"
#include "game/etatjeu.h"
#include "players/fiche.h"
#include "ui/images.h"
#include "ui/reglages.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

namespace {

// Gives the program its icon just after the window's first frame: painting the icon's eight
// sizes and handing them to the X server takes longer than drawing the whole window, and nobody
// looks at a taskbar before the window itself. Set only once the window exists, the icon also
// goes to the server once, where a window created with it set receives it twice.
class IconeApresPremiereImage : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::Expose) {
            objet->removeEventFilter(this);
            // Queued, so that this expose paints and shows the frame first.
            QMetaObject::invokeMethod(
                this, [] { QApplication::setWindowIcon(iconeApplication()); },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    EtatJeu etat; // before the window: it holds its first values from the start
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Lets the desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(reglages::kIdentifiantBureau));
    TForm1 form1(etat, kDossierEleves);
    TForm2 form2(&form1);
    form1.lierFond(&form2);
    QObject::connect(
        &form1, &TForm1::quitterDemande, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    form1.show();
    IconeApresPremiereImage icone;
    form1.windowHandle()->installEventFilter(&icone);
    return QApplication::exec();
}
