#pragma once

#include "players/fiche.h"
#include "players/verrou.h"

#include <optional>

// The pupil this seat has loaded: the record as read and the seat's lock on it. A load that
// does not succeed leaves nobody loaded, and only a loaded pupil's games are recorded.
//
//   JoueurCharge j(kDossierEleves, donnees);  // donnees: this account's own data folder
//   if (j.charger("Ana"))              // false: no record of that name; throws on failure
//       j.enregistrer(2, true, nullptr, ligne, QDateTime::currentDateTime());
class JoueurCharge {
public:
    // `donnees`: this account's own data folder on this machine, where the seat keeps the games
    // the class folder would not take (dossierAttenteLocal).
    JoueurCharge(QString dossier, QString donnees, PosteVerrou poste = {})
        : m_dossier(std::move(dossier)), m_donnees(std::move(donnees)), m_verrou(std::move(poste))
    {
    }

    // Loads `nom`: takes its lock, then reads its record. Throws ErreurOccupe, ErreurFichier or
    // ErreurConversion; on any failure, and when `nom` has no record, nobody is loaded.
    bool charger(const QString& nom);
    void oublier();

    // Lets the lock go while the record stays shown; reprendre() makes sure, on disk, that the
    // seat holds her (taking her again when free) or throws ErreurOccupe.
    void liberer() { m_verrou.liberer(); }
    void reprendre();
    // Another machine's name or another clock for the lock, while nobody is loaded.
    void identifierPoste(PosteVerrou poste) { m_verrou.identifierPoste(std::move(poste)); }

    bool charge() const { return m_fiche.has_value(); }
    const QString& nom() const { return m_nom; }
    const QString& donnees() const { return m_donnees; }
    const Fiche& fiche() const { return *m_fiche; }
    // Whether the lock file says, on disk, that this seat holds the loaded pupil.
    bool verrouille() const { return charge() && m_verrou.tient(m_nom); }

    // Adds to the loaded pupil's record the games of hers waiting in the journal
    // (rattraperAttente of players/attente.h). Returns how many were added.
    int rattraperAttente(const QDateTime& quand);

    // Records a game of the loaded pupil (enregistrerPartie) once the seat is seen to hold her
    // (reprendre: throws ErreurOccupe, nothing written, when another seat has her); what was
    // written becomes the record as loaded.
    Enregistrement enregistrer(int niveau, bool promotion, const QStringList* saisi,
                               const QString& ligne, const QDateTime& quand);

private:
    QString m_dossier;
    QString m_donnees;
    QString m_nom;
    std::optional<Fiche> m_fiche;
    Verrou m_verrou;
};
