#include "ui/clavier.h"

#include "game/verification.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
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

// The prompt is never edited: a name typed into "Inscrire nouveau joueur ici." would register
// as "Inscrire nouveauTom joueur ici.". Watches both the widget that gets the keys (the combo
// box hands them on to its line without an event of its own) and the line that gets the mouse.
class InviteRemplacee : public QObject {
public:
    InviteRemplacee(QWidget* clavier, QLineEdit* ligne, const QString& invite)
        : QObject(clavier), m_ligne(ligne), m_invite(invite)
    {
        clavier->installEventFilter(this);
        if (ligne != clavier)
            ligne->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*objet*/, QEvent* evenement) override
    {
        // The line's text is read only for the events acted on: the line also sends events
        // while it is being destroyed, when its text is already freed.
        const auto invite = [this] { return m_ligne->text() == m_invite; };
        switch (evenement->type()) {
        case QEvent::FocusIn:
        case QEvent::ContextMenu: // its "Coller" then replaces the prompt
            if (invite())
                m_ligne->selectAll();
            break;
        case QEvent::MouseButtonRelease:
            // After the press placed the caret; the middle button pastes on its release.
            if (static_cast<QMouseEvent*>(evenement)->button() != Qt::RightButton && invite())
                m_ligne->selectAll();
            break;
        case QEvent::KeyPress: {
            const auto* touche = static_cast<QKeyEvent*>(evenement);
            const QChar c = caractereDeTouche(touche);
            if (((!c.isNull() && c != QLatin1Char('\r')) || touche->key() == Qt::Key_Delete ||
                 touche->matches(QKeySequence::Paste)) &&
                invite())
                m_ligne->selectAll();
            break;
        }
        case QEvent::InputMethod:
            if (!static_cast<QInputMethodEvent*>(evenement)->commitString().isEmpty() && invite())
                m_ligne->selectAll();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit* m_ligne;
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

// See entreeLance.
class EntreeLance : public QObject {
public:
    EntreeLance(QWidget* fenetre, QPushButton* bouton)
        : QObject(fenetre), m_fenetre(fenetre), m_bouton(bouton)
    {
    }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (objet != m_fenetre || evenement->type() != QEvent::KeyPress)
            return false;
        const int touche = static_cast<QKeyEvent*>(evenement)->key();
        if ((touche != Qt::Key_Return && touche != Qt::Key_Enter) || !m_bouton->isVisible() ||
            !m_bouton->isEnabled())
            return false;
        m_bouton->click();
        evenement->accept();
        return true;
    }

private:
    QWidget* m_fenetre;
    QPushButton* m_bouton;
};

class Reactions : public QObject {
public:
    Reactions(ReactionsBoites reactions, QObject* parent)
        : QObject(parent), m_reactions(std::move(reactions))
    {
    }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        auto* boite = qobject_cast<QLineEdit*>(objet);
        if (!boite)
            return false;
        switch (evenement->type()) {
        case QEvent::KeyPress: {
            const QChar c = caractereDeTouche(static_cast<QKeyEvent*>(evenement));
            return !c.isNull() && m_reactions.caractere(boite, c);
        }
        case QEvent::FocusOut: {
            // Opening a menu or another window is not leaving the box.
            const auto raison = static_cast<QFocusEvent*>(evenement)->reason();
            if (raison != Qt::ActiveWindowFocusReason && raison != Qt::PopupFocusReason)
                m_reactions.quittee(boite);
            return false;
        }
        case QEvent::MouseButtonDblClick:
            return m_reactions.doubleClic(boite);
        default:
            return false;
        }
    }

private:
    ReactionsBoites m_reactions;
};

// Calls `avant` before the roster's list opens (a click, F4, Alt+Down), so that it shows the
// class as the folder holds it now: other seats register pupils too.
class AvantLaListe : public QObject {
public:
    AvantLaListe(QObject* parent, std::function<void()> avant)
        : QObject(parent), m_avant(std::move(avant))
    {
    }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::MouseButtonPress)
            m_avant();
        if (evenement->type() == QEvent::KeyPress) {
            const auto* touche = static_cast<QKeyEvent*>(evenement);
            if (touche->key() == Qt::Key_F4 ||
                ((touche->key() == Qt::Key_Down || touche->key() == Qt::Key_Up) &&
                 (touche->modifiers() & Qt::AltModifier)))
                m_avant();
        }
        return QObject::eventFilter(objet, evenement);
    }

private:
    std::function<void()> m_avant;
};

} // namespace

QChar caractereDeTouche(const QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return QLatin1Char('\r');
    if (e->key() == Qt::Key_Backspace)
        return QChar(8);
    if (e->text().isEmpty() || e->modifiers() & (Qt::ControlModifier | Qt::AltModifier) ||
        e->text().front().category() == QChar::Other_Control)
        return {};
    return e->text().front();
}

QObject* installerReactions(const QList<QLineEdit*>& boites, ReactionsBoites reactions,
                            QObject* parent)
{
    auto* filtre = new Reactions(std::move(reactions), parent);
    for (QLineEdit* boite : boites)
        boite->installEventFilter(filtre);
    return filtre;
}

bool tabulerSurLePanneau(QWidget* racine, QWidget* panneau, const std::function<bool()>& suivre)
{
    if (panneau->isHidden())
        return suivre();
    QList<std::pair<QWidget*, Qt::FocusPolicy>> sautes;
    const QWidget* focus = QApplication::focusWidget();
    for (QWidget* w : racine->findChildren<QWidget*>()) {
        if (w != panneau && !panneau->isAncestorOf(w) && w != focus &&
            w->focusPolicy() != Qt::NoFocus) {
            sautes.push_back({w, w->focusPolicy()});
            w->setFocusPolicy(Qt::NoFocus);
        }
    }
    const bool trouve = suivre();
    for (const auto& [w, politique] : sautes)
        w->setFocusPolicy(politique);
    return trouve;
}

void entreeAppuieLesBoutons(QWidget* fenetre)
{
    auto* filtre = new EntreeAppuie(fenetre);
    for (QPushButton* bouton : fenetre->findChildren<QPushButton*>())
        bouton->installEventFilter(filtre);
}

void inviteRemplacee(QComboBox* boite, const QString& invite)
{
    new InviteRemplacee(boite, boite->lineEdit(), invite);
}

void inviteRemplacee(QLineEdit* boite, const QString& invite)
{
    new InviteRemplacee(boite, boite, invite);
}

void focusALApparition(QWidget* panneau, QWidget* premier)
{
    panneau->installEventFilter(new FocusALApparition(panneau, premier));
}

void avantLaListe(QComboBox* boite, std::function<void()> avant)
{
    boite->installEventFilter(new AvantLaListe(boite, std::move(avant)));
}

namespace {

void remettreZero(QLineEdit* boite)
{
    if (boite->text().isEmpty())
        boite->setText(QStringLiteral("0"));
}

} // namespace

QObject* installerClavierDuJeu(const BoitesDuJeu& boites, std::function<void()> verifier,
                               std::function<void()> reponseQuittee, QObject* parent)
{
    QList<QLineEdit*> toutes{boites.reponse, boites.nom};
    toutes += boites.chiffres;
    for (QLineEdit* boite : toutes) {
        // Only digits belong here: keep input methods from slipping other text in.
        if (boite != boites.nom)
            boite->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    ReactionsBoites reactions;
    reactions.caractere = [boites, verifier = std::move(verifier)](QLineEdit* boite, QChar c) {
        if (boite == boites.nom)
            return false;
        const QChar passe = filtreTouche(c);
        if (boite != boites.reponse || c != QLatin1Char('\r'))
            return passe.isNull();
        // While "Commencer" waits, Enter is its key.
        if (boites.commencer->isVisible())
            return false;
        if (passe == QLatin1Char('\r') && !boites.reponse->text().isEmpty())
            verifier();
        return true;
    };
    reactions.quittee = [boites, reponseQuittee = std::move(reponseQuittee)](QLineEdit* boite) {
        if (boite == boites.nom)
            return;
        remettreZero(boite);
        if (boite == boites.reponse)
            reponseQuittee();
    };
    reactions.doubleClic = [boites](QLineEdit* boite) {
        if (boite == boites.reponse)
            return false;
        // The program's own numbers stay: emptying them would leave the Z unreadable.
        if (!boite->isReadOnly()) {
            boite->clear();
            boite->setFocus(Qt::MouseFocusReason);
        }
        return true;
    };
    return installerReactions(toutes, std::move(reactions), parent);
}

void entreeLance(QWidget* fenetre, QPushButton* bouton)
{
    fenetre->installEventFilter(new EntreeLance(fenetre, bouton));
}
