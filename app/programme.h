#pragma once

#include "app/parametres.h"
#include "app/tform1.h"
#include "app/tform2.h"
#include "game/etatjeu.h"
#include "seance/seance.h"

// The whole program as `main` builds it: the game's session, the main window, its backdrop and
// the wiring between them and the application. Tests build the same object.
//
//   QApplication app(argc, argv);
//   preparerApplication();
//   Programme programme;
//   programme.demarrer();
//   return QApplication::exec();
class Programme {
public:
    explicit Programme(const Parametres& parametres = {});

    // Shows the main window; the application icon follows its first frame.
    void demarrer();

    Seance seance; // first: the game exists before any window
    EtatJeu& etat;
    TForm1 form1;
    TForm2 form2;
};

// What the application needs before its first window: the style and the desktop's name for it.
void preparerApplication();
