#include "app/tform1.h"

#include "app/tform2.h"
#include "game/annonces.h"
#include "game/erreurs.h"
#include "game/exercice.h"
#include "game/niveaux.h"
#include "game/partie.h"
#include "game/textes.h"
#include "game/verification.h"
#include "players/fiche.h"
#include "players/ligneresultat.h"
#include "players/liste.h"
#include "players/menage.h"
#include "ui/annonce.h"
#include "ui/bureau.h"
#include "ui/couleurs.h"
#include "ui/couverture.h"
#include "ui/imagez.h"
#include "ui/reglages.h"
#include "ui/resultats.h"
#include "ui/widgetjauge.h"
#include "ui/zoom.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <chrono>

namespace {

using palette::kBlanc;
using palette::kFaux;
constexpr int kTicsPause = 5;
constexpr int kTicsPartie = 100;
// After a recording that failed as the pupil leaves: how to leave anyway.
const QString kResteOuvert =
    QStringLiteral("\n\nLe jeu reste ouvert pour garder cette partie. Pour le fermer sans "
                   "l'enregistrer, choisis « Quitter le jeu ».");

void colorer(QLineEdit* boite, quint32 c)
{
    // Mostly the box has that colour already: an equal palette set again still goes down to the
    // box and repaints it.
    const QColor voulue = couleur(c);
    if (boite->palette().color(QPalette::Base) == voulue)
        return;
    QPalette pal = boite->palette();
    pal.setColor(QPalette::Base, voulue);
    boite->setPalette(pal);
}

// A box that already holds the text, as the program put it there (nothing typed since, so
// nothing to undo), is left alone rather than laid out and repainted again.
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

QStringList lignesMemo(const QPlainTextEdit* memo)
{
    const QString texte = memo->toPlainText();
    if (texte.isEmpty())
        return {};
    return texte.split(QLatin1Char('\n'));
}

} // namespace

template <typename F> bool TForm1::garde(F&& corps, const QString& suite)
{
    try {
        corps();
        return true;
    } catch (const Erreur& e) {
        rapportErreur(e.message() + suite);
    } catch (const std::exception&) {
        rapportErreur(QStringLiteral("Une erreur inattendue est survenue. Le jeu continue."));
    }
    return false;
}

TForm1::TForm1(EtatJeu& etatJeu, const Parametres& parametres, QWidget* parent)
    : QMainWindow(parent), etat(etatJeu), dossierEleves(parametres.dossierEleves),
      m_cadence(parametres.cadence), m_aujourdhui(parametres.aujourdhui),
      m_joueur(parametres.dossierEleves)
{
    construireForm1(this);
    preparerAccessibilite();
    zoom = new Zoom(this, MenuItem8);
    if (const QScreen* ecran = screen())
        zoom->demarrer(ecran->availableGeometry().size());
    connect(zoom, &Zoom::change, this, [this] {
        Label4->move(gaucheCentree(Fini->width(), Label4->width()), Label4->y());
        if (isVisible())
            placer();
    });
    Timer1 = new QTimer(this);
    Timer1->setInterval(m_cadence.compteur);
    Timer2 = new QTimer(this);
    Timer2->setInterval(m_cadence.horloge);
    Timer3 = new QTimer(this);
    Timer3->setInterval(m_cadence.pauseInitiale);
    relier();
    Timer1->start();
    FormCreate();
}

TForm1::~TForm1()
{
    // The widgets outlive this class's own members while QWidget deletes them, and a box losing
    // the focus then still reports it: nothing may reach the handlers any more.
    for (QObject* enfant : findChildren<QObject*>()) {
        enfant->removeEventFilter(this);
        QObject::disconnect(enfant, nullptr, this, nullptr);
    }
}

void TForm1::relier()
{
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    connect(Edit9, &QLineEdit::textChanged, this, &TForm1::Edit9Change);
    for (QLineEdit* boite : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8}) {
        boite->installEventFilter(this);
        if (boite != Edit2) {
            // Only digits belong here: keep input methods from slipping other text in.
            boite->setAttribute(Qt::WA_InputMethodEnabled, false);
        }
    }
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(commence, &QPushButton::clicked, this, &TForm1::commenceClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    // Only the pupil's own edits and picks load a player, never text set by the program.
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& texte) {
        m_saisieChargee = texte;
        ComboBox1Change();
    });
    // The box also reports a typed name as picked when it loses the focus; that name is loaded
    // already, and loading it again would throw away what the pupil wrote in the memo since.
    connect(ComboBox1, &QComboBox::textActivated, this, [this](const QString& texte) {
        if (texte == m_saisieChargee)
            return;
        m_saisieChargee = texte;
        ComboBox1Change();
    });
    connect(MenuItem5, &QAction::triggered, this, &TForm1::MenuItem5Click);
    connect(MenuItem7, &QAction::triggered, this, &TForm1::MenuItem7Click);
    connect(MenuItem6, &QAction::triggered, this, &TForm1::MenuItem6Click);
    connect(MenuItem9, &QAction::triggered, this, &TForm1::MenuItem9Click);
    connect(MenuItem10, &QAction::triggered, this, &TForm1::MenuItem10Click);
    connect(MenuItem4, &QAction::triggered, this, &TForm1::MenuItem4Click);
    connect(MenuItem1, &QMenu::aboutToShow, this, &TForm1::MenuItem1Click);
    connect(MenuItem2, &QAction::triggered, this, &TForm1::MenuItem2Click);
}

// ---- Application shell ----

void TForm1::FormCreate()
{
    garde([this] { Toutdebut(); });
    const auto tics = std::chrono::steady_clock::now().time_since_epoch();
    m_aleatoire.seed(static_cast<std::mt19937::result_type>(
        std::chrono::duration_cast<std::chrono::milliseconds>(tics).count()));
    etat.joueur = kPersonne;
    legende(Label3, QStringLiteral("Nombre de niveaux disponibles : 8 \n"
                                   "Passage au niveau suivant : 10 points minimum."));
}

void TForm1::preparerAccessibilite()
{
    annonce = new Annonce(client, Annonce::Silencieuse);
    messageInscription = new Annonce(Entree, Annonce::Affichee);
    messageInscription->setObjectName(QStringLiteral("messageInscription"));
    messageInscription->setGeometry(41, 254, 288, 100);
    QFont police(QStringLiteral("Arial"));
    police.setPixelSize(18);
    police.setBold(true);
    messageInscription->setFont(police);
    // Gone as soon as the pupil starts choosing a name.
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, messageInscription, &QWidget::hide);
    // The folders' list is never shown, yet its rows would be reported as showing.
    ListBox1->setProperty(kSansLignesAccessibles, true);
    // Everything on the play area lies under the entry panel while it is shown.
    cacherSous(Entree, QList<QWidget*>{Label1, Image1, Label2, Edit4, Edit9, Edit1, Edit8, Edit7,
                                       Edit6, Edit3, Edit5, Panel2, Panel1});
}

// The window is placed before it first appears: a window moved once shown lands wherever the
// window manager first put it, often the screen's corner, and its menus with it.
void TForm1::setVisible(bool visible)
{
    if (visible && !m_dejaMontree) {
        m_dejaMontree = true;
        placer();
    }
    QMainWindow::setVisible(visible);
}

void TForm1::placer()
{
    if (const QScreen* ecran = screen())
        move(placeFenetre(ecran->geometry(), ecran->availableGeometry(), size()));
}

void TForm1::closeEvent(QCloseEvent* evenement)
{
    FormClose(evenement);
}

void TForm1::FormClose(QCloseEvent* evenement)
{
    // A failed save keeps the window open: the pupil's points are not thrown away unless the
    // pupil says so.
    if (garde([this] { sauveResultat(); }, kResteOuvert))
        evenement->accept();
    else
        evenement->ignore();
}

void TForm1::MenuItem1Click() {}

void TForm1::MenuItem2Click()
{
    QMessageBox boite(QMessageBox::NoIcon, QString::fromUtf8(reglages::kTitreApplication),
                      QStringLiteral("Ce logiciel vous est proposé par ") +
                          QString::fromUtf8(reglages::kAuteur) + QLatin1Char('\n') +
                          QString::fromUtf8(reglages::kContact),
                      QMessageBox::Ok, this);
    boite.exec();
}

void TForm1::MenuItem4Click()
{
    garde(
        [this] {
            sauveResultat();
            emit quitterDemande();
        },
        kResteOuvert);
}

void TForm1::BitBtn4Click()
{
    if (enregistrerEnAttente())
        emit quitterDemande();
}

void TForm1::MenuItem9Click()
{
    const QRect ecran = QGuiApplication::primaryScreen()->geometry();
    Form2->resize(ecran.width(), ecran.height());
    Form2->move(0, 0);
    horsDeLaBarre(Form2);
    Form2->setVisible(true);
    horsDeLaBarre(Form2);
    // The window manager keeps the game in front of the backdrop, whatever is clicked.
    garderDevant(this, Form2);
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TForm1::MenuItem10Click()
{
    Form2->setVisible(false);
    garderDevant(this, nullptr);
    // Changing a shown window's flags would hide it; it is never on top anyway.
    if (windowFlags() & Qt::WindowStaysOnTopHint) {
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        show();
    }
}

void TForm1::rapportErreur(const QString& message)
{
    QMessageBox boite(QMessageBox::Critical, QString::fromUtf8(reglages::kTitreApplication),
                      message, QMessageBox::Ok | QMessageBox::Cancel, this);
    // A message quotes names and machine names read from files: never taken for markup.
    boite.setTextFormat(Qt::PlainText);
    boite.button(QMessageBox::Cancel)->setText(QStringLiteral("Quitter le jeu"));
    boite.setDefaultButton(QMessageBox::Ok);
    // Escape keeps the game going; only the explicit button ends it.
    boite.setEscapeButton(QMessageBox::Ok);
    if (boite.exec() == QMessageBox::Cancel)
        emit quitterDemande();
}

// ---- Exercises ----

void TForm1::Timer1Timer()
{
    ++etat.compteur;
}

bool TForm1::dejaFait(int n) const
{
    return ::dejaFait(etat.dejaFaits, n);
}

void TForm1::proposer()
{
    for (QLineEdit* saut : {Edit6, Edit7, Edit8})
        colorer(saut, palette::kSaut);
    const Tirage t = tirerExercice(
        etat.nombreMin, etat.nombreMax, etat.compteur, etat.dejaFaits, etat.indexDejaFaits,
        [this](int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_aleatoire); });
    etat.tirage = t.tirage;
    etat.arrivee = t.exercice.arrivee;
    etat.depart = t.exercice.depart;
    etat.difference = t.exercice.difference;
    for (QLineEdit* boite : {Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
        ecrire(boite, QStringLiteral("0"));
    Edit9->setText(QString::number(etat.depart));
    Edit5->setText(QString::number(etat.arrivee));
    etat.question = texteQuestion(etat.depart, etat.arrivee);
    legende(Label2, etat.question);
    annonce->annoncer(annonceQuestion(etat.question));
    colorer(Edit1, kBlanc);
    Edit1->setEnabled(true);
    Edit1->setText(QStringLiteral("0"));
    if (Edit1->isVisible() && Edit1->isEnabled()) {
        Edit1->setFocus(Qt::TabFocusReason);
        Edit1->selectAll();
    }
    etat.reponseJuste = 0;
    BitBtn5->setEnabled(true);
}

// ---- Answer entry and checking ----

QChar TForm1::Edit4KeyPress(QChar key)
{
    return filtreTouche(key);
}

QChar TForm1::Edit1KeyPress(QChar key)
{
    key = filtreTouche(key);
    if (key == QLatin1Char('\r') && !Edit1->text().isEmpty())
        verifier();
    return key;
}

void TForm1::Edit1Change()
{
    legende(Label2, ligneQuestion(etat.question, Edit1->text()));
}

void TForm1::Edit1Exit()
{
    EditExit(Edit1);
    Edit1Change();
}

void TForm1::EditExit(QLineEdit* boite)
{
    if (boite->text().isEmpty())
        boite->setText(QStringLiteral("0"));
}

void TForm1::EditDblClick(QLineEdit* boite)
{
    // The program's own numbers stay: emptying them would leave the Z unreadable.
    if (boite->isReadOnly())
        return;
    boite->clear();
    boite->setFocus(Qt::MouseFocusReason);
}

void TForm1::BitBtn5Click()
{
    if (Edit1->text().isEmpty()) {
        QMessageBox boite(QMessageBox::NoIcon, QString::fromUtf8(reglages::kTitreApplication),
                          QStringLiteral("Tu n'as rien écrit"), QMessageBox::Ok, this);
        boite.exec();
        return;
    }
    verifier();
}

void TForm1::verifier()
{
    if (etat.reponseJuste == 1)
        return;
    const auto sauts = controleEdits678Juges();
    const bool juste = totalJuste(Edit1->text(), etat.difference);
    annonce->annoncer(annonceVerification(juste, sauts, etat.points + (juste ? 1 : 0)));
    if (juste) {
        ++etat.points;
        lescore(etat.points);
        colorer(Edit1, kBlanc);
        etat.attente = 0;
        Timer3->setInterval(m_cadence.pause);
        etat.reponseJuste = 1;
        Timer3->start();
    } else {
        colorer(Edit1, kFaux);
    }
}

void TForm1::controleEdits678()
{
    controleEdits678Juges();
}

std::array<bool, 3> TForm1::controleEdits678Juges()
{
    const auto justes = jugerSauts({Edit9->text(), Edit3->text(), Edit4->text(), Edit5->text(),
                                    Edit6->text(), Edit7->text(), Edit8->text()});
    QLineEdit* const sauts[] = {Edit6, Edit7, Edit8};
    for (std::size_t i = 0; i < justes.size(); ++i)
        colorer(sauts[i], justes[i] ? palette::kSaut : kFaux);
    return justes;
}

void TForm1::Timer3Timer()
{
    ++etat.attente;
    if (etat.attente == kTicsPause) {
        Timer3->stop();
        proposer();
        Edit1->setEnabled(true);
    }
}

bool TForm1::toucheBoite(QLineEdit* boite, QKeyEvent* e)
{
    QChar c;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        c = QLatin1Char('\r');
    else if (e->key() == Qt::Key_Backspace)
        c = QChar(8);
    else if (e->text().isEmpty() || e->modifiers() & (Qt::ControlModifier | Qt::AltModifier) ||
             e->text().front().category() == QChar::Other_Control)
        return false; // not a character: moving the caret, shortcuts, Tab
    else
        c = e->text().front();

    if (boite != Edit1)
        return Edit4KeyPress(c).isNull();
    if (c == QLatin1Char('\r')) {
        // While "Commencer" waits, Enter is its key.
        if (commence->isVisible())
            return false;
        Edit1KeyPress(c);
        return true;
    }
    return Edit1KeyPress(c).isNull();
}

bool TForm1::eventFilter(QObject* objet, QEvent* evenement)
{
    auto* boite = qobject_cast<QLineEdit*>(objet);
    if (!boite)
        return QMainWindow::eventFilter(objet, evenement);
    switch (evenement->type()) {
    case QEvent::KeyPress:
        if (boite != Edit2) {
            bool consomme = false;
            garde([&] { consomme = toucheBoite(boite, static_cast<QKeyEvent*>(evenement)); });
            return consomme;
        }
        break;
    case QEvent::FocusOut: {
        // Opening a menu or another window is not leaving the box.
        const auto raison = static_cast<QFocusEvent*>(evenement)->reason();
        if (raison == Qt::ActiveWindowFocusReason || raison == Qt::PopupFocusReason)
            break;
        if (boite == Edit1)
            Edit1Exit();
        else if (boite != Edit2)
            EditExit(boite);
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (boite != Edit1) {
            EditDblClick(boite);
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(objet, evenement);
}

bool TForm1::focusNextPrevChild(bool suivant)
{
    // Boxes lying under the end-of-game panel cannot be seen: Tab goes straight past them,
    // without giving them the keys on the way (a screen reader would name each one). The entry
    // panel hides what it covers (see preparerAccessibilite).
    if (Fini->isHidden())
        return QMainWindow::focusNextPrevChild(suivant);
    QList<std::pair<QWidget*, Qt::FocusPolicy>> sautes;
    const QWidget* focus = QApplication::focusWidget();
    for (QWidget* w : client->findChildren<QWidget*>()) {
        if (w != Fini && !Fini->isAncestorOf(w) && w != focus && w->focusPolicy() != Qt::NoFocus) {
            sautes.push_back({w, w->focusPolicy()});
            w->setFocusPolicy(Qt::NoFocus);
        }
    }
    const bool trouve = QMainWindow::focusNextPrevChild(suivant);
    for (const auto& [w, politique] : sautes)
        w->setFocusPolicy(politique);
    return trouve;
}

void TForm1::keyPressEvent(QKeyEvent* evenement)
{
    const bool entree = evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter;
    if (entree && commence->isVisible() && commence->isEnabled()) {
        commence->click();
        return;
    }
    QMainWindow::keyPressEvent(evenement);
}

// ---- Game clock, score and gauge ----

void TForm1::Timer2Timer()
{
    garde([this] { avancerHorloge(); });
}

void TForm1::avancerHorloge()
{
    ++etat.tics;
    gaugeProgress(etat.tics);
    lescore(etat.points);
    if (etat.tics == kTicsPartie) {
        Timer2->stop();
        Timer3->stop();
        Edit1->setEnabled(false);
        BitBtn5->setEnabled(false);
        QMessageBox boite(QMessageBox::Information, QStringLiteral("Bravo !"),
                          QStringLiteral("C'est fini pour cette fois."), QMessageBox::Ok, this);
        boite.exec();
        Fini->setVisible(true);
        const int score = etat.points;
        sauveResultat();
        annonce->annoncer(annonceFin(score, score > 0 ? Label4->text() : QString()));
    }
}

void TForm1::gaugeProgress(int percent)
{
    gauge->dessinerJauge(percent);
}

void TForm1::lescore(int score)
{
    gauge->dessinerScore(etat.tics, score);
}

// ---- Levels and the road of a game ----

void TForm1::leniveau()
{
    etat.niveau = niveauPlafonne(etat.niveau);
    if (const auto ligne = ligneNiveau(etat.niveau)) {
        Timer2->setInterval(m_cadence.horlogeNiveau > 0 ? m_cadence.horlogeNiveau : ligne->periode);
        etat.nombreMin = ligne->nombreMin;
        etat.nombreMax = ligne->nombreMax;
    }
    Edit1->setEnabled(true);
    reinitialiser();
}

void TForm1::reinitialiser()
{
    setWindowTitle(titreFenetre(etat.joueur, etat.niveau));
    etat.points = 0;
    etat.tics = 0;
    gaugeProgress(0);
    lescore(0);
}

void TForm1::donnerPolicesDifferees()
{
    for (const auto& [boite, police] : std::exchange(policesDifferees, {}))
        zoom->changerPolice(boite, police);
}

void TForm1::jouer()
{
    donnerPolicesDifferees();
    Timer2->stop();
    // A pause still running would put up a scorable exercise before "Commencer".
    Timer3->stop();
    leniveau();
    commence->setVisible(true);
    Entree->setVisible(false);
    BitBtn1->setEnabled(false);
    etat.dejaSauve = 0;
}

void TForm1::commenceClick()
{
    commence->setVisible(false);
    etat.dejaSauve = 0;
    leniveau();
    BitBtn5->setEnabled(true);
    Timer2->start();
    Timer3->stop();
    proposer();
}

void TForm1::BitBtn1Click()
{
    // Only a pupil whose record was loaded plays; the seat holds that pupil again first.
    if (!m_joueur.charge() || m_joueur.nom() != etat.joueur ||
        !ficheExiste(dossierEleves, etat.joueur))
        return;
    garde([this] {
        m_joueur.reprendre();
        jouer();
    });
}

void TForm1::BitBtn2Click()
{
    if (!enregistrerEnAttente())
        return;
    Fini->setVisible(false);
    jouer();
}

void TForm1::BitBtn3Click()
{
    if (!enregistrerEnAttente())
        return;
    Fini->setVisible(false);
    Entree->setVisible(true);
    Edit1->setEnabled(false);
    m_saisieChargee.clear();
    m_joueur.liberer();
}

bool TForm1::enregistrerEnAttente()
{
    // Points are still there only when recording the game failed: leaving the end-of-game panel
    // would throw them away, so the recording is tried again first.
    return garde([this] { sauveResultat(); });
}

void TForm1::MenuItem5Click()
{
    garde([this] { changerNiveau(-1); });
}

void TForm1::MenuItem7Click()
{
    garde([this] { changerNiveau(+1); });
}

void TForm1::changerNiveau(int pas)
{
    if (Entree->isVisible())
        return;
    if (pas < 0 ? etat.niveau > 1 : etat.niveau < kNiveauMax) {
        const Commandes avant = commandes();
        Edit1->setEnabled(false);
        BitBtn5->setEnabled(false);
        try {
            sauveResultat();
        } catch (...) {
            rendre(avant);
            throw;
        }
        etat.niveau = etat.niveau + pas;
        jouer();
    }
    Fini->setVisible(false);
}

void TForm1::MenuItem6Click()
{
    if (Fini->isVisible())
        return;
    const Commandes avant = commandes();
    Timer2->stop();
    Timer3->stop();
    Edit1->setEnabled(false);
    BitBtn5->setEnabled(false);
    if (!garde([this] { sauveResultat(); })) {
        rendre(avant);
        return;
    }
    Fini->setVisible(false);
    Entree->setVisible(true);
    Edit1->setEnabled(false);
    commence->setVisible(false);
    m_saisieChargee.clear();
    m_joueur.liberer();
}

TForm1::Commandes TForm1::commandes() const
{
    return {Timer2->isActive(), Timer3->isActive(), Edit1->isEnabled(), BitBtn5->isEnabled()};
}

void TForm1::rendre(const Commandes& avant)
{
    if (avant.horloge)
        Timer2->start();
    if (avant.pause)
        Timer3->start();
    Edit1->setEnabled(avant.reponse);
    BitBtn5->setEnabled(avant.verifier);
}

void TForm1::sauveResultat()
{
    if (etat.points == 0)
        return;
    const int niveauAvant = etat.niveau;
    const Decision decision = deciderNiveau(etat.niveau, etat.points);
    etat.niveau = decision.niveau;
    const QString ligne =
        ligneResultat(QLocale::system().toString(m_aujourdhui(), QLocale::ShortFormat),
                      decision.niveauJoue, etat.nombreMin, etat.nombreMax, etat.points);
    try {
        enregistrer(etat.joueur, ligne, decision.promu);
    } catch (...) {
        // Nothing was recorded, so nobody moves up: a retry decides afresh.
        etat.niveau = niveauAvant;
        throw;
    }
    // The level the record now holds, which a teacher's edit may have set.
    Decision annoncee = decision;
    annoncee.niveau = etat.niveau;
    legende(Label4, messageFin(annoncee));
    Label4->move(gaucheCentree(Fini->width(), Label4->width()), Label4->y());
    etat.points = 0;
}

// ---- Players ----

void TForm1::ComboBox1Change()
{
    // Only a name that loaded counts as loaded: picking it again after a failure retries.
    if (!garde([this] { chargeinfos(); }) || !m_joueur.charge())
        m_saisieChargee.clear();
}

void TForm1::chargeinfos()
{
    chargerJoueur(ComboBox1->currentText());
}

void TForm1::chargerJoueur(const QString& nom)
{
    Memo1->clear();
    etat.joueur = nom;
    BitBtn1->setEnabled(false);
    if (!m_joueur.charger(nom))
        return;
    const Fiche& fiche = m_joueur.fiche();
    etat.niveau = fiche.niveau;
    montrerHistorique(fiche.historique);
    BitBtn1->setEnabled(true);
    setWindowTitle(titreFenetre(etat.joueur, etat.niveau));
}

void TForm1::montrerHistorique(const QStringList& historique)
{
    Memo1->setPlainText(texteResultats(historique));
    Memo1->document()->setModified(false);
}

void TForm1::ajouterAuMemo(const QString& ligne)
{
    // One block more at the end, as a reload of the file would show it, without building the
    // whole box again; a history of one empty line shows as an empty box, yet has a line.
    QTextCursor curseur(Memo1->document());
    curseur.movePosition(QTextCursor::End);
    if (m_joueur.fiche().historique.size() > 1)
        curseur.insertBlock();
    curseur.insertText(ligne);
    // The recorded line is the file's now: it cannot be undone from the box.
    Memo1->document()->clearUndoRedoStacks();
    Memo1->document()->setModified(false);
}

bool TForm1::historiqueSaisi() const
{
    return Memo1->document()->isModified() &&
           Memo1->toPlainText() != texteAffiche(m_joueur.fiche().historique);
}

void TForm1::enregistrer(const QString& nom, const QString& ligne, bool promotion)
{
    if (etat.points != 0 && etat.joueur != kPersonne && etat.dejaSauve != 1 && m_joueur.charge() &&
        m_joueur.nom() == nom) {
        const bool touche = Memo1->document()->isModified();
        const bool saisi = touche && historiqueSaisi();
        const QStringList lignes = saisi ? lignesMemo(Memo1) : QStringList();
        const Enregistrement fait = m_joueur.enregistrer(
            etat.niveau, promotion, saisi ? &lignes : nullptr, ligne, QDateTime::currentDateTime());
        etat.niveau = fait.fiche.niveau;
        etat.dejaSauve = 1;
        // The box shows the file: the new line only, unless the file or the box was changed.
        if (fait.relue || touche)
            montrerHistorique(fait.fiche.historique);
        else
            ajouterAuMemo(ligne);
        BitBtn1->setEnabled(true);
        setWindowTitle(titreFenetre(etat.joueur, etat.niveau));
    }
    etat.dejaSauve = 1;
}

void TForm1::inscrit(const QString& nom, const QString& niveauTexte, const QString& dossier)
{
    creerFiche(dossier, nom, niveauTexte);
}

void TForm1::Toutdebut()
{
    creerDossier(dossierEleves);
    nettoyerProvisoires(dossierEleves);
    const Liste liste = listerDossier(dossierEleves);
    ComboBox1->clear();
    ListBox1->addItems(liste.dossiers);
    ComboBox1->addItems(liste.joueurs);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(kQuiJoue);
    m_saisieChargee.clear();
}

void TForm1::Button5Click()
{
    const QString nom = Edit2->text();
    const bool nouveau = !ficheExiste(dossierEleves, nom);
    if (garde([&] { inscrire(nom); }) && nouveau && ficheExiste(dossierEleves, nom))
        messageInscription->annoncer(annonceInscription(nom));
}

void TForm1::inscrire(const QString& candidat)
{
    const Inscription verdict =
        examinerInscription(dossierEleves, candidat, listerDossier(dossierEleves).joueurs);
    if (!verdict.raison.isEmpty()) {
        QMessageBox boite(QMessageBox::Information, QString::fromUtf8(reglages::kTitreApplication),
                          verdict.raison, QMessageBox::Ok, this);
        boite.exec();
        return;
    }
    if (!verdict.possible)
        return;
    exigerDossier(dossierEleves);
    inscrit(verdict.nom, QStringLiteral("1"), dossierEleves);
    Toutdebut();
}
