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

// The seat's journal folder of `dossier`, without its last slash: where a file can stand.
inline QString cheminJournalDuPoste(const QString& dossier)
{
    QString chemin = dossierAttenteLocal(dossier);
    chemin.chop(1);
    return chemin;
}

// The games of `nom` waiting on this seat, oldest first.
inline QStringList attenteDuPoste(const QString& dossier, const QString& nom)
{
    QStringList lignes;
    const QByteArray octets = lireOctets(dossierAttenteLocal(dossier) + nom);
    for (QByteArray ligne : octets.split('\n')) {
        if (ligne.endsWith('\r'))
            ligne.chop(1);
        if (!ligne.isEmpty())
            lignes << QString::fromUtf8(ligne).section(QLatin1Char('\t'), 1);
    }
    return lignes;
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
    QDir(dossierAttenteLocal(dossier)).removeRecursively();
    QFile::remove(cheminJournalDuPoste(dossier));
}
