#include "game/erreurs.h"
#include "journaux_de_test.h"
#include "octets.h"
#include "players/fiche.h"
#include "players/liste.h"
#include "players/sauvegarde.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kCoupures = 250;
constexpr int kAttenteMaxMs = 10000; // a child that reports nothing for this long is stuck

// Version v of the record: its level is v and its history grows and shrinks with v, so that a
// file cut anywhere cannot pass for a whole version.
QStringList historique(quint32 v)
{
    QStringList lignes{QStringLiteral("Tes résultats :")};
    for (quint32 i = 0; i < v % 37; ++i)
        lignes << QStringLiteral("05/03/2009 -> Niveau %1. Nombres 20 à 59 : %2 point(s).")
                      .arg(v)
                      .arg(i);
    return lignes;
}

QString ligne(quint32 v)
{
    return QStringLiteral("version %1").arg(v);
}

QByteArray attendu(quint32 v)
{
    QByteArray b = "*_*\r\n" + QByteArray::number(v) + "\r\n";
    for (const QString& l : historique(v) + QStringList{ligne(v)})
        b += l.toUtf8() + "\r\n";
    return b;
}

// Reads one version number from the child; false at the end of the pipe or after too long.
bool lireVersion(int fd, quint32& v, int attenteMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, attenteMs) <= 0)
        return false;
    return ::read(fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v);
}

// The child: records game after game the way the game does (a backup, then the new version),
// telling the parent each version it finished.
[[noreturn]] void reecrireSansFin(const QString& dossier, quint32 depuis, int fd)
{
    try {
        Fiche chargee = lireFiche(dossier, QStringLiteral("Ana"));
        const QString donnees = donneesDuPoste();
        const QDateTime debut(QDate(2009, 3, 5), QTime(10, 0));
        for (quint32 v = depuis + 1;; ++v) {
            const QStringList saisi = historique(v);
            chargee =
                enregistrerPartie(dossier, donnees, QStringLiteral("Ana"), chargee,
                                  static_cast<int>(v), false, &saisi, ligne(v), debut.addSecs(v))
                    .fiche;
            if (::write(fd, &v, sizeof v) != static_cast<ssize_t>(sizeof v))
                ::_exit(3);
        }
    } catch (const Erreur&) {
        ::_exit(2);
    }
}

} // namespace

class TestCoupures : public QObject {
    Q_OBJECT
private slots:
    void reecrituresTueesLaissentAncienOuNouveau();
};

void TestCoupures::reecrituresTueesLaissentAncienOuNouveau()
{
    QTemporaryDir racine;
    QVERIFY(racine.isValid());
    const QString dossier = racine.path() + QStringLiteral("/Eleve/KAVRO/");
    QVERIFY(QDir().mkpath(dossier));
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), attendu(0)));

    const auto graine = std::random_device{}();
    qInfo("graine %u", graine);
    std::mt19937 hasard(graine);
    quint32 version = 0;
    int reecritures = 0;
    int tuesEnCours = 0; // kills that landed after a rename, before the child could tell
    for (int coupure = 0; coupure < kCoupures; ++coupure) {
        int tube[2];
        QCOMPARE(::pipe2(tube, O_CLOEXEC), 0);
        const pid_t enfant = ::fork();
        QVERIFY(enfant >= 0);
        if (enfant == 0) {
            ::close(tube[0]);
            reecrireSansFin(dossier, version, tube[1]);
        }
        ::close(tube[1]);

        // Let it finish a few rewrites, then strike at any point of the next ones.
        const int avant = std::uniform_int_distribution<int>(0, 16)(hasard);
        quint32 derniere = version;
        bool vivant = true;
        for (int i = 0; i < avant && vivant; ++i)
            vivant = lireVersion(tube[0], derniere, kAttenteMaxMs);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(hasard)));
        ::kill(enfant, SIGKILL);
        int statut = 0;
        QCOMPARE(::waitpid(enfant, &statut, 0), enfant);
        QVERIFY2(vivant && WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL,
                 qPrintable(QStringLiteral("l'enfant s'est arrêté seul (statut %1)").arg(statut)));
        quint32 v = 0;
        while (lireVersion(tube[0], v, 0))
            derniere = v;
        ::close(tube[0]);
        reecritures += static_cast<int>(derniere - version);

        // Either the last version the child finished, or the one it had just put in place.
        const QByteArray octets = lireOctets(dossier + QStringLiteral("Ana"));
        const bool ancienne = octets == attendu(derniere);
        const bool nouvelle = octets == attendu(derniere + 1);
        QVERIFY2(ancienne || nouvelle,
                 qPrintable(QStringLiteral("coupure %1 : ni la version %2 ni la suivante")
                                .arg(coupure)
                                .arg(derniere)));
        const Fiche fiche = lireFiche(dossier, QStringLiteral("Ana"));
        version = static_cast<quint32>(fiche.niveau);
        QCOMPARE(version, nouvelle ? derniere + 1 : derniere);
        if (nouvelle) {
            ++tuesEnCours;
            ++reecritures;
        }
        QCOMPARE(listerDossier(dossier).joueurs, QStringList{QStringLiteral("Ana")});
        // A backup is a whole version too, never one cut by the kill.
        for (const QString& copie : sauvegardes(dossier, QStringLiteral("Ana"))) {
            const QByteArray gardee =
                lireOctets(dossierSauvegardes(dossier, QStringLiteral("Ana")) + copie);
            const auto niveau = static_cast<quint32>(analyserFiche(copie, gardee).niveau);
            QVERIFY2(gardee == attendu(niveau), qPrintable(copie));
        }
    }
    const auto orphelins = static_cast<int>(
        QDir(dossier + QStringLiteral(".ecriture")).entryList(QDir::Files | QDir::Hidden).size());
    qInfo("%d coupures, %d réécritures terminées, %d coupées juste après le renommage, "
          "%d fichiers provisoires laissés dans .ecriture",
          kCoupures, reecritures, tuesEnCours, orphelins);
    QVERIFY2(reecritures >= 1000, "trop peu de réécritures pour éprouver la coupure");
}

QTEST_GUILESS_MAIN(TestCoupures)
#include "tst_coupures.moc"
