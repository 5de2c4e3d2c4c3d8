#pragma once

#include <QString>

// A game that could be neither recorded nor put in the journal of pending results as the program
// ends (logout, shutdown): nobody is left to read a box, so one French line on standard error
// names the pupil and the result line, for the session's log.
void signalerPartieNonGardee(const QString& joueur, const QString& ligne, const QString& raison);

// A game put in the journal of pending results: the pupil is told in her words, and the
// technical reason goes here, one French line on standard error, for the teacher and the IT.
void signalerPartieEnAttente(const QString& joueur, const QString& ligne, const QString& raison);
