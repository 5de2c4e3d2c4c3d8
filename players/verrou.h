#pragma once

#include "game/erreurs.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QLockFile;

// Another seat holds the pupil: nothing is loaded here.
class ErreurOccupe : public Erreur {
public:
    using Erreur::Erreur;
};

// The seat's hold on one pupil while that pupil is loaded: a QLockFile in the hidden writing
// folder of the data folder, named after a hash of the pupil's name (names run to 241 bytes).
//
// A lock left by a seat that died goes at once on the same machine (QLockFile sees the process
// is gone). From another machine it cannot be asked, so a lock counts as abandoned when it has
// not been touched for kVerrouPerime; a living seat touches its lock every kEntretienVerrou, so
// five missed touches in a row mean the seat is gone. Five minutes is the time a pupil may wait
// at worst after a crash, short against a lesson, and long enough that a clock a little off
// between a machine and the file server does not free a lock still in use.
//
//   Verrou v;
//   v.prendre(kDossierEleves, "Ana"); // throws ErreurOccupe
//   v.liberer();
class Verrou {
public:
    static constexpr std::chrono::minutes kVerrouPerime{5};
    static constexpr std::chrono::minutes kEntretienVerrou{1};

    Verrou();
    ~Verrou();
    Verrou(const Verrou&) = delete;
    Verrou& operator=(const Verrou&) = delete;

    // Holds `nom`, releasing any other pupil first. Throws ErreurOccupe, naming the pupil and
    // the seat, when another seat holds it. A lock that cannot be made at all (a read-only
    // folder) is no obstacle: the rewrite's own check still keeps every game.
    void prendre(const QString& dossier, const QString& nom);
    // Removes the lock, trying again for a moment if the file server refuses (see effacerReste).
    void liberer();
    bool tient(const QString& nom) const;

    // The lock file of `nom`, for the tests and the README.
    static QString chemin(const QString& dossier, const QString& nom);

private:
    std::unique_ptr<QLockFile> m_fichier;
    QString m_nom;
    QByteArray m_chemin;
    QTimer m_entretien;
};
