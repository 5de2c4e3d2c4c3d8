#pragma once

// What the fuzz targets share: a failed property stops the run with the offending input saved.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

inline void exiger(bool condition, const char* quoi)
{
    if (!condition) {
        std::fprintf(stderr, "propriété violée : %s\n", quoi);
        std::abort();
    }
}

inline QByteArray octets(const uint8_t* donnees, size_t taille)
{
    return QByteArray(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille));
}

// A message shown to the pupil: says something, and stays short enough for a box.
inline bool messageLisible(const QString& message)
{
    return !message.isEmpty() && message.size() < 600;
}
