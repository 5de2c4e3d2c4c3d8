/*
 * A repeating timer rereads the class state for the current week and emits either the new rows or
 * the error message.
 */
#include "seance/suiviclasse.h"

#include "game/erreurs.h"
#include "players/attente.h"

// m_etat is built from m_dossier, so m_dossier must stay declared before it.
SuiviClasse::SuiviClasse(QString dossier, const QString& donnees, std::chrono::milliseconds periode,
                         std::function<QDateTime()> maintenant, QObject* parent)
    : QObject(parent), m_dossier(std::move(dossier)), m_maintenant(std::move(maintenant)),
      m_etat(m_dossier, QLocale::system(), dossierAttenteLocal(donnees, m_dossier))
{
    m_minuterie.setInterval(periode);
    connect(&m_minuterie, &QTimer::timeout, this, &SuiviClasse::rafraichir);
}

QDate SuiviClasse::lundiDe(const QDate& jour)
{
    // Monday is 1 and Sunday 7: a Thursday (4) goes back 3 days.
    return jour.addDays(1 - jour.dayOfWeek());
}

void SuiviClasse::demarrer()
{
    rafraichir();
    m_minuterie.start();
}

void SuiviClasse::rafraichir()
{
    try {
        m_lignes = m_etat.rafraichir(lundiDe(m_maintenant().date()));
    } catch (const Erreur& e) {
        emit erreur(e.message());
        return;
    }
    emit lignesChangees(m_lignes);
}
