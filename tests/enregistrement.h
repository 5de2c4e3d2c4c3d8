#pragma once

// Writing a record in a test by the road the game takes (players/fiche.h: enregistrerPartie,
// with its backup), for tests that need a record in a given state, as a seat whose own data
// folder is the tests' (donneesDuPoste).

#include "journaux_de_test.h"
#include "players/fiche.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The record of `nom` becomes `niveau`, `historique` and `ligne`, as when the pupil edited her
// history to `historique` before a game; a missing record is registered first. Throws what
// creerFiche and enregistrerPartie throw.
inline Enregistrement enregistrer(const QString& dossier, const QString& nom, int niveau,
                                  const QStringList& historique, const QString& ligne)
{
    if (!ficheExiste(dossier, nom))
        creerFiche(dossier, donneesDuPoste(), nom, QStringLiteral("1"));
    return enregistrerPartie(dossier, donneesDuPoste(), nom, lireFiche(dossier, nom), niveau, false,
                             &historique, ligne, QDateTime(QDate(2009, 3, 5), QTime(10, 0)));
}
