#include "players/joueur.h"

#include "game/erreurs.h"
#include "game/partie.h"
#include "players/attente.h"
#include "players/ligneresultat.h"

bool JoueurCharge::charger(const QString& nom)
{
    m_fiche.reset();
    m_nom = nom;
    if (!ficheExiste(m_dossier, nom)) {
        m_verrou.liberer();
        return false;
    }
    try {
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

Enregistrement JoueurCharge::enregistrer(int niveau, bool promotion, const QStringList* saisi,
                                         const QString& ligne, const QDateTime& quand)
{
    Enregistrement fait =
        enregistrerPartie(m_dossier, m_nom, *m_fiche, niveau, promotion, saisi, ligne, quand);
    m_fiche = fait.fiche;
    return fait;
}

int JoueurCharge::rattraperAttente(const QDateTime& quand)
{
    if (!charge())
        return 0;
    remonterAttente(m_dossier);
    const QStringList lignes = attenteDe(m_dossier, m_nom);
    int ajoutees = 0;
    for (const QString& ligne : lignes) {
        const std::optional<LigneResultat> partie = analyserLigneResultat(ligne);
        const bool promotion = partie && deciderNiveau(partie->niveau, partie->points).promu;
        const int niveau =
            promotion ? std::max(m_fiche->niveau, partie->niveau + 1) : m_fiche->niveau;
        try {
            enregistrer(niveau, promotion, nullptr, ligne, quand);
        } catch (const Erreur&) {
            break; // a frozen or vanished record: the rest keeps waiting, in order
        }
        ++ajoutees;
    }
    if (ajoutees > 0)
        retirerAttente(m_dossier, m_nom, ajoutees);
    return ajoutees;
}
