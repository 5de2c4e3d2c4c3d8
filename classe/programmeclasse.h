#pragma once

#include "classe/fenetre/fenetreclasse.h"
#include "seance/gestesclasse.h"
#include "seance/suiviclasse.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

// What the teacher's program takes from outside: its folder, and for the tests shorter periods,
// another machine's name and a fixed clock.
struct ReglagesClasse {
    QString dossier;
    QString donnees; // this account's own data folder, where this machine's games wait
    std::chrono::milliseconds periode = SuiviClasse::kPeriode;
    std::chrono::milliseconds relance = GestesClasse::kRelance;
    PosteVerrou poste = {};
    std::function<QDateTime()> maintenant = [] { return QDateTime::currentDateTime(); };
};

// The teacher's window as main builds it: the window, the class read again every few seconds,
// and each of its actions wired to the flow that does it (GestesClasse). The tests build this
// same object.
class ProgrammeClasse : public QObject {
    Q_OBJECT
public:
    explicit ProgrammeClasse(ReglagesClasse reglages);

    FenetreClasse& fenetre() { return m_fenetre; }
    SuiviClasse& suivi() { return m_suivi; }
    GestesClasse& gestes() { return m_gestes; }

    // Reads the class and shows the window.
    void demarrer();

protected:
    // Closing the window while a change waits for a pupil asks first: the wait goes with it.
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void relier();
    void activer();
    // The chosen pupil's record name and row; empty when none is chosen.
    QString choisie() const;

    void niveau();
    void note();
    void versions();
    void liberer();
    void archiver();
    void inscrire();
    void desarchiver();
    void bilan();
    // A seat holds the pupil of `geste`: wait for her, free her, or leave it.
    void tenue(const Geste& geste, const QString& message);
    // Asks before freeing a pupil a living seat holds; true when she was freed.
    bool libererTenue(const QString& nom, const QString& message);
    void montrerEchec(const QString& message);

    ReglagesClasse m_reglages;
    FenetreClasse m_fenetre;
    SuiviClasse m_suivi;
    GestesClasse m_gestes;
};
