#pragma once

// Runs part of a test in a forked child, for a fault that must not touch the test process
// itself (a file-size limit, say). The child sends back what it saw; the parent asserts on it.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

struct RetourEnfant {
    QByteArray donnees; // what the child sent
    QString probleme;   // empty when the child ran to its end
};

inline RetourEnfant dansUnEnfant(const std::function<QByteArray()>& corps,
                                 int attenteMaxMs = 120000)
{
    int tube[2];
    if (::pipe2(tube, O_CLOEXEC) != 0)
        return {{}, QStringLiteral("pipe impossible")};
    const pid_t enfant = ::fork();
    if (enfant < 0)
        return {{}, QStringLiteral("fork impossible")};
    if (enfant == 0) {
        ::close(tube[0]);
        const QByteArray donnees = corps();
        const char* p = donnees.constData();
        qsizetype reste = donnees.size();
        while (reste > 0) {
            const ssize_t n = ::write(tube[1], p, static_cast<size_t>(reste));
            if (n <= 0 && errno != EINTR)
                ::_exit(3);
            if (n > 0) {
                p += n;
                reste -= n;
            }
        }
        // No destructors, no leak report: the parent owns everything the child inherited.
        ::_exit(0);
    }
    ::close(tube[1]);
    RetourEnfant retour;
    char tampon[4096];
    for (;;) {
        pollfd p{tube[0], POLLIN, 0};
        const int pret = ::poll(&p, 1, attenteMaxMs);
        if (pret < 0 && errno == EINTR)
            continue;
        if (pret <= 0) {
            ::kill(enfant, SIGKILL);
            retour.probleme = QStringLiteral("l'enfant ne répond plus");
            break;
        }
        const ssize_t n = ::read(tube[0], tampon, sizeof tampon);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        retour.donnees.append(tampon, n);
    }
    ::close(tube[0]);
    int statut = 0;
    while (::waitpid(enfant, &statut, 0) < 0 && errno == EINTR) {
    }
    if (retour.probleme.isEmpty() && !(WIFEXITED(statut) && WEXITSTATUS(statut) == 0))
        retour.probleme = QStringLiteral("l'enfant a fini mal (statut %1)").arg(statut);
    return retour;
}

// A process number no process has any more.
inline qint64 pidMort()
{
    const pid_t enfant = ::fork();
    if (enfant == 0)
        ::_exit(0);
    ::waitpid(enfant, nullptr, 0);
    return enfant;
}
