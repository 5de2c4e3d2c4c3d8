#pragma once

#include "players/etatclasse.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// The teacher's window's flow without a window: the class folder read again every `periode`
// (a listing: watchers do not see what other machines write), and the rows it gives emitted.
// The window has no clock of its own; the tests give a short period.
//
//   SuiviClasse suivi(dossier, donnees);
//   QObject::connect(&suivi, &SuiviClasse::lignesChangees, &fenetre, &FenetreClasse::afficher);
//   suivi.demarrer();
class SuiviClasse : public QObject {
    Q_OBJECT
public:
    // Often enough that a pupil who sits down shows within a few seconds, rarely enough that
    // forty listings and stats cost the file server nothing.
    static constexpr std::chrono::milliseconds kPeriode{3000};

    // `donnees`: this account's own data folder, where this machine's games wait for the class.
    SuiviClasse(
        QString dossier, const QString& donnees, std::chrono::milliseconds periode = kPeriode,
        std::function<QDateTime()> maintenant = [] { return QDateTime::currentDateTime(); },
        QObject* parent = nullptr);

    const QString& dossier() const { return m_dossier; }
    const QList<LigneClasse>& lignes() const { return m_lignes; }
    EtatClasse& etat() { return m_etat; }
    QTimer* minuterie() { return &m_minuterie; }

    // The Monday of the week `jour` falls in.
    static QDate lundiDe(const QDate& jour);

public slots:
    // Reads the folder now and starts the clock.
    void demarrer();
    void rafraichir();

signals:
    void lignesChangees(const QList<LigneClasse>& lignes);
    // The class folder could not be read: the rows shown stay, and the next tick tries again.
    void erreur(const QString& message);

private:
    QString m_dossier;
    std::function<QDateTime()> m_maintenant;
    EtatClasse m_etat;
    QList<LigneClasse> m_lignes;
    QTimer m_minuterie;
};
