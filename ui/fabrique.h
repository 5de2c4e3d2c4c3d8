#pragma once

#include "ui/disposition.h"

#include <QFont>
#include <QPalette>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// How the main window's widgets are made: faces, sizes, colours and places, shared by the
// window's layout (form1ui) and its entry panel (panneauentree).
namespace fabrique {

enum Style { Normal = 0, Gras = 1, Italique = 2 };

inline const QString kTimes = QStringLiteral("Times New Roman");
inline const QString kArial = QStringLiteral("Arial");

QFont fonte(const QString& face, int pixels, int style);
void couleurTexte(QWidget* w, quint32 texte);
void police(QWidget* w, const QString& face, int pixels, quint32 texte, int style = Normal);
void fond(QWidget* w, quint32 c, QPalette::ColorRole role);
// The object name and the place the table gives `w`.
void placer(QWidget* w, const disposition::Place& p);

template <typename W> W* place(W* w, const disposition::Place& p)
{
    placer(w, p);
    return w;
}

// Sized by the caller once its font is set: measuring it first in the default font is wasted.
QLabel* etiquette(QWidget* parent, const disposition::Place& p, const QString& texte);
QPushButton* bouton(QWidget* parent, const disposition::Place& p, const char* texte);
// A panel's frame and background; `f` may be a panel of its own class.
void habillerPanneau(QFrame* f, quint32 couleurFond, bool biseau);
// What a screen reader says of a widget whose text alone does not tell what it is for.
void nommer(QWidget* w, const QString& nom, const QString& description = {});

// Colours the box's background; a box that has that colour already is left alone (an equal
// palette set again still goes down to the box and repaints it).
void colorer(QLineEdit* boite, quint32 c);
// A box that already holds the text, as the program put it there (nothing typed since, so
// nothing to undo), is left alone rather than laid out and repainted again.
void ecrire(QLineEdit* boite, const QString& texte);
// A label's text, and the label sized to it.
void legende(QLabel* label, const QString& texte);

} // namespace fabrique
