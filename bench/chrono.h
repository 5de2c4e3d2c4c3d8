#pragma once

// What the two X timing helpers share: the clock, CPU time read from the kernel, numbers read
// from the command line.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace chrono {

using Horloge = std::chrono::steady_clock;

inline double millisecondes(Horloge::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of every thread of the process so far, in nanoseconds; none once it has gone.
inline std::optional<long long> cpuProcessus(pid_t pid)
{
    const std::string dossier = "/proc/" + std::to_string(pid) + "/task";
    DIR* taches = ::opendir(dossier.c_str());
    if (taches == nullptr)
        return std::nullopt;
    long long total = 0;
    while (const dirent* t = ::readdir(taches)) {
        if (t->d_name[0] == '.')
            continue;
        const std::string chemin = dossier + '/' + t->d_name + "/schedstat";
        if (FILE* f = std::fopen(chemin.c_str(), "r")) {
            long long ns = 0;
            if (std::fscanf(f, "%lld", &ns) == 1)
                total += ns;
            std::fclose(f);
        }
    }
    ::closedir(taches);
    return total;
}

// A whole number written out in full, or none.
inline std::optional<int> entier(std::string_view texte)
{
    int n = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), n);
    if (erreur != std::errc() || fin != texte.data() + texte.size())
        return std::nullopt;
    return n;
}

} // namespace chrono
