// The second reference for start-up: the smallest Qt Widgets program there is, one label in a
// main window, of the game's size so that the same timer finds it. What the game costs beyond
// this is what it adds to Qt Widgets itself.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow fenetre;
    fenetre.setCentralWidget(new QLabel(QStringLiteral("Bonjour"), &fenetre));
    fenetre.resize(779, 668);
    fenetre.show();
    return QApplication::exec();
}
