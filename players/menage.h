#pragma once

#include <QString>
#include <chrono>

// Removes what rewrites cut short (a power cut, a killed program) left in the hidden writing
// folder of the data folder: files older than `age`, which no rewrite still running can own.
// Returns how many were removed.
int nettoyerProvisoires(const QString& dossier, std::chrono::seconds age = std::chrono::hours(1));
