#pragma once

#include <QChar>
#include <QList>
#include <functional>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QObject;
class QPushButton;
class QString;
class QWidget;

// Lets Enter press the push button that has the keyboard focus, as Space does. Qt gives Enter to
// the focused button only inside dialogs; in the main window a pupil who tabs to "Jouer" expects
// Enter to work too.
//
//   entreeAppuieLesBoutons(fenetre); // once, after every button exists
void entreeAppuieLesBoutons(QWidget* fenetre);

// While a box shows its prompt, the first key that types (a letter, a paste, Backspace) replaces
// it whole, and a click or the keys arriving select it: the prompt is never part of a name.
//
//   inviteRemplacee(ComboBox1, QStringLiteral("Qui joue ?"));
//   inviteRemplacee(Edit2, QStringLiteral("Inscrire nouveau joueur ici."));
void inviteRemplacee(QComboBox* boite, const QString& invite);
void inviteRemplacee(QLineEdit* boite, const QString& invite);

// Gives the keys to the first control of a panel each time the panel appears, so a keyboard
// pupil starts there rather than in a box the panel now covers.
//
//   focusALApparition(Fini, BitBtn2);
void focusALApparition(QWidget* panneau, QWidget* premier);

// The character a key press gives the game's boxes: Enter as '\r', Backspace as 8, the typed
// character otherwise; null for what is not a character (the caret keys, shortcuts, Tab), which
// the box handles as usual.
QChar caractereDeTouche(const QKeyEvent* touche);

// What a window does with the boxes of the Z. `caractere` is given each character typed and says
// whether the key goes no further; `quittee` is told when the keys go to another widget of the
// window (a menu or another window opening is not leaving the box); `doubleClic` says whether it
// took the double click.
struct ReactionsBoites {
    std::function<bool(QLineEdit*, QChar)> caractere;
    std::function<void(QLineEdit*)> quittee;
    std::function<bool(QLineEdit*)> doubleClic;
};

// One filter on all the boxes, owned by `parent`; delete it before the boxes' owner goes.
//
//   QObject* filtre = installerReactions({Edit1, Edit3}, {caractere, quittee, doubleClic}, this);
QObject* installerReactions(const QList<QLineEdit*>& boites, ReactionsBoites reactions,
                            QObject* parent);

// The play area's boxes and the registration box, for installerClavierDuJeu.
struct BoitesDuJeu {
    QLineEdit* reponse;         // the answer box
    QList<QLineEdit*> chiffres; // the other boxes of the Z
    QLineEdit* nom;             // the registration box
    QWidget* commencer;         // "Commencer", which takes Enter while it is shown
};

// The keys, exits and double clicks of the game's boxes, as installerReactions. Only what
// filtreTouche lets through is typed in the answer box and the Z's, and no input method slips
// other text in; Enter in the answer box calls `verifier` when it holds something, unless
// "Commencer" waits. A box of numbers left empty shows 0 again (then `reponseQuittee` for the
// answer box). A double click empties a box the pupil writes in, but selects a word of the
// answer box. The registration box takes any name.
//
//   installerClavierDuJeu({Edit1, {Edit3, Edit9}, Edit2, commence}, verifier, majLegende, this);
QObject* installerClavierDuJeu(const BoitesDuJeu& boites, std::function<void()> verifier,
                               std::function<void()> reponseQuittee, QObject* parent);

// Enter that no widget of `fenetre` took presses `bouton` while it is shown and enabled.
//
//   entreeLance(this, commence);
void entreeLance(QWidget* fenetre, QPushButton* bouton);

// Tab and Shift+Tab while `panneau` is shown over the other widgets of `racine`: straight past
// what it covers, without giving them the keys on the way (a screen reader would name each
// one). `suivre` is the window's own move of the focus.
//
//   return tabulerSurLePanneau(client, Fini, [&] { return QMainWindow::focusNextPrevChild(s); });
bool tabulerSurLePanneau(QWidget* racine, QWidget* panneau, const std::function<bool()>& suivre);

// Calls `avant` each time the list of `boite` is about to open (a click, F4, Alt+Down), so that
// it can be filled as things stand now.
//
//   avantLaListe(ComboBox1, [this] { rafraichirListe(); });
void avantLaListe(QComboBox* boite, std::function<void()> avant);
