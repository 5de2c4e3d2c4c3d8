#pragma once

#include <chrono>

class TForm1;

// How long the program waits for itself once a signal asked it to end.
struct DelaisDeFin {
    // For the window's thread to answer the signal: past it, that thread is stuck (on a file,
    // say) and the program ends as the signal would have ended it, with one line on standard
    // error, so that logout and shutdown never wait on it.
    std::chrono::seconds reponse{5};
    // For the game in progress to be recorded once the window answered.
    std::chrono::seconds enregistrement{30};
};

// Logout and shutdown send SIGTERM, a closed terminal SIGHUP: both record the game in progress
// and end the program with code 0. No box opens, since nobody may be left to answer it: a
// recording that fails is put aside (TForm1::finirSurSignal). Call once, after the window exists.
void fermerSurSignaux(TForm1& fenetre, const DelaisDeFin& delais = {});

// A write past a file-size limit must fail like any other write, with its own message,
// rather than kill the program with the game in progress.
void ignorerDepassementTaille();
