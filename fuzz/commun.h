#pragma once

// What the fuzz targets share: a failed property stops the run with the offending input saved.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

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

// A fresh working folder, in RAM when there is one: the targets go through real files each run.
inline std::unique_ptr<QTemporaryDir> dossierDeTravail()
{
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm/complements-fuzz-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/complements-fuzz-XXXXXX");
    auto dossier = std::make_unique<QTemporaryDir>(base);
    exiger(dossier->isValid(), "dossier temporaire");
    return dossier;
}
