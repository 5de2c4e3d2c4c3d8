#include "app/programme.h"

#include "ui/images.h"
#include "ui/reglages.h"
#include "ui/style.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

namespace {

// What waits until just after the window's first frame: the fonts of the play area, hidden
// under the entry panel, and the program's icon. Painting the icon's sizes and handing them to
// the X server takes longer than drawing the whole window, and nobody looks at a taskbar before
// the window itself. Set only once the window exists, the icon also goes to the server once,
// where a window created with it set receives it twice.
class ApresPremiereImage : public QObject {
public:
    explicit ApresPremiereImage(TForm1* fenetre) : QObject(fenetre), m_fenetre(fenetre) {}

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::Expose) {
            objet->removeEventFilter(this);
            // Queued, so that this expose paints and shows the frame first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_fenetre->donnerPolicesDifferees();
                    QApplication::setWindowIcon(iconeApplication());
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    TForm1* m_fenetre;
};

} // namespace

void preparerApplication()
{
    QApplication::setStyle(new StyleJeu);
    // Lets the desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(reglages::kIdentifiantBureau));
}

Programme::Programme(const Parametres& parametres)
    : seance(parametres.dossierEleves, parametres.donnees, parametres.cadence,
             parametres.maintenant, parametres.langue),
      etat(seance.etat), form1(seance), form2(&form1)
{
    form1.lierFond(&form2);
    // Queued, and tied to the window, so that a quit asked for during the window's teardown is
    // dropped with it.
    QObject::connect(
        &form1, &TForm1::quitterDemande, &form1, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
}

void Programme::demarrer()
{
    form1.show();
    form1.windowHandle()->installEventFilter(new ApresPremiereImage(&form1));
}
