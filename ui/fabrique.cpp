/*
 * Builds and dresses widgets from plain values: a $BBGGRR colour, a size in pixels, a row of the
 * place table. Colour changes start from the widget's current palette and replace only the roles
 * they name, so text and background can be set in either order. The makers of labels and buttons
 * name and place them, but leave font and colours to the caller.
 */
#include "ui/fabrique.h"

#include "ui/couleurs.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace fabrique {

QFont fonte(const QString& face, int pixels, int style)
{
    QFont f(face);
    // In pixels, like the table's places, so text keeps its proportion to the boxes whatever the
    // screen's resolution.
    f.setPixelSize(pixels);
    f.setBold(style & Gras);
    f.setItalic(style & Italique);
    return f;
}

void couleurTexte(QWidget* w, quint32 texte)
{
    QPalette pal = w->palette();
    // A button keeps the style's own disabled text, so that "Jouer" and "Vérifier" look
    // disabled while they are.
    const bool estBouton = qobject_cast<QAbstractButton*>(w) != nullptr;
    // Labels draw with WindowText, line edits with Text and buttons with ButtonText: setting all
    // three serves any of them.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        if (estBouton) {
            pal.setColor(QPalette::Active, role, couleur(texte));
            pal.setColor(QPalette::Inactive, role, couleur(texte));
        } else {
            pal.setColor(role, couleur(texte));
        }
    }
    w->setPalette(pal);
}

void police(QWidget* w, const QString& face, int pixels, quint32 texte, int style)
{
    w->setFont(fonte(face, pixels, style));
    couleurTexte(w, texte);
}

void fond(QWidget* w, quint32 c, QPalette::ColorRole role)
{
    QPalette pal = w->palette();
    pal.setColor(role, couleur(c));
    w->setPalette(pal);
    // A plain child widget does not paint its Window colour unless asked to.
    if (role == QPalette::Window)
        w->setAutoFillBackground(true);
}

void placer(QWidget* w, const disposition::Place& p)
{
    w->setObjectName(QString::fromLatin1(p.nom));
    w->setGeometry(p.place);
}

QLabel* etiquette(QWidget* parent, const disposition::Place& p, const QString& texte)
{
    return place(new QLabel(texte, parent), p);
}

QPushButton* bouton(QWidget* parent, const disposition::Place& p, const char* texte)
{
    return place(new QPushButton(QString::fromUtf8(texte), parent), p);
}

void habillerPanneau(QFrame* f, quint32 couleurFond, bool biseau)
{
    if (biseau) {
        f->setFrameStyle(QFrame::Panel | QFrame::Raised);
        f->setLineWidth(1);
    }
    fond(f, couleurFond, QPalette::Window);
}

void nommer(QWidget* w, const QString& nom, const QString& description)
{
    // An empty part leaves what the widget has, so a button can keep its caption as its spoken
    // name.
    if (!nom.isEmpty())
        w->setAccessibleName(nom);
    if (!description.isEmpty())
        w->setAccessibleDescription(description);
}

void colorer(QLineEdit* boite, quint32 c)
{
    const QColor voulue = couleur(c);
    if (boite->palette().color(QPalette::Base) == voulue)
        return;
    QPalette pal = boite->palette();
    pal.setColor(QPalette::Base, voulue);
    boite->setPalette(pal);
}

void ecrire(QLineEdit* boite, const QString& texte)
{
    if (boite->text() == texte && !boite->isUndoAvailable())
        return;
    boite->setText(texte);
}

void legende(QLabel* label, const QString& texte)
{
    label->setText(texte);
    label->adjustSize();
}

} // namespace fabrique
