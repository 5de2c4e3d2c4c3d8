#pragma once

// What the two X timing helpers share: the clock, CPU time read from the kernel, numbers read
// from the command line, the wait for the program's window to be mapped.

#include <xcb/xcb.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <sys/wait.h>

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

// Whether the started program still runs (it is not reaped here: its end is read later).
inline bool enVie(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// Waits for the MapNotify of a top-level window `largeur` × `hauteur`, the root window being
// listened to (SubstructureNotify) before the program was started. `verifier` runs between two
// looks and ends the run when the program has gone or time is up.
template <typename Verifier>
xcb_window_t attendreCarte(xcb_connection_t* x, int largeur, int hauteur, Verifier verifier)
{
    pollfd pfd{xcb_get_file_descriptor(x), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
            xcb_window_t fenetre = XCB_NONE;
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY)
                fenetre = reinterpret_cast<xcb_map_notify_event_t*>(e)->window;
            std::free(e);
            if (fenetre == XCB_NONE)
                continue;
            xcb_get_geometry_reply_t* g =
                xcb_get_geometry_reply(x, xcb_get_geometry(x, fenetre), nullptr);
            const bool bonne = g && g->width == largeur && g->height == hauteur;
            std::free(g);
            if (bonne)
                return fenetre;
        }
        verifier();
        ::poll(&pfd, 1, 5);
    }
}

} // namespace chrono
