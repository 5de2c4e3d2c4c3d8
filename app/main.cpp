#include "app/programme.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    preparerApplication();
    Programme programme;
    programme.demarrer();
    return QApplication::exec();
}
