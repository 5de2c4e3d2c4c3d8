#pragma once

// Files on disk as the tests compare them: whole files as bytes, and what a folder holds.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

inline QByteArray lireOctets(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<illisible>");
    return f.readAll();
}

inline bool ecrireOctets(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

// The header line of a record, as its bytes.
inline const QByteArray kEntete = "Tes r\xc3\xa9sultats :";

// A record's bytes: the marker, the level, then each line, every line ending in CR LF.
inline QByteArray fiche(int niveau, const QList<QByteArray>& suite = {kEntete})
{
    QByteArray b = "*_*\r\n" + QByteArray::number(niveau) + "\r\n";
    for (const QByteArray& l : suite)
        b += l + "\r\n";
    return b;
}

// Every entry under `racine`, as sorted relative paths, symbolic links not followed.
inline QStringList arborescence(const QString& racine = QStringLiteral("."))
{
    QStringList entrees;
    QDirIterator it(racine, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entrees.append(QDir(racine).relativeFilePath(it.next()));
    entrees.sort();
    return entrees;
}

// Dates the file `chemin` (its access and change times) `age` back from now.
inline bool vieillir(const QString& chemin, std::chrono::seconds age)
{
    timespec temps[2];
    ::clock_gettime(CLOCK_REALTIME, &temps[0]);
    temps[0].tv_sec -= age.count();
    temps[1] = temps[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(chemin).constData(), temps, 0) == 0;
}
