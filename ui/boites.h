#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The game's message boxes, modal over `parent`, with OK only; the title is the game's name
// unless one is given.
void direDansUneBoite(QWidget* parent, const QString& texte,
                      QMessageBox::Icon icone = QMessageBox::NoIcon,
                      const QString& titre = QString());

// A failure: OK (or Escape) goes on with the game, « Quitter le jeu » ends it; true for the
// latter.
bool erreurFautIlQuitter(QWidget* parent, const QString& message);
