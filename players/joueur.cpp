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
    // Never over another seat's writes: the lock is read again first.
    reprendre();
    Enregistrement fait =
        enregistrerPartie(m_dossier, m_nom, *m_fiche, niveau, promotion, saisi, ligne, quand);
    m_fiche = fait.fiche;
    return fait;
}

int JoueurCharge::rattraperAttente(const QDateTime& quand)
{
    if (!charge())
        return 0;
    remonterAttente(m_dossier, m_nom);
    const JournalEleve journal = journalDe(m_dossier, m_nom);
    const qsizetype deja = dejaAjoutees(journal, m_fiche->historiqueBrut);
    const QStringList lignes = lignesDe(journal, deja);
    if (lignes.isEmpty()) {
        if (journal.ajout)
            ecrireAttente(m_dossier, m_nom, {});
        return static_cast<int>(deja);
    }
    int niveau = m_fiche->niveau;
    bool promotion = false;
    for (const QString& ligne : std::as_const(lignes)) {
        const std::optional<LigneResultat> partie = analyserLigneResultat(ligne);
        if (partie && deciderNiveau(partie->niveau, partie->points).promu) {
            promotion = true;
            niveau = std::max(niveau, partie->niveau + 1);
        }
    }
    // The mark first, then the record in one write, then the journal: a seat stopped anywhere
    // between leaves each game either waiting or recorded, never both.
    const AjoutEnCours ajout = ajoutEnCours(m_fiche->historiqueBrut, lignes);
    ecrireAttente(m_dossier, m_nom, lignes, ajout);
    // The journal as it is then, rid of the mark and of the first `retirees` games; a game put
    // there meanwhile by a seat that had lost the pupil's lock stays.
    const auto retirer = [&](qsizetype retirees) {
        try {
            const JournalEleve maintenant = journalDe(m_dossier, m_nom);
            if (maintenant.ajout != ajout)
                return;
            ecrireAttente(m_dossier, m_nom, lignesDe(maintenant, retirees));
        } catch (const Erreur&) {
            // The mark stays: the next load tells whether they are in the record.
        }
    };
    try {
        m_fiche = enregistrerParties(m_dossier, m_nom, *m_fiche, niveau, promotion, nullptr, lignes,
                                     quand)
                      .fiche;
    } catch (const Erreur&) {
        // A frozen or vanished record: they keep waiting, in order. The mark goes only when
        // the record is seen without them; else the next load tells.
        bool sans = false;
        try {
            sans = lireFiche(m_dossier, m_nom).historiqueBrut == m_fiche->historiqueBrut;
        } catch (const Erreur&) {
        }
        if (sans)
            retirer(0);
        return static_cast<int>(deja);
    }
    retirer(lignes.size());
    return static_cast<int>(deja + lignes.size());
}
