// Times, from outside the program, what a pupil waits for after a key: from the key press, as
// the X server's test extension sends it, until the window on the server shows the frame that
// answers it. Starts the game on the X server of $DISPLAY in the current working directory,
// waits for its first frame, then, by mode:
//
//   chrono-touches fiche [--nom NOM] [-n N] -- PROG     the last letter of NOM typed in the
//       roster box loads that record: key press to the first lines shown in the results box.
//       Between two presses the letter is rubbed out and typed again ("an" loads nothing).
//   chrono-touches exercice [-n N] [--simple] -- PROG   a game is started and, for each of N
//       exercises, Enter with the "0" left in the answer box (judged wrong: the box turns red),
//       then the right difference typed and Enter (judged right: the box turns white again).
//       --simple: Enter twice, nothing typed (for bench/floor, whose box turns red and white).
//
// One line per key on stdout: "fiche ms=4.21 cpu_ms=3.90", "faux ms=... cpu_ms=...",
// "juste ms=... cpu_ms=...". ms is the time from the key press to the changed pixels on the
// server; cpu_ms the CPU the program used meanwhile (every thread, from
// /proc/PID/task/*/schedstat). The right difference is read from the window itself: the two given
// numbers are copied to the clipboard with Tab and Ctrl+C, as a pupil could, and the clipboard is
// read back.
#include "chrono.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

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
#include <vector>

namespace {

using chrono::Horloge;
using chrono::millisecondes;
using std::chrono::milliseconds;

constexpr auto kPasEchantillon = std::chrono::microseconds(100);
constexpr auto kDelaiMax = std::chrono::seconds(10);
constexpr int kAvance = 10; // nice levels ahead of the timed program

// Where things are in the 779 × 668 window: the client area starts under the 19 px menu bar.
constexpr int kLargeur = 779;
constexpr int kHauteur = 668;
struct Zone {
    int x, y, largeur, hauteur;
};
constexpr Zone kDebutMemo{353, 39, 150, 20};  // the results box's first line
constexpr Zone kPointReponse{274, 546, 1, 1}; // inside the answer box, left of its text
constexpr Zone kCentre{389, 334, 1, 1};
constexpr Zone kRoster{190, 411, 1, 1};
constexpr Zone kJouer{192, 502, 1, 1};
constexpr Zone kCommencer{331, 319, 1, 1};

// X keysyms of the keys used.
constexpr uint32_t kShift = 0xffe1;
constexpr uint32_t kControle = 0xffe3;
constexpr uint32_t kTab = 0xff09;
constexpr uint32_t kEntree = 0xff0d;
constexpr uint32_t kRetourArriere = 0xff08;

constexpr const char* kUsage =
    "usage : chrono-touches fiche|exercice [--nom NOM] [-n N] [--simple] -- PROGRAMME";

pid_t g_programme = 0; // ended with us, whatever happens

[[noreturn]] void echouer(const char* message)
{
    std::fprintf(stderr, "chrono-touches : %s\n", message);
    if (g_programme > 0) {
        ::kill(g_programme, SIGKILL);
        ::waitpid(g_programme, nullptr, 0);
    }
    std::exit(2);
}

class Serveur {
public:
    Serveur()
    {
        m_x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_x))
            echouer("pas de serveur X ($DISPLAY)");
        const xcb_setup_t* setup = xcb_get_setup(m_x);
        m_ecran = xcb_setup_roots_iterator(setup).data;
        const uint32_t masque = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        if (xcb_request_check(m_x, xcb_change_window_attributes_checked(
                                       m_x, m_ecran->root, XCB_CW_EVENT_MASK, &masque)))
            echouer("impossible d'écouter la fenêtre racine");
        lireClavier(setup);
        // A window of our own, to receive the clipboard's contents.
        m_boite = xcb_generate_id(m_x);
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_boite, m_ecran->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_clipboard = atome("CLIPBOARD");
        m_utf8 = atome("UTF8_STRING");
        m_propriete = atome("CHRONO_TOUCHES");
        xcb_flush(m_x);
    }
    ~Serveur() { xcb_disconnect(m_x); }
    Serveur(const Serveur&) = delete;
    Serveur& operator=(const Serveur&) = delete;

    int fd() const { return xcb_get_file_descriptor(m_x); }

    // Waits for the MapNotify of a top-level window of the game's size.
    xcb_window_t attendreCarte(pid_t pid)
    {
        const auto limite = Horloge::now() + kDelaiMax;
        return m_fenetre = chrono::attendreCarte(m_x, kLargeur, kHauteur, [&] {
                   if (!chrono::enVie(pid))
                       echouer("le programme s'est arrêté avant d'afficher sa fenêtre");
                   if (Horloge::now() > limite)
                       echouer("aucune fenêtre de la taille attendue");
               });
    }

    std::vector<uint8_t> image(Zone z)
    {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            m_x,
            xcb_get_image(m_x, XCB_IMAGE_FORMAT_Z_PIXMAP, m_fenetre, static_cast<int16_t>(z.x),
                          static_cast<int16_t>(z.y), static_cast<uint16_t>(z.largeur),
                          static_cast<uint16_t>(z.hauteur), 0x00FFFFFF),
            nullptr);
        if (r == nullptr)
            return {};
        const uint8_t* octets = xcb_get_image_data(r);
        std::vector<uint8_t> v(octets, octets + xcb_get_image_data_length(r));
        std::free(r);
        return v;
    }

    // Polls the zone until it differs from `avant`; returns when it saw the change.
    Horloge::time_point attendreChangement(Zone z, const std::vector<uint8_t>& avant)
    {
        const auto limite = Horloge::now() + kDelaiMax;
        for (;;) {
            const auto v = image(z);
            if (!v.empty() && v != avant)
                return Horloge::now();
            if (Horloge::now() > limite)
                echouer("la fenêtre n'a pas changé");
            std::this_thread::sleep_for(kPasEchantillon);
        }
    }

    // Polls the zone until it shows `image` again (a frame still on its way under load).
    void attendreEgal(Zone z, const std::vector<uint8_t>& image)
    {
        const auto limite = Horloge::now() + kDelaiMax;
        while (this->image(z) != image) {
            if (Horloge::now() > limite)
                echouer("la fenêtre n'est pas revenue à son état de départ");
            std::this_thread::sleep_for(kPasEchantillon);
        }
    }

    void focus()
    {
        xcb_warp_pointer(m_x, XCB_NONE, m_fenetre, 0, 0, 0, 0, kRoster.x, kRoster.y);
        xcb_set_input_focus(m_x, XCB_INPUT_FOCUS_POINTER_ROOT, m_fenetre, XCB_CURRENT_TIME);
        xcb_flush(m_x);
    }

    void cliquer(Zone z)
    {
        xcb_warp_pointer(m_x, XCB_NONE, m_fenetre, 0, 0, 0, 0, static_cast<int16_t>(z.x),
                         static_cast<int16_t>(z.y));
        xcb_test_fake_input(m_x, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_x, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_x);
    }

    void appuyer(uint32_t keysym, bool presse)
    {
        xcb_test_fake_input(m_x, presse ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code(keysym),
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // Press and release; `flush` false leaves the requests for the caller to send.
    void touche(uint32_t keysym, uint32_t modificateur = 0)
    {
        if (modificateur)
            appuyer(modificateur, true);
        appuyer(keysym, true);
        appuyer(keysym, false);
        if (modificateur)
            appuyer(modificateur, false);
        xcb_flush(m_x);
    }

    // Sends the press alone and returns the moment it left.
    Horloge::time_point presser(uint32_t keysym)
    {
        appuyer(keysym, true);
        const auto t = Horloge::now();
        xcb_flush(m_x);
        return t;
    }

    void relacher(uint32_t keysym)
    {
        appuyer(keysym, false);
        xcb_flush(m_x);
    }

    std::string pressePapiers()
    {
        xcb_convert_selection(m_x, m_boite, m_clipboard, m_utf8, m_propriete, XCB_CURRENT_TIME);
        xcb_flush(m_x);
        const auto limite = Horloge::now() + kDelaiMax;
        pollfd pfd{fd(), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_x)) {
                const bool fini = (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
                std::free(e);
                if (!fini)
                    continue;
                xcb_get_property_reply_t* p =
                    xcb_get_property_reply(m_x,
                                           xcb_get_property(m_x, 1, m_boite, m_propriete,
                                                            XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                           nullptr);
                std::string texte;
                if (p != nullptr) {
                    texte.assign(static_cast<const char*>(xcb_get_property_value(p)),
                                 static_cast<size_t>(xcb_get_property_value_length(p)));
                    std::free(p);
                }
                return texte;
            }
            if (Horloge::now() > limite)
                echouer("le presse-papiers ne répond pas");
            ::poll(&pfd, 1, 5);
        }
    }

private:
    xcb_atom_t atome(const char* nom)
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            m_x, xcb_intern_atom(m_x, 0, static_cast<uint16_t>(std::strlen(nom)), nom), nullptr);
        if (r == nullptr)
            echouer("atome");
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    }

    void lireClavier(const xcb_setup_t* setup)
    {
        m_premier = setup->min_keycode;
        const int nombre = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
            m_x, xcb_get_keyboard_mapping(m_x, m_premier, static_cast<uint8_t>(nombre)), nullptr);
        if (r == nullptr)
            echouer("clavier");
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        m_parCode = r->keysyms_per_keycode;
        m_syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(r));
        std::free(r);
    }

    xcb_keycode_t code(uint32_t keysym) const
    {
        for (std::size_t i = 0; i < m_syms.size(); i += m_parCode)
            if (m_syms[i] == keysym)
                return static_cast<xcb_keycode_t>(m_premier + i / m_parCode);
        echouer("touche absente du clavier");
    }

    xcb_connection_t* m_x = nullptr;
    xcb_screen_t* m_ecran = nullptr;
    xcb_window_t m_fenetre = XCB_NONE;
    xcb_window_t m_boite = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE, m_utf8 = XCB_NONE, m_propriete = XCB_NONE;
    xcb_keycode_t m_premier = 0;
    std::size_t m_parCode = 1;
    std::vector<xcb_keysym_t> m_syms;
};

void dormir(int ms)
{
    std::this_thread::sleep_for(milliseconds(ms));
}

// Presses `keysym` and waits for `zone` to change; prints one line.
void mesurer(Serveur& x, pid_t pid, const char* quoi, uint32_t keysym, Zone zone)
{
    const auto avant = x.image(zone);
    const long long cpu0 = chrono::cpuProcessus(pid).value_or(0);
    const auto t0 = x.presser(keysym);
    const auto t1 = x.attendreChangement(zone, avant);
    const long long cpu1 = chrono::cpuProcessus(pid).value_or(0);
    x.relacher(keysym);
    std::printf("%s ms=%.3f cpu_ms=%.3f\n", quoi, millisecondes(t1 - t0),
                static_cast<double>(cpu1 - cpu0) / 1e6);
    std::fflush(stdout);
}

int entier(std::string_view texte)
{
    const std::optional<int> n = chrono::entier(texte);
    if (!n)
        echouer("nombre attendu");
    return *n;
}

void taper(Serveur& x, std::string_view texte)
{
    for (const char c : texte) {
        x.touche(static_cast<unsigned char>(c));
        dormir(20);
    }
}

void fiche(Serveur& x, pid_t pid, const std::string& nom, int fois)
{
    const std::string debut = nom.substr(0, nom.size() - 1);
    const auto derniere = static_cast<unsigned char>(nom.back());
    const auto vide = x.image(kDebutMemo); // nothing loaded yet
    for (int i = 0; i < fois; ++i) {
        taper(x, debut);
        dormir(150);
        x.attendreEgal(kDebutMemo, vide);
        mesurer(x, pid, "fiche", derniere, kDebutMemo);
        dormir(150);
        for (std::size_t k = 0; k < nom.size(); ++k) {
            x.touche(kRetourArriere);
            dormir(20);
        }
        dormir(150);
    }
}

// Reads the number in the box that has the focus through the clipboard.
int copier(Serveur& x)
{
    x.touche('c', kControle);
    dormir(60);
    return entier(x.pressePapiers());
}

void exercice(Serveur& x, pid_t pid, const std::string& nom, int fois, bool simple)
{
    taper(x, nom);
    dormir(300);
    x.cliquer(kJouer);
    dormir(300);
    x.cliquer(kCommencer);
    dormir(300);
    if (simple) {
        x.cliquer(kPointReponse); // the floor's box takes the keys only once clicked
        dormir(200);
    }
    const std::vector<uint8_t> blanc{0xff, 0xff, 0xff, 0x00};
    for (int i = 0; i < fois; ++i) {
        x.attendreEgal(kPointReponse, blanc); // the next exercise is up, its box white
        // The answer box holds "0", selected: judged wrong.
        mesurer(x, pid, "faux", kEntree, kPointReponse);
        dormir(100);
        if (simple) {
            mesurer(x, pid, "juste", kEntree, kPointReponse);
            dormir(100);
            continue;
        }
        for (int k = 0; k < 3; ++k) // the answer box, then the two tens: the arrival
            x.touche(kTab);
        dormir(60);
        const int arrivee = copier(x);
        for (int k = 0; k < 4; ++k) // the three jumps, then the departure
            x.touche(kTab);
        dormir(60);
        const int depart = copier(x);
        x.touche(kTab); // "Vérifier"
        x.touche(kTab); // the answer box, its text selected
        dormir(60);
        taper(x, std::to_string(arrivee - depart));
        dormir(100);
        mesurer(x, pid, "juste", kEntree, kPointReponse);
        dormir(800); // the pause, then the next exercise
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        echouer(kUsage);
    const std::string_view mode = argv[1];
    std::string nom = "ana";
    int fois = 20;
    bool simple = false;
    int i = 2;
    for (; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--")
            break;
        if (a == "--simple") {
            simple = true;
            continue;
        }
        if (i + 1 >= argc)
            echouer("valeur manquante");
        if (a == "--nom")
            nom = argv[++i];
        else if (a == "-n")
            fois = entier(argv[++i]);
        else
            echouer("option inconnue");
    }
    if (i + 1 >= argc || (mode != "fiche" && mode != "exercice") || nom.empty())
        echouer(kUsage);
    char** programme = argv + i + 1;

    Serveur x;
    errno = 0;
    const int priorite = ::getpriority(PRIO_PROCESS, 0);
    const bool prioriteConnue = errno == 0;
    if (prioriteConnue)
        ::setpriority(PRIO_PROCESS, 0, priorite - kAvance);
    const pid_t pid = ::fork();
    if (pid < 0)
        echouer("fork");
    if (pid == 0) {
        if (prioriteConnue)
            ::setpriority(PRIO_PROCESS, 0, priorite);
        ::close(x.fd());
        ::execvp(programme[0], programme);
        std::_Exit(127);
    }
    g_programme = pid;
    x.attendreCarte(pid);
    const std::vector<uint8_t> noir = x.image(kCentre);
    x.attendreChangement(kCentre, std::vector<uint8_t>(noir.size(), 0));
    dormir(500); // the icon and whatever follows the first frame
    x.focus();
    dormir(200);

    if (mode == "fiche")
        fiche(x, pid, nom, fois);
    else
        exercice(x, pid, nom, fois, simple);

    ::kill(pid, SIGTERM);
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    return 0;
}
