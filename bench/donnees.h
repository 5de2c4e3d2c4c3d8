#pragma once

// What the benchmarks read and write: histories and data folders of the sizes a school can
// reach, built the way the game writes them.

#include "players/fiche.h"
#include "players/ligneresultat.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace donnees {

// The header and `lignes` result lines, four games a day from the start of the school year.
inline QStringList historique(int lignes)
{
    QStringList h{QStringLiteral("Tes résultats :")};
    h.reserve(lignes + 1);
    const QDate rentree(2022, 9, 1);
    for (int i = 0; i < lignes; ++i) {
        const int niveau = 1 + (i / 50) % 8;
        h.append(ligneResultat(rentree.addDays(i / 4).toString(QStringLiteral("dd/MM/yyyy")),
                               niveau, 20 + niveau, 60 + 20 * niveau, (i * 7) % 23));
    }
    return h;
}

// A record's bytes as the game writes them: the marker, the level, the history, CR LF after
// each line.
inline QByteArray octetsFiche(int niveau, const QStringList& historique)
{
    QByteArray octets = "*_*\r\n" + QByteArray::number(niveau) + "\r\n";
    for (const QString& ligne : historique)
        octets += ligne.toUtf8() + "\r\n";
    return octets;
}

inline QByteArray fiche(int lignes)
{
    return octetsFiche(3, historique(lignes));
}

inline void ecrire(const QString& chemin, const QByteArray& octets)
{
    const QByteArray natif = QFile::encodeName(chemin);
    const int fd = ::open(natif.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, octets.constData(), static_cast<size_t>(octets.size())) !=
                      static_cast<ssize_t>(octets.size())) {
        std::perror(natif.constData());
        std::abort();
    }
    ::close(fd);
}

// A data folder ("…/Eleve/KAVRO/") of `joueurs` players, each with a short history; made once
// per size for the whole run and removed at exit.
inline const QString& dossierJoueurs(int joueurs)
{
    struct Dossier {
        QTemporaryDir racine;
        QString chemin;
    };
    static std::map<int, std::unique_ptr<Dossier>> faits;
    auto& d = faits[joueurs];
    if (!d) {
        d = std::make_unique<Dossier>();
        if (!d->racine.isValid())
            std::abort();
        d->chemin = d->racine.path() + QStringLiteral("/Eleve/KAVRO/");
        QDir().mkpath(d->chemin);
        const QByteArray octets = fiche(12);
        for (int i = 0; i < joueurs; ++i)
            ecrire(d->chemin + QStringLiteral("Élève %1").arg(i, 6, 10, QLatin1Char('0')), octets);
    }
    return d->chemin;
}

} // namespace donnees
