#pragma once

class QComboBox;
class QString;
class QWidget;

// Lets Enter press the push button that has the keyboard focus, as Space does. Qt gives Enter to
// the focused button only inside dialogs; in the main window a pupil who tabs to "Jouer" expects
// Enter to work too.
//
//   entreeAppuieLesBoutons(fenetre); // once, after every button exists
void entreeAppuieLesBoutons(QWidget* fenetre);

// Selects the prompt of an editable combo box whenever the keys arrive in it, however they came
// (Tab, or the window becoming active), so the first letter typed replaces the prompt.
//
//   inviteSelectionnee(ComboBox1, QStringLiteral("Qui joue ?"));
void inviteSelectionnee(QComboBox* boite, const QString& invite);

// Gives the keys to the first control of a panel each time the panel appears, so a keyboard
// pupil starts there rather than in a box the panel now covers.
//
//   focusALApparition(Fini, BitBtn2);
void focusALApparition(QWidget* panneau, QWidget* premier);
