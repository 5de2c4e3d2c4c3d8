#include "app/signaux.h"

#include "app/tform1.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The self-pipe: a signal handler may only write a byte; the event loop does the closing.
int g_tube[2] = {-1, -1};
// The signal that asked to end, once one did; the clock for an answer then runs.
volatile sig_atomic_t g_signal = 0;
unsigned g_reponse = 5;

void surSignal(int numero)
{
    const int avant = errno;
    if (g_signal == 0) {
        g_signal = numero;
        ::alarm(g_reponse);
    }
    const char octet = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_tube[0], &octet, 1);
    errno = avant;
}

// Nobody answered in time: end as the signal itself would have, with a word for the log.
void surAlarme(int)
{
    static const char message[] = "complements : le programme ne répondait plus à la demande "
                                  "d'arrêt ; il s'arrête sans attendre (une partie en cours n'a "
                                  "pas pu être gardée).\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, message, sizeof message - 1);
    const int numero = g_signal != 0 ? g_signal : SIGTERM;
    ::signal(numero, SIG_DFL);
    ::raise(numero);
    ::_exit(128 + numero);
}

} // namespace

void fermerSurSignaux(TForm1& fenetre, const DelaisDeFin& delais)
{
    if (g_tube[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_tube) != 0)
        return;
    g_reponse = static_cast<unsigned>(delais.reponse.count());
    const auto enregistrement = static_cast<unsigned>(delais.enregistrement.count());
    auto* veille = new QSocketNotifier(g_tube[1], QSocketNotifier::Read, &fenetre);
    QObject::connect(veille, &QSocketNotifier::activated, &fenetre, [&fenetre, enregistrement] {
        char octets[16];
        while (::read(g_tube[1], octets, sizeof octets) > 0) {
        }
        ::alarm(enregistrement);
        fenetre.finirSurSignal();
        // Done: the program ends from its loop, and a later signal starts the clock again.
        ::alarm(0);
        g_signal = 0;
    });
    struct sigaction alarme {};
    alarme.sa_handler = surAlarme;
    sigemptyset(&alarme.sa_mask);
    ::sigaction(SIGALRM, &alarme, nullptr);
    struct sigaction action {};
    action.sa_handler = surSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

void ignorerDepassementTaille()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
