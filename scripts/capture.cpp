// Renders the real main window offscreen to PNG: the entry panel, then the play area with an
// exercise put up. Run it in a scratch directory: the window creates its data folder there.
#include "app/programme.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        qWarning("usage: complements-capture ENTREE.png JEU.png");
        return 2;
    }
    QApplication app(argc, argv);
    preparerApplication();
    Programme programme;
    TForm1& form1 = programme.form1;
    const EtatJeu& etat = programme.etat;
    programme.demarrer();
    QApplication::processEvents();
    if (!form1.grab().save(QString::fromLocal8Bit(argv[1])))
        return 1;

    form1.Entree->hide();
    form1.commenceClick();
    form1.Timer2->stop();
    for (int i = 0; i < 37; ++i)
        form1.seance.Timer2Timer();
    const int dizaine = (etat.depart / 10 + 1) * 10;
    form1.Edit3->setText(QString::number(dizaine));
    form1.Edit6->setText(QString::number(dizaine - etat.depart));
    form1.Edit1->setText(QStringLiteral("12"));
    form1.verifier();
    form1.Timer3->stop();
    QApplication::processEvents();
    return form1.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
