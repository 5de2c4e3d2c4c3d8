#pragma once

// Whole files as bytes, for the tests that compare them byte for byte.

#include <QByteArray>
#include <QFile>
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
