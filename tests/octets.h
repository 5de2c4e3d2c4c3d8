#pragma once

// Whole files as bytes, for the tests that compare them byte for byte.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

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
