#pragma once

#include <QList>
#include <QWidget>
#include <initializer_list>
#include <utility>

// Commands taken away while a command of the game records the game, and given back as they
// were when the recording fails, so that the game goes on. It decides nothing: what was
// enabled before is what comes back, unless the command went through.
//
//   CommandesSuspendues commandes({Edit1, BitBtn5});
//   commandes.suspendre();
//   seance.changerNiveau(pas); // a throw gives them back
//   commandes.garder();
class CommandesSuspendues {
public:
    explicit CommandesSuspendues(std::initializer_list<QWidget*> commandes)
    {
        for (QWidget* commande : commandes)
            m_avant.append({commande, commande->isEnabled()});
    }
    ~CommandesSuspendues()
    {
        if (!m_gardees)
            for (const auto& [commande, active] : m_avant)
                commande->setEnabled(active);
    }
    CommandesSuspendues(const CommandesSuspendues&) = delete;
    CommandesSuspendues& operator=(const CommandesSuspendues&) = delete;

    void suspendre()
    {
        for (const auto& avant : m_avant)
            avant.first->setEnabled(false);
    }
    // The command went through: what it enabled stays.
    void garder() { m_gardees = true; }

private:
    QList<std::pair<QWidget*, bool>> m_avant;
    bool m_gardees = false;
};
