#pragma once

// The journal of pending results as the tests set it up and read it. The seat's own journal
// lives under QStandardPaths' test folder, never in the user's data folder.

#include "octets.h"
#include "players/attente.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// Call before the first game may be put aside.
inline void journalDuPosteDeTest()
{
    QStandardPaths::setTestModeEnabled(true);
}

// This account's own data folder as the tests give it to the seat: QStandardPaths' test folder.
inline QString donneesDuPoste()
{
    journalDuPosteDeTest();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// The seat's journal folder of `dossier`, without its last slash: where a file can stand.
inline QString cheminJournalDuPoste(const QString& dossier)
{
    QString chemin = dossierAttenteLocal(donneesDuPoste(), dossier);
    chemin.chop(1);
    return chemin;
}

// The games of `nom` waiting on this seat, in the data folder `donnees`, oldest first.
inline QStringList attenteDuPoste(const QString& donnees, const QString& dossier,
                                  const QString& nom)
{
    QStringList lignes;
    const QByteArray octets = lireOctets(dossierAttenteLocal(donnees, dossier) + nom);
    for (QByteArray ligne : octets.split('\n')) {
        if (ligne.endsWith('\r'))
            ligne.chop(1);
        if (!ligne.isEmpty())
            lignes << QString::fromUtf8(ligne).section(QLatin1Char('\t'), 1);
    }
    return lignes;
}

inline QStringList attenteDuPoste(const QString& dossier, const QString& nom)
{
    return attenteDuPoste(donneesDuPoste(), dossier, nom);
}

// Neither journal takes a game: a file stands where each one's folder goes.
inline bool bloquerLesJournaux(const QString& dossier)
{
    const QString poste = cheminJournalDuPoste(dossier);
    return QDir().mkpath(QFileInfo(poste).path()) && ecrireOctets(poste, "bouché") &&
           ecrireOctets(dossier + QLatin1String(kDossierAttente), "bouché");
}

inline void debloquerLesJournaux(const QString& dossier)
{
    QFile::remove(cheminJournalDuPoste(dossier));
    QFile::remove(dossier + QLatin1String(kDossierAttente));
}

// Leaves nothing of this test on the seat.
inline void viderLeJournalDuPoste(const QString& dossier)
{
    QDir(dossierAttenteLocal(donneesDuPoste(), dossier)).removeRecursively();
    QFile::remove(cheminJournalDuPoste(dossier));
}
