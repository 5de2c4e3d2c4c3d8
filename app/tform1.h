#pragma once

#include "game/etatjeu.h"
#include "seance/seance.h"
#include "ui/form1ui.h"

#include <QMainWindow>
#include <array>

class Annonce;
class QTimer;
class TForm2;
class Zoom;

// The main window: every widget under its name, and the game's routines as its methods. The game
// itself runs in the Seance: each routine reads the widgets, forwards to it, and the window
// renders what it says.
class TForm1 : public QMainWindow, public Form1Ui {
    Q_OBJECT
public:
    explicit TForm1(Seance& seance, QWidget* parent = nullptr);
    ~TForm1() override;

    void lierFond(TForm2* fond) { Form2 = fond; }
    // Gives the play area's boxes their fonts; once the first frame is shown, or when a game
    // starts, whichever comes first.
    void donnerPolicesDifferees();

    // The game this window shows; tests tick its clocks as the timers do.
    Seance& seance;

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;

    // The zoom of the "Affichage" menu, and what screen readers are told.
    Zoom* zoom = nullptr;
    Annonce* annonce = nullptr;

    void setVisible(bool visible) override;

    // Application shell
    void FormCreate();
    void MenuItem2Click();
    void MenuItem4Click();
    void BitBtn4Click();
    void MenuItem9Click();
    void MenuItem10Click();

    // Answer entry and checking
    void Edit1Change();
    void BitBtn5Click();
    void verifier();

    // Game clock, score and gauge
    void gaugeProgress(int percent);
    void lescore(int score);

    // Levels and the road of a game
    void jouer();
    void commenceClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void MenuItem5Click();
    void MenuItem7Click();
    void MenuItem6Click();
    void sauveResultat();

    // Players
    void chargeinfos();
    void ComboBox1Change();
    void Toutdebut();
    void Button5Click();

    // Logout, shutdown or a closed terminal: the game is recorded with no box, a failure put
    // aside, and the program ends.
    void finirSurSignal();

signals:
    // The pupil asked to end the program (not a window close: nothing more is saved).
    void quitterDemande();

protected:
    void closeEvent(QCloseEvent* evenement) override;
    bool focusNextPrevChild(bool suivant) override;

private:
    void FormClose(QCloseEvent* evenement);
    void changerNiveau(int pas);
    // The entry panel over the play area, nothing typed loaded yet.
    void revenirALAccueil();
    void inscrire(const QString& candidat);
    bool enregistrerEnAttente();
    // Runs a handler's body; a failure is shown in the error report, followed by `suite`.
    // False when it failed.
    template <typename F> bool garde(F&& corps, const QString& suite = QString());
    void rapportErreur(const QString& message);
    // A game that could not be recorded waits in the journal: said once, with OK only.
    void direMiseEnAttente(const QString& message);
    // Another seat holds `nom`: back to the entry panel, which says so.
    void retenuAilleurs(const QString& nom, const QString& message);
    void montrerCharge(const QString& nom);
    // The roster as the folder lists it now, the text typed kept.
    void rafraichirListe();
    // What the results box can show of the loaded pupil's history (ui/resultats.h).
    void montrerHistorique();
    void relier();
    void relierSeance();
    // What the Seance says, on screen.
    void montrerExercice();
    void montrerFinDePartie();
    void montrerDecision(const QString& message);
    void montrerEnregistrement(const Enregistrement& fait, const QString& ligne, bool touche);
    void colorerSauts(const std::array<bool, 3>& justes);
    BoitesZ boitesZ() const;
    void preparerAccessibilite();
    // Centred on the screen, inside the work area.
    void placer();

    EtatJeu& etat;
    TForm2* Form2 = nullptr;
    bool m_dejaMontree = false;
    bool m_finParSignal = false;
    QObject* m_reactions = nullptr; // the keys and clicks of the game's boxes
};
