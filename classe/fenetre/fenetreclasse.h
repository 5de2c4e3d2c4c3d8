#pragma once

#include "players/etatclasse.h"

#include <QHash>
#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolBar;
class ModeleClasse;
class SuiviClasse;
class TriClasse;

// The teacher's window, "La classe": one row per pupil, sortable, filtered by name, kept up to
// date by a SuiviClasse. Widgets only: no clock, no file, no rule; the actions on the chosen
// pupil are shown here and done by the program that wires them.
class FenetreClasse : public QMainWindow {
    Q_OBJECT
public:
    // What the teacher may do to the chosen pupil, or to the class.
    enum class Action {
        Niveau,
        Note,
        Versions,
        Liberer,
        Geler,
        Degeler,
        Archiver,
        Inscrire,
        Desarchiver,
        Bilan,
    };

    explicit FenetreClasse(QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }
    QLineEdit* filtre() const { return m_filtre; }
    ModeleClasse* modele() const { return m_modele; }
    TriClasse* tri() const { return m_tri; }
    QAction* action(Action action) const;
    QMenu* menuEleve() const { return m_menuEleve; }
    // The status line's parts: what the last action did, and the action waiting for its pupil
    // with the button that cancels it.
    QLabel* annonce() const { return m_annonce; }
    QLabel* attente() const { return m_attente; }
    QPushButton* annulerAttente() const { return m_annulerAttente; }

    // The chosen pupil's record name, bytes as on disk; empty when none is chosen.
    QByteArray eleveChoisi() const;
    // The chosen pupil's row, when one is chosen.
    std::optional<LigneClasse> ligneChoisie() const;

    // Font size steps of the "Affichage" menu: 100 %, then larger for a projector.
    qreal facteur() const { return m_facteur; }
    void zoomer(qreal facteur);

public slots:
    void afficher(const QList<LigneClasse>& lignes);
    void afficherErreur(const QString& message);
    void annoncer(const QString& message);
    // Empty: nothing waits.
    void montrerAttente(const QString& message);

signals:
    void choixChange();

private:
    void construireMenus();

    ModeleClasse* m_modele = nullptr;
    TriClasse* m_tri = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_filtre = nullptr;
    QLabel* m_etat = nullptr;
    QLabel* m_annonce = nullptr;
    QLabel* m_attente = nullptr;
    QPushButton* m_annulerAttente = nullptr;
    QMenu* m_menuEleve = nullptr;
    QToolBar* m_barre = nullptr;
    QHash<int, QAction*> m_actions;
    qreal m_facteur = 1.0;
    qreal m_pointsDeBase = 0;
    bool m_colonnesAjustees = false;
};

// Wires the window to its flow: the rows and the failures shown as they come.
void relierSuivi(FenetreClasse& fenetre, SuiviClasse& suivi);
