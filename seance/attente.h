#pragma once

#include <QString>

// A game that could not be recorded as the program ends (logout, shutdown): nobody is left to
// read a box, so it is kept here. Today one French line on standard error naming the pupil and
// the result line; a journal of pending results will take it later.
void mettreEnAttente(const QString& joueur, const QString& ligne, const QString& raison);
