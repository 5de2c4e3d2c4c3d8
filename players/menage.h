#pragma once

#include <QString>
#include <chrono>
#include <ctime>

// Removes what rewrites cut short (a power cut, a killed program) left in the hidden writing
// folders of the data folder (this account's fallback one as remembered in `donnees`, its own
// data folder on this machine): files older than `age` at `maintenant` (seconds since the epoch),
// which no rewrite still running can own; and what killed seats left beside the locks (locks
// written halfway, claims, folders moved aside), as old. Returns how many were removed.
int nettoyerProvisoires(const QString& dossier, const QString& donnees, std::time_t maintenant,
                        std::chrono::seconds age = std::chrono::hours(1));
