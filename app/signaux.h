#pragma once

class TForm1;

// Logout and shutdown send SIGTERM, a closed terminal SIGHUP: both record the game in progress
// and end the program with code 0. No box opens, since nobody may be left to answer it: a
// recording that fails is put aside (TForm1::finirSurSignal). Call once, after the window exists.
void fermerSurSignaux(TForm1& fenetre);

// A write past a file-size limit must fail like any other write, with its own message,
// rather than kill the program with the game in progress.
void ignorerDepassementTaille();
