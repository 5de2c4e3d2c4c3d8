#pragma once

#include "game/etatjeu.h"
#include "game/verification.h"
#include "players/joueur.h"
#include "players/liste.h"
#include "players/nomfiche.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <random>
#include <utility>

class QTimer;

// How fast the clocks run. The defaults are the game's own; tests give short periods so that
// whole games run through the real event loop in about a second.
struct Cadence {
    int compteur = 456;       // Timer1, the counter mixed into every draw
    int horloge = 1000;       // Timer2 until a level sets its own period
    int pauseInitiale = 250;  // Timer3 until the first right total
    int pause = 100;          // Timer3 after a right total
    int horlogeNiveau = 0;    // when above 0, replaces every level's game clock period
    int relanceRetenu = 1500; // how often a pupil another seat holds is looked at again
};

// What the history box holds when a game is recorded: whether it was touched, and then its
// lines when it shows the whole history; kept only when they differ from the record's.
struct HistoriqueSaisi {
    bool touche = false;
    std::optional<QStringList> lignes;
};

// The verdict of one check: the three jumps, then the total.
struct Verification {
    std::array<bool, 3> sauts;
    bool juste;
};

// One pupil's session at a seat, without a window: the game state, the three clocks, the loaded
// pupil, the draw, the judging, the levels, the end of a game and its recording. A window (or a
// headless seat) calls the slots and renders the signals, connected directly so that its widget
// changes keep their order. A failure driven by a clock is emitted as `erreur`; the slots a
// window calls throw a subclass of Erreur, which the window shows.
//
//   Seance seance(kDossierEleves, donnees);
//   if (seance.charger(QStringLiteral("Ana"))) {
//       seance.jouer();
//       seance.commencer();        // exercice() now, horloge() at every tick, partieFinie() at
//   }                              // the end, the game recorded
class Seance : public QObject {
    Q_OBJECT
public:
    // Accueil: the entry panel; Prete: a game prepared, waiting for "Commencer"; EnJeu: the game
    // clock runs; Fin: the end-of-game panel; Vide: no panel, after a level command on the
    // end-of-game panel at the first or last level. Every step is taken in passerA:
    //   any -> Accueil (the pupil leaves, or another seat took her)
    //   any -> Prete (Jouer, a level command, Rejouer)
    //   Prete -> EnJeu (Commencer)        EnJeu -> Fin (the last tick)
    //   Fin -> Vide (a level command that cannot change the level)
    enum class Etat { Accueil, Prete, EnJeu, Vide, Fin };

    // `langue` writes the result line's date: the program gives the seat's own. `donnees` is this
    // account's own data folder on this machine, where the games the class folder would not take
    // wait (dossierAttenteLocal).
    Seance(
        QString dossier, QString donnees, const Cadence& cadence = {},
        std::function<QDateTime()> maintenant = [] { return QDateTime::currentDateTime(); },
        QLocale langue = QLocale(QLocale::French, QLocale::France), QObject* parent = nullptr);

    EtatJeu etat;
    QTimer* Timer1 = nullptr;  // the counter mixed into the draw, always running
    QTimer* Timer2 = nullptr;  // the game clock
    QTimer* Timer3 = nullptr;  // the pause after a right total
    QTimer* Relance = nullptr; // looks again at a pupil another seat holds

    Etat etape() const { return m_etape; }
    const QString& dossier() const { return m_dossier; }
    const JoueurCharge& joueur() const { return m_joueur; }
    QDateTime maintenant() const { return m_maintenant(); }
    // What a box shows of the loaded pupil's history (players/fiche.h).
    Apercu apercu(qsizetype maxLignes, qsizetype maxColonnes) const;
    // Asked at each recording: what the teacher typed into the history box.
    void lireHistorique(std::function<HistoriqueSaisi()> lecture)
    {
        m_historique = std::move(lecture);
    }

    // Roster and registration
    Liste toutDebut();
    // The roster as the folder lists it now, for a list about to open: no folder made, nothing
    // cleaned, only the listing (and whether a class folder given from outside is there).
    Liste lister();
    Inscription inscrire(const QString& candidat);
    bool ficheExiste(const QString& nom) const;
    // Loads `nom`, or the record the roster lists under another spelling of it when that
    // spelling has none (nomInscrit): a name typed with combining accents, as some keyboards
    // send it, or in another case ("ana" for "Ana", one file on a school's server).
    bool charger(const QString& nom);
    // The entry panel's pick: loads `nom` (`chargement`, then `charge`). When another seat holds
    // her, `retenu`, and this seat tries again by itself until she is free, another name is
    // picked or the entry panel is left.
    bool choisir(QString nom);
    // "Jouer": only a pupil whose record was loaded and is still there; a record changed on
    // disk since (a teacher lowered the level) is loaded again first.
    void lancer();
    // Whether the loaded pupil's record changed on disk since it was read (a teacher's edit).
    bool ficheChangee() const;
    // A class folder given from outside that is not there (a share not mounted): it is never
    // created, so that no class splits between a seat's disk and the server.
    bool dossierAbsent() const { return m_absent; }
    // Why, in words for the entry panel: a server not connected, a folder missing on this
    // computer, a link refused.
    const QString& messageDossier() const { return m_messageDossier; }
    // Only a pupil whose record was loaded plays, and the record is still there.
    bool peutJouer() const;
    // Makes sure, on disk, that this seat holds the loaded pupil, taking her again when she is
    // free; false when another seat has her, after `retenu` and with nobody loaded any more.
    bool reprendre();
    void liberer();
    // For the tests: this seat's locks as another machine's, or by another clock.
    void identifierPoste(PosteVerrou poste) { m_joueur.identifierPoste(std::move(poste)); }

    // The road of a game
    void jouer();
    void commencer();
    void leniveau();
    void proposer();
    // Nothing when the total was already judged right.
    std::optional<Verification> verifier(const QString& reponse, const BoitesZ& boites);
    bool niveauPossible(int pas) const;
    void changerNiveau(int pas);
    void changerJoueur();
    // The menu's "Changer de joueur": false when refused, on the end-of-game panel, which is
    // left by its own buttons.
    bool changerJoueurParLeMenu();
    void sauveResultat();
    // Recording as the program ends on a signal: a failure is put aside, never shown.
    void sauverAvantDeFinir();

    // The clocks' ticks; also callable to pin one tick.
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();

signals:
    void preparation();    // a game is about to be prepared
    void niveauApplique(); // the level's row is applied: the answer box opens
    void remiseAZero();    // points and ticks back to 0, the title names the level
    void prete();          // the game waits for "Commencer"
    void exercice();       // a new exercise is in etat
    void horloge(int tics, int points);
    void partieTerminee();                // the last tick: clocks stopped, the game not yet decided
    void decidee(const QString& message); // the end-of-game message
    void enregistre(const Enregistrement& fait, const QString& ligne, bool touche);
    void partieFinie(int points); // decided and recorded
    // A game could not be recorded and waits in the journal of pending results: what to tell.
    void enAttente(const QString& message);
    // Games that were waiting were added to the record just loaded.
    void attenteAjoutee(int parties, const QString& message);
    // Another seat took the loaded pupil over: no game starts, nobody is loaded any more, and
    // the entry panel says who has her, as at a pick, until she is free.
    void retenu(const QString& nom, const Detenteur& detenteur, const QString& message);
    void erreur(const QString& message);
    // The entry panel's pick is about to be loaded; then loaded, under the name as picked.
    void chargement();
    void charge(const QString& nom);
    // A class folder given from outside is missing (why, in words), or back after that.
    void dossierManquant(const QString& message);
    void dossierPresent();

private:
    void reinitialiser();
    void enregistrer(const QString& nom, const QString& ligne, bool promotion = false);
    // Lists the folder and keeps the roster for charger.
    Liste listerInscrits();
    void avancerHorloge();
    QString ligneDeLaPartie(int niveauJoue) const;
    // Puts a game that could not be recorded in the journal of pending results; false when it
    // could not be kept there either.
    bool mettreDeCote(const QString& ligne, const QString& pourquoi);
    template <typename F> void garde(F&& corps);
    // Looks whether a class folder given from outside can be used; true when it cannot.
    bool regarderDossier();
    void passerA(Etat suivante);
    void attendreLibre(const QString& nom, const Detenteur& detenteur);
    void relancerRetenu();

    const QString m_dossier;
    const Cadence m_cadence;
    const std::function<QDateTime()> m_maintenant;
    const QLocale m_langue;
    std::function<HistoriqueSaisi()> m_historique;
    std::mt19937 m_aleatoire;
    JoueurCharge m_joueur;
    Etat m_etape = Etat::Accueil;
    bool m_absent = false;
    QString m_nomRetenu; // the pupil waited for while another seat holds her
    QString m_messageDossier;
    QStringList m_inscrits;                                     // the roster as last listed
    std::optional<std::pair<qint64, qint64>> m_changementListe; // the folder's change then
};
