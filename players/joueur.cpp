/*
 * Ties a pupil's record to the seat's lock: charger locks before it reads, enregistrer checks the
 * lock again before it writes, and the filled optional is itself the sign that somebody is loaded.
 */
#include "players/joueur.h"

#include "players/attente.h"
#include "players/sousdossier.h"

bool JoueurCharge::charger(const QString& nom)
{
    // Emptied before the first step that can fail, so that a failed load does not leave the
    // previous pupil loaded.
    m_fiche.reset();
    m_nom = nom;
    if (!ficheExiste(m_dossier, nom)) {
        m_verrou.liberer();
        return false;
    }
    try {
        const UneEtape etape;
        // The lock first: what is read is then nobody else's to change.
        m_verrou.prendre(m_dossier, nom);
        m_fiche = lireFiche(m_dossier, nom);
    } catch (...) {
        m_verrou.liberer();
        throw;
    }
    return true;
}

void JoueurCharge::oublier()
{
    m_fiche.reset();
    m_verrou.liberer();
}

void JoueurCharge::reprendre()
{
    if (charge())
        m_verrou.prendre(m_dossier, m_nom);
}

// Needs a loaded pupil: with none, reprendre does nothing and there is no record to dereference.
Enregistrement JoueurCharge::enregistrer(int niveau, bool promotion, const QStringList* saisi,
                                         const QString& ligne, const QDateTime& quand)
{
    const UneEtape etape;
    // Never over another seat's writes: the lock is read again first.
    reprendre();
    Enregistrement fait = enregistrerPartie(m_dossier, m_donnees, m_nom, *m_fiche, niveau,
                                            promotion, saisi, ligne, quand);
    // The next game is compared with these bytes; the old ones would make the seat's own write
    // look like a change.
    m_fiche = fait.fiche;
    return fait;
}

int JoueurCharge::rattraperAttente(const QDateTime& quand)
{
    return charge() ? ::rattraperAttente(m_dossier, m_donnees, m_nom, *m_fiche, quand) : 0;
}
