// Starts a program on the X server of $DISPLAY and times it from exec until its main window is
// mapped, then until that window shows its first painted frame; then, optionally, watches how
// much CPU it burns while left alone; then ends it with SIGTERM and reports its peak resident
// memory and CPU time. One run, one line on stdout:
//
//   chrono-fenetre [--taille 779x668] [--point 389,334] [--tenue MS] [--repos S] -- PROG [ARGS]
//
//   carte_ms=71.8 image_ms=88.0 cpu_image_ms=64.2 rss_ko=41234 cpu_ms=70 repos_cpu_ms=0.0
//
// "Mapped" is the MapNotify that the server sends for a top-level window of the watched size:
// the helper listens on the root window before the program exists, so nothing is missed and
// no polling delays it. "First frame" is the first time the watched pixel of that window is
// no longer black: Qt windows have no background of their own, so on an Xvfb started with -br
// the pixel stays black until the program's first paint reaches the server; it is sampled
// every 250 us with GetImage. CPU times come from the kernel: /proc/PID/task/*/schedstat
// (nanoseconds, every thread) at the first frame and around the idle period, and wait4's
// rusage at the end.
#include "chrono.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using chrono::Horloge;
using chrono::millisecondes;

constexpr auto kPasEchantillon = std::chrono::microseconds(250);
constexpr auto kDelaiMax = std::chrono::seconds(30);
constexpr int kAvance = 10; // nice levels ahead of the timed program

[[noreturn]] void echouer(const char* message)
{
    std::fprintf(stderr, "chrono-fenetre : %s\n", message);
    std::exit(2);
}

struct Options {
    int largeur = 779;
    int hauteur = 668;
    int x = 389;
    int y = 334;
    int tenueMs = 500;
    int reposS = 0;
    char** programme = nullptr;
};

int entier(std::string_view texte)
{
    const std::optional<int> n = chrono::entier(texte);
    if (!n)
        echouer("nombre attendu");
    return *n;
}

std::pair<int, int> paire(std::string_view texte, char separateur)
{
    const auto i = texte.find(separateur);
    if (i == std::string_view::npos)
        echouer("paire de nombres attendue");
    return {entier(texte.substr(0, i)), entier(texte.substr(i + 1))};
}

Options lireOptions(int argc, char** argv)
{
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--")
            break;
        if (i + 1 >= argc)
            echouer("valeur manquante");
        const std::string_view v = argv[++i];
        if (a == "--taille")
            std::tie(o.largeur, o.hauteur) = paire(v, 'x');
        else if (a == "--point")
            std::tie(o.x, o.y) = paire(v, ',');
        else if (a == "--tenue")
            o.tenueMs = entier(v);
        else if (a == "--repos")
            o.reposS = entier(v);
        else
            echouer("option inconnue");
    }
    if (i + 1 >= argc)
        echouer("usage : chrono-fenetre [options] -- PROGRAMME [ARGUMENTS]");
    o.programme = argv + i + 1;
    return o;
}

bool pixelNoir(xcb_connection_t* x, xcb_window_t fenetre, const Options& o)
{
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        x,
        xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, fenetre, static_cast<int16_t>(o.x),
                      static_cast<int16_t>(o.y), 1, 1, 0x00FFFFFF),
        nullptr);
    if (image == nullptr)
        return true;
    const uint8_t* octets = xcb_get_image_data(image);
    bool noir = true;
    for (int i = 0; i < xcb_get_image_data_length(image); ++i)
        noir = noir && octets[i] == 0;
    std::free(image);
    return noir;
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = lireOptions(argc, argv);

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        echouer("pas de serveur X ($DISPLAY)");
    const xcb_window_t racine = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t masque = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* erreur = xcb_request_check(
        x, xcb_change_window_attributes_checked(x, racine, XCB_CW_EVENT_MASK, &masque));
    if (erreur != nullptr)
        echouer("impossible d'écouter la fenêtre racine");

    // The observer runs ahead of the program it times (when allowed to: as root), so that the
    // moment it sees an event does not depend on who else wants the two cores just then: the
    // program itself goes on working right after its window is mapped.
    errno = 0;
    const int priorite = ::getpriority(PRIO_PROCESS, 0);
    const bool prioriteConnue = errno == 0;
    if (prioriteConnue)
        ::setpriority(PRIO_PROCESS, 0, priorite - kAvance);

    const auto depart = Horloge::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        echouer("fork");
    if (pid == 0) {
        if (prioriteConnue)
            ::setpriority(PRIO_PROCESS, 0, priorite);
        ::close(xcb_get_file_descriptor(x));
        ::execvp(o.programme[0], o.programme);
        std::_Exit(127);
    }
    const auto limite = depart + kDelaiMax;

    const xcb_window_t fenetre = chrono::attendreCarte(x, o.largeur, o.hauteur, [&] {
        if (xcb_connection_has_error(x))
            echouer("connexion au serveur X perdue");
        if (!chrono::enVie(pid))
            echouer("le programme s'est arrêté avant d'afficher sa fenêtre");
        if (Horloge::now() > limite)
            echouer("aucune fenêtre de la taille attendue");
    });
    const auto carte = Horloge::now();
    while (pixelNoir(x, fenetre, o)) {
        if (Horloge::now() > limite)
            echouer("la fenêtre n'a jamais été peinte");
        std::this_thread::sleep_for(kPasEchantillon);
    }
    const auto image = Horloge::now();
    const auto cpuImage = chrono::cpuProcessus(pid);

    std::this_thread::sleep_for(std::chrono::milliseconds(o.tenueMs));
    std::optional<long long> cpuRepos;
    if (o.reposS > 0) {
        const auto avant = chrono::cpuProcessus(pid);
        std::this_thread::sleep_for(std::chrono::seconds(o.reposS));
        const auto apres = chrono::cpuProcessus(pid);
        if (avant && apres)
            cpuRepos = *apres - *avant;
    }

    ::kill(pid, SIGTERM);
    int statut = 0;
    rusage usage{};
    if (::wait4(pid, &statut, 0, &usage) != pid)
        echouer("wait4");
    const auto cpuTotal =
        std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);

    std::printf("carte_ms=%.1f image_ms=%.1f cpu_image_ms=%.1f rss_ko=%ld cpu_ms=%.1f",
                millisecondes(carte - depart), millisecondes(image - depart),
                cpuImage ? static_cast<double>(*cpuImage) / 1e6 : -1.0, usage.ru_maxrss,
                millisecondes(cpuTotal));
    if (cpuRepos)
        std::printf(" repos_cpu_ms=%.1f repos_s=%d", static_cast<double>(*cpuRepos) / 1e6,
                    o.reposS);
    std::printf("\n");
    xcb_disconnect(x);
    return 0;
}
