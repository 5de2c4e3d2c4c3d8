#include "app/tform1.h"

#include "app/tform2.h"
#include "game/annonces.h"
#include "game/erreurs.h"
#include "game/niveaux.h"
#include "game/partie.h"
#include "game/textes.h"
#include "game/verification.h"
#include "ui/annonce.h"
#include "ui/boites.h"
#include "ui/bureau.h"
#include "ui/clavier.h"
#include "ui/commandes.h"
#include "ui/couleurs.h"
#include "ui/couverture.h"
#include "ui/disposition.h"
#include "ui/fabrique.h"
#include "ui/imagez.h"
#include "ui/reglages.h"
#include "ui/resultats.h"
#include "ui/widgetjauge.h"
#include "ui/zoom.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace {

using namespace fabrique;
using palette::kBlanc;
using palette::kFaux;
// After a recording that failed as the pupil leaves: how to leave anyway.
const QString kResteOuvert =
    QStringLiteral("\n\nLe jeu reste ouvert pour garder cette partie. Pour le fermer sans "
                   "l'enregistrer, choisis « Quitter le jeu ».");

} // namespace

template <typename F> bool TForm1::garde(F&& corps, const QString& suite)
{
    try {
        corps();
        return true;
    } catch (const Erreur& e) {
        rapportErreur(e.message() + suite);
    } catch (const std::exception&) {
        rapportErreur(kErreurInattendue);
    }
    return false;
}

TForm1::TForm1(Seance& laSeance, QWidget* parent)
    : QMainWindow(parent), seance(laSeance), etat(laSeance.etat)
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
    Timer1 = seance.Timer1;
    Timer2 = seance.Timer2;
    Timer3 = seance.Timer3;
    relier();
    relierSeance();
    FormCreate();
}

TForm1::~TForm1()
{
    // The widgets outlive this class's own members while QWidget deletes them, and a box losing
    // the focus then still reports it: nothing may reach the handlers any more.
    delete m_reactions;
    for (QObject* enfant : findChildren<QObject*>())
        QObject::disconnect(enfant, nullptr, this, nullptr);
    QObject::disconnect(&seance, nullptr, this, nullptr);
    seance.lireHistorique({});
}

void TForm1::relier()
{
    connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    m_reactions = installerClavierDuJeu(
        {Edit1, {Edit3, Edit4, Edit5, Edit6, Edit7, Edit8}, Edit2, commence},
        [this] { garde([this] { verifier(); }); }, [this] { Edit1Change(); }, this);
    entreeLance(this, commence);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(commence, &QPushButton::clicked, this, &TForm1::commenceClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Entree, &PanneauEntree::listeAOuvrir, this, &TForm1::rafraichirListe);
    connect(Entree, &PanneauEntree::saisie, this, [this] {
        // The server may be back: looked at again as the pupil types.
        if (seance.dossierAbsent())
            rafraichirListe();
    });
    connect(Entree, &PanneauEntree::choisi, this, &TForm1::ComboBox1Change);
    connect(MenuItem5, &QAction::triggered, this, &TForm1::MenuItem5Click);
    connect(MenuItem7, &QAction::triggered, this, &TForm1::MenuItem7Click);
    connect(MenuItem6, &QAction::triggered, this, &TForm1::MenuItem6Click);
    connect(MenuItem9, &QAction::triggered, this, &TForm1::MenuItem9Click);
    connect(MenuItem10, &QAction::triggered, this, &TForm1::MenuItem10Click);
    connect(MenuItem4, &QAction::triggered, this, &TForm1::MenuItem4Click);
    connect(MenuItem2, &QAction::triggered, this, &TForm1::MenuItem2Click);
}

// Direct connections: each signal is rendered at once, inside the step that sends it.
void TForm1::relierSeance()
{
    connect(&seance, &Seance::preparation, this, &TForm1::donnerPolicesDifferees);
    connect(&seance, &Seance::niveauApplique, this, [this] { Edit1->setEnabled(true); });
    connect(&seance, &Seance::remiseAZero, this, [this] {
        setWindowTitle(titreFenetre(etat.joueur, etat.niveau));
        gaugeProgress(0);
        lescore(0);
    });
    connect(&seance, &Seance::prete, this, [this] {
        commence->setVisible(true);
        Entree->setVisible(false);
        BitBtn1->setEnabled(false);
    });
    connect(&seance, &Seance::exercice, this, &TForm1::montrerExercice);
    connect(&seance, &Seance::horloge, this, [this](int tics, int points) {
        gaugeProgress(tics);
        lescore(points);
    });
    connect(&seance, &Seance::partieTerminee, this, &TForm1::montrerFinDePartie);
    connect(&seance, &Seance::decidee, this, &TForm1::montrerDecision);
    connect(&seance, &Seance::enregistre, this, &TForm1::montrerEnregistrement);
    connect(&seance, &Seance::partieFinie, this, [this](int score) {
        annonce->annoncer(annonceFin(score, score > 0 ? Label4->text() : QString()));
    });
    connect(&seance, &Seance::erreur, this, &TForm1::rapportErreur);
    connect(&seance, &Seance::enAttente, this, &TForm1::direMiseEnAttente);
    connect(&seance, &Seance::retenu, this,
            [this](const QString& nom, const Detenteur&, const QString& message) {
                retenuAilleurs(nom, message);
            });
    connect(&seance, &Seance::chargement, this, [this] {
        Entree->viderResultats();
        BitBtn1->setEnabled(false);
        // The registration line was for whoever registered; a pupil loaded has her own line.
        messageInscription->hide();
    });
    connect(&seance, &Seance::charge, this, &TForm1::montrerCharge);
    connect(&seance, &Seance::dossierManquant, this,
            [this](const QString& message) { Entree->montrerDossier(true, message); });
    connect(&seance, &Seance::dossierPresent, this, [this] { Entree->montrerDossier(false, {}); });
    connect(&seance, &Seance::attenteAjoutee, this,
            [this](int, const QString& message) { messageInscription->annoncer(message); });
    seance.lireHistorique([this] {
        return HistoriqueSaisi{Entree->resultatsTouches(), Entree->resultatsSaisis()};
    });
}

// ---- Application shell ----

void TForm1::FormCreate()
{
    garde([this] { Toutdebut(); });
}

void TForm1::preparerAccessibilite()
{
    annonce = new Annonce(client, Annonce::Silencieuse);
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
    // Ending on a signal: the game was put aside already.
    if (m_finParSignal) {
        evenement->accept();
        return;
    }
    // A failed save keeps the window open: the pupil's points are not thrown away unless the
    // pupil says so.
    if (garde([this] { sauveResultat(); }, kResteOuvert))
        evenement->accept();
    else
        evenement->ignore();
}

void TForm1::finirSurSignal()
{
    // Not through close(): a close already waiting on an error box would swallow this one.
    m_finParSignal = true;
    seance.sauverAvantDeFinir();
    hide();
    // exit(), not quit(): it also ends the loops of boxes still open.
    QCoreApplication::exit(0);
}

void TForm1::MenuItem2Click()
{
    direDansUneBoite(this, QStringLiteral("Ce logiciel vous est proposé par ") +
                               QString::fromUtf8(reglages::kAuteur) + QLatin1Char('\n') +
                               QString::fromUtf8(reglages::kContact));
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
    fondPleinEcran(this, Form2);
}

void TForm1::MenuItem10Click()
{
    sansFond(this, Form2);
}

void TForm1::direMiseEnAttente(const QString& message)
{
    // Ending on a signal: one line for the session's log, nobody is left to read a box.
    if (m_finParSignal) {
        QString ligne = QStringLiteral("complements : ") + message;
        ligne.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fputs(ligne.simplified().toLocal8Bit().append('\n').constData(), stderr);
        return;
    }
    // The game is kept: no way out of the game is offered, only OK.
    direDansUneBoite(this, message, QMessageBox::Information);
}

void TForm1::rapportErreur(const QString& message)
{
    // The program is ending on a signal: nobody is left to answer a box.
    if (m_finParSignal) {
        std::fputs(message.toLocal8Bit().append('\n').constData(), stderr);
        return;
    }
    if (erreurFautIlQuitter(this, message))
        emit quitterDemande();
}

// ---- Exercises ----

void TForm1::montrerExercice()
{
    for (QLineEdit* saut : {Edit6, Edit7, Edit8})
        colorer(saut, palette::kSaut);
    for (QLineEdit* boite : {Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
        ecrire(boite, QStringLiteral("0"));
    Edit9->setText(QString::number(etat.depart));
    Edit5->setText(QString::number(etat.arrivee));
    legende(Label2, etat.question);
    annonce->annoncer(annonceQuestion(etat.question));
    colorer(Edit1, kBlanc);
    Edit1->setEnabled(true);
    Edit1->setText(QStringLiteral("0"));
    if (Edit1->isVisible() && Edit1->isEnabled()) {
        Edit1->setFocus(Qt::TabFocusReason);
        Edit1->selectAll();
    }
    BitBtn5->setEnabled(true);
}

// ---- Answer entry and checking ----

void TForm1::Edit1Change()
{
    legende(Label2, ligneQuestion(etat.question, Edit1->text()));
}

void TForm1::BitBtn5Click()
{
    if (Edit1->text().isEmpty()) {
        direDansUneBoite(this, QStringLiteral("Tu n'as rien écrit"));
        return;
    }
    verifier();
}

void TForm1::verifier()
{
    const auto verdict = seance.verifier(Edit1->text(), boitesZ());
    if (!verdict)
        return;
    colorerSauts(verdict->sauts);
    annonce->annoncer(annonceVerification(verdict->juste, verdict->sauts, etat.points));
    if (verdict->juste) {
        lescore(etat.points);
        colorer(Edit1, kBlanc);
    } else {
        colorer(Edit1, kFaux);
    }
}

BoitesZ TForm1::boitesZ() const
{
    return {Edit9->text(), Edit3->text(), Edit4->text(), Edit5->text(),
            Edit6->text(), Edit7->text(), Edit8->text()};
}

void TForm1::colorerSauts(const std::array<bool, 3>& justes)
{
    QLineEdit* const sauts[] = {Edit6, Edit7, Edit8};
    for (std::size_t i = 0; i < justes.size(); ++i)
        colorer(sauts[i], justes[i] ? palette::kSaut : kFaux);
}

bool TForm1::focusNextPrevChild(bool suivant)
{
    // The entry panel hides what it covers (see preparerAccessibilite); the end-of-game panel
    // only lies over it.
    return tabulerSurLePanneau(client, Fini,
                               [&] { return QMainWindow::focusNextPrevChild(suivant); });
}

// ---- Game clock, score and gauge ----

void TForm1::montrerFinDePartie()
{
    Edit1->setEnabled(false);
    BitBtn5->setEnabled(false);
    direDansUneBoite(this, QStringLiteral("C'est fini pour cette fois."), QMessageBox::Information,
                     QStringLiteral("Bravo !"));
    Fini->setVisible(true);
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

void TForm1::donnerPolicesDifferees()
{
    for (const auto& [boite, police] : std::exchange(policesDifferees, {}))
        zoom->changerPolice(boite, police);
}

void TForm1::jouer()
{
    seance.jouer();
}

void TForm1::commenceClick()
{
    commence->setVisible(false);
    BitBtn5->setEnabled(true);
    seance.commencer();
}

void TForm1::BitBtn1Click()
{
    garde([this] { seance.lancer(); });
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
    revenirALAccueil();
    seance.liberer();
    rafraichirListe();
}

void TForm1::revenirALAccueil()
{
    Fini->setVisible(false);
    Entree->setVisible(true);
    Edit1->setEnabled(false);
    commence->setVisible(false);
    Entree->oublierSaisie();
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
    CommandesSuspendues commandes({Edit1, BitBtn5});
    if (seance.niveauPossible(pas))
        commandes.suspendre();
    seance.changerNiveau(pas);
    commandes.garder();
    Fini->setVisible(false);
}

void TForm1::MenuItem6Click()
{
    CommandesSuspendues commandes({Edit1, BitBtn5});
    commandes.suspendre();
    bool change = false;
    if (!garde([&] { change = seance.changerJoueurParLeMenu(); }) || !change)
        return;
    commandes.garder();
    revenirALAccueil();
    rafraichirListe();
}

void TForm1::sauveResultat()
{
    seance.sauveResultat();
}

void TForm1::montrerDecision(const QString& message)
{
    legende(Label4, message);
    Label4->move(gaucheCentree(Fini->width(), Label4->width()), Label4->y());
}

// ---- Players ----

void TForm1::ComboBox1Change()
{
    // Only a name that loaded counts as loaded: picking it again after a failure retries.
    if (!garde([this] { chargeinfos(); }) || !seance.joueur().charge())
        Entree->oublierSaisie();
}

void TForm1::chargeinfos()
{
    seance.choisir(ComboBox1->currentText());
}

void TForm1::montrerCharge(const QString& nom)
{
    montrerHistorique();
    Entree->montrerCharge(nom);
    setWindowTitle(titreFenetre(etat.joueur, etat.niveau));
}

void TForm1::montrerHistorique()
{
    const Apercu apercu = seance.apercu(kLignesMontrees, kColonnesMontrees);
    Entree->montrerResultats(apercu.lignes, apercu.cachees, apercu.coupees);
}

void TForm1::montrerEnregistrement(const Enregistrement& fait, const QString& ligne, bool touche)
{
    // The box shows the file: the new line only, unless the file or the box was changed, or
    // the box cannot show it whole.
    const qsizetype lignes = fait.fiche.nombreDeLignes();
    if (fait.relue || touche || !Entree->resultatsEntiers() || lignes > kLignesMontrees ||
        ligne.size() > kColonnesMontrees)
        montrerHistorique();
    else
        Entree->ajouterResultat(ligne, lignes > 1);
    BitBtn1->setEnabled(true);
    setWindowTitle(titreFenetre(etat.joueur, etat.niveau));
}

void TForm1::retenuAilleurs(const QString& nom, const QString& message)
{
    // The entry panel as after a pick of a pupil another seat holds.
    Fini->setVisible(false);
    commence->setVisible(false);
    Edit1->setEnabled(false);
    BitBtn5->setEnabled(false);
    Entree->montrerRetenu(nom, message);
}

void TForm1::rafraichirListe()
{
    Liste liste;
    if (garde([&] { liste = seance.lister(); }))
        Entree->rafraichir(liste.joueurs);
}

void TForm1::Toutdebut()
{
    const Liste liste = seance.toutDebut();
    Entree->remplir(liste.dossiers, liste.joueurs);
}

void TForm1::Button5Click()
{
    const QString nom = Edit2->text();
    const bool nouveau = !seance.ficheExiste(nom);
    if (garde([&] { inscrire(nom); }) && nouveau && seance.ficheExiste(nom))
        messageInscription->annoncer(annonceInscription(nom));
}

void TForm1::inscrire(const QString& candidat)
{
    const Inscription verdict = seance.inscrire(candidat);
    if (!verdict.raison.isEmpty()) {
        direDansUneBoite(this, verdict.raison, QMessageBox::Information);
        return;
    }
    if (!verdict.possible)
        return;
    Toutdebut();
}
