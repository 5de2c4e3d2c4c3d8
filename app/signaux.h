#pragma once

class QWidget;

// Logout and shutdown send SIGTERM, a closed terminal SIGHUP: both close the window as the
// pupil would, so the game in progress is recorded, and then the program ends with code 0.
// A close that fails (the recording could not be written) leaves the window open with its
// error report, as a close by hand does. Call once, after the window exists.
void fermerSurSignaux(QWidget& fenetre);

// A write past a file-size limit must fail like any other write, with its own message,
// rather than kill the program with the game in progress.
void ignorerDepassementTaille();
