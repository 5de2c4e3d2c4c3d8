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

void surSignal(int)
{
    const int avant = errno;
    const char octet = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_tube[0], &octet, 1);
    errno = avant;
}

} // namespace

void fermerSurSignaux(TForm1& fenetre)
{
    if (g_tube[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_tube) != 0)
        return;
    auto* veille = new QSocketNotifier(g_tube[1], QSocketNotifier::Read, &fenetre);
    QObject::connect(veille, &QSocketNotifier::activated, &fenetre, [&fenetre] {
        char octets[16];
        while (::read(g_tube[1], octets, sizeof octets) > 0) {
        }
        fenetre.finirSurSignal();
    });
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
