#include "ui/clavier.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

class EntreeAppuie : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() != QEvent::KeyPress)
            return false;
        const auto* touche = static_cast<QKeyEvent*>(evenement);
        const bool entree = touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter;
        // A held key would press the button again and again.
        if (!entree || touche->isAutoRepeat() || (touche->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* bouton = qobject_cast<QPushButton*>(objet);
        // Buttons of dialogs already take Enter themselves.
        if (!bouton || bouton->autoDefault() || !bouton->isEnabled())
            return false;
        bouton->click();
        return true;
    }
};

class InviteSelectionnee : public QObject {
public:
    InviteSelectionnee(QComboBox* boite, const QString& invite)
        : QObject(boite), m_boite(boite), m_invite(invite)
    {
    }

protected:
    bool eventFilter(QObject* /*objet*/, QEvent* evenement) override
    {
        // A click places the caret where the pupil clicked: leave it there.
        if (evenement->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent*>(evenement)->reason() != Qt::MouseFocusReason &&
            m_boite->lineEdit() && m_boite->currentText() == m_invite)
            m_boite->lineEdit()->selectAll();
        return false;
    }

private:
    QComboBox* m_boite;
    QString m_invite;
};

class FocusALApparition : public QObject {
public:
    FocusALApparition(QWidget* panneau, QWidget* premier) : QObject(panneau), m_premier(premier) {}

protected:
    bool eventFilter(QObject* /*objet*/, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::Show && m_premier->isEnabled())
            m_premier->setFocus(Qt::TabFocusReason);
        return false;
    }

private:
    QWidget* m_premier;
};

} // namespace

void entreeAppuieLesBoutons(QWidget* fenetre)
{
    auto* filtre = new EntreeAppuie(fenetre);
    for (QPushButton* bouton : fenetre->findChildren<QPushButton*>())
        bouton->installEventFilter(filtre);
}

void inviteSelectionnee(QComboBox* boite, const QString& invite)
{
    boite->installEventFilter(new InviteSelectionnee(boite, invite));
}

void focusALApparition(QWidget* panneau, QWidget* premier)
{
    panneau->installEventFilter(new FocusALApparition(panneau, premier));
}
