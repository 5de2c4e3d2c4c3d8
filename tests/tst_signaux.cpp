#include "app/signaux.h"
#include "enfant.h"
#include "enregistrement.h"
#include "fenetre.h"
#include "game/erreurs.h"
#include "journaux_de_test.h"
#include "players/fiche.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class TestSignaux : public QObject {
    Q_OBJECT
private slots:
    void signalDeFinFermeLeProgramme_data();
    void signalDeFinFermeLeProgramme();
    void signalDeFinEnregistreLaPartie_data();
    void signalDeFinEnregistreLaPartie();
    void signalPendantUnEchecFinitSansBoite();
    void signalFinitUnProgrammeBloque_data();
    void signalFinitUnProgrammeBloque();
    void limiteDeTailleEstUneEcritureRatee();
};

namespace {

const QByteArray kAna = "*_*\r\n3\r\nTes r\xc3\xa9sultats :\r\n05/03/2009 -> Niveau 2. Nombres 20 "
                        "\xc3\xa0 59 : 11 point(s).\r\n";

// The masks of /proc/PID/status: SigCgt (caught), SigIgn (ignored).
quint64 masque(qint64 pid, const QByteArray& nom)
{
    QFile statut(QStringLiteral("/proc/%1/status").arg(pid));
    if (!statut.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& ligne : statut.readAll().split('\n')) {
        if (ligne.startsWith(nom + ':'))
            return ligne.mid(nom.size() + 1).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

bool a(quint64 masque, int signal)
{
    return (masque >> (signal - 1)) & 1U;
}

// Standard error goes to a file while it lives.
class ErreursCapturees {
public:
    explicit ErreursCapturees(const QString& chemin)
    {
        const int fichier = ::open(QFile::encodeName(chemin).constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_ancienne = ::dup(STDERR_FILENO);
        ::dup2(fichier, STDERR_FILENO);
        ::close(fichier);
    }
    ~ErreursCapturees()
    {
        ::dup2(m_ancienne, STDERR_FILENO);
        ::close(m_ancienne);
    }
    ErreursCapturees(const ErreursCapturees&) = delete;
    ErreursCapturees& operator=(const ErreursCapturees&) = delete;

private:
    int m_ancienne = -1;
};

} // namespace

void TestSignaux::signalDeFinFermeLeProgramme_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("logout or shutdown: SIGTERM") << int(SIGTERM);
    QTest::newRow("closed terminal: SIGHUP") << int(SIGHUP);
}

// The built program on a folder named on its command line: the signal ends it as a close of
// its window does, with code 0, and the pupil's record stays as it was.
void TestSignaux::signalDeFinFermeLeProgramme()
{
    QFETCH(int, signal);
    QTemporaryDir racine;
    QVERIFY(racine.isValid());
    const QString dossier = racine.filePath(QStringLiteral("classe/KAVRO"));
    QVERIFY(QDir().mkpath(dossier));
    QFile ana(dossier + QStringLiteral("/Ana"));
    QVERIFY(ana.open(QIODevice::WriteOnly));
    ana.write(kAna);
    ana.close();

    QProcess programme;
    programme.setWorkingDirectory(racine.path());
    programme.start(QStringLiteral(COMPLEMENTS_BINAIRE), {QStringLiteral("--dossier"), dossier});
    QVERIFY(programme.waitForStarted(30000));
    // Signalled only once it listens: before that, the signal would kill it whatever the code.
    QTRY_VERIFY_WITH_TIMEOUT(a(masque(programme.processId(), "SigCgt"), signal), 30000);
    QVERIFY(a(masque(programme.processId(), "SigIgn"), SIGXFSZ));
    QVERIFY(::kill(static_cast<pid_t>(programme.processId()), signal) == 0);
    QVERIFY(programme.waitForFinished(30000));
    QCOMPARE(programme.exitStatus(), QProcess::NormalExit);
    QCOMPARE(programme.exitCode(), 0);
    QVERIFY(ana.open(QIODevice::ReadOnly));
    QCOMPARE(ana.readAll(), kAna);
    // Nothing was made in the working folder: the command line named the folder.
    QCOMPARE(QDir(racine.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("classe")});
}

void TestSignaux::signalDeFinEnregistreLaPartie_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// The game in progress when the signal comes is recorded before the program ends.
void TestSignaux::signalDeFinEnregistreLaPartie()
{
    QFETCH(int, signal);
    Fenetre w;
    fermerSurSignaux(*w.f);
    w.commencer(QStringLiteral("Ana"));
    w.marquer(3);
    QVERIFY(w.f->Timer2->isActive());

    QTimer garde;
    garde.setSingleShot(true);
    connect(&garde, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    garde.start(20000);
    QCOMPARE(::raise(signal), 0);
    QCOMPARE(QApplication::exec(), 0);
    garde.stop();
    QVERIFY(!w.f->isVisible());
    QCOMPARE(w.boites.textes(), QStringList());
    const QByteArray attendu =
        "*_*\r\n1\r\nTes r\xc3\xa9sultats :\r\n" + ligneDesTests(1, 20, 59, 3).toUtf8() + "\r\n";
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")), attendu);
}

// Logout while neither the pupil's record nor a journal takes the game and its error box is up:
// no second box, the
// program ends with code 0, and the game goes to standard error as one line naming the pupil and
// the result line.
void TestSignaux::signalPendantUnEchecFinitSansBoite()
{
    Fenetre w;
    fermerSurSignaux(*w.f);
    w.commencer(QStringLiteral("Ana"));
    w.marquer(3);
    QVERIFY(QFile::remove(Fenetre::chemin(QStringLiteral("Ana"))));
    QVERIFY(QDir().mkdir(Fenetre::chemin(QStringLiteral("Ana"))));
    // Neither journal takes the game either: the error box is up, the points kept for a retry.
    QVERIFY(bloquerLesJournaux(kDossierEleves));
    // While the first box waits: the signal, and the time to handle it.
    w.boites.pendant = [&](QMessageBox*) {
        if (w.boites.vues.isEmpty() && ::raise(SIGTERM) == 0)
            (void)QTest::qWaitFor([&] { return !w.f->isVisible(); }, 5000);
    };
    const QString journal = w.dossier.filePath(QStringLiteral("stderr"));
    int code = -1;
    {
        const ErreursCapturees capture(journal);
        QTimer garde;
        garde.setSingleShot(true);
        connect(&garde, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
        garde.start(20000);
        QTimer::singleShot(0, w.f, [&] { w.f->close(); });
        code = QApplication::exec();
    }
    QCOMPARE(code, 0);
    QVERIFY(!w.f->isVisible());
    QCOMPARE(w.boites.vues.size(), 1);
    QVERIFY(QFileInfo(Fenetre::chemin(QStringLiteral("Ana"))).isDir());
    // Qt may say things of its own there.
    QList<QByteArray> lignes;
    for (const QByteArray& l : lireOctets(journal).split('\n'))
        if (l.startsWith("complements : "))
            lignes << l;
    QCOMPARE(lignes.size(), 1);
    QVERIFY2(lignes[0].contains("\xc2\xab Ana \xc2\xbb") &&
                 lignes[0].endsWith(": " + ligneDesTests(1, 20, 59, 3).toUtf8()),
             lignes[0].constData());
}

void TestSignaux::signalFinitUnProgrammeBloque_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// The window's thread stuck in a game (here on a read that nothing answers, as on a server
// gone): the signal still ends the program soon after the delay given, as the signal itself
// would, and says so on standard error.
void TestSignaux::signalFinitUnProgrammeBloque()
{
    QFETCH(int, signal);
    Fenetre w;
    w.commencer(QStringLiteral("Ana"));
    w.marquer(2);
    int pret[2];
    int bloque[2];
    QCOMPARE(::pipe2(pret, O_CLOEXEC), 0);
    QCOMPARE(::pipe2(bloque, O_CLOEXEC), 0);
    const QByteArray journal = QFile::encodeName(w.dossier.filePath(QStringLiteral("stderr")));
    const pid_t enfant = ::fork();
    QVERIFY(enfant >= 0);
    if (enfant == 0) {
        const int fichier = ::open(journal.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fichier, STDERR_FILENO);
        fermerSurSignaux(*w.f, {std::chrono::seconds(1), std::chrono::seconds(1)});
        const char octet = 1;
        [[maybe_unused]] ssize_t n = ::write(pret[1], &octet, 1);
        char lu = 0;
        n = ::read(bloque[0], &lu, 1);
        ::_exit(0);
    }
    ::close(pret[1]);
    ::close(bloque[0]);
    // Whatever happens below, no child outlives the test.
    const auto menage = qScopeGuard([&] {
        ::close(pret[0]);
        ::close(bloque[1]);
        if (::waitpid(enfant, nullptr, WNOHANG) == 0) {
            ::kill(enfant, SIGKILL);
            ::waitpid(enfant, nullptr, 0);
        }
    });
    char lu = 0;
    QCOMPARE(::read(pret[0], &lu, 1), ssize_t(1));
    QCOMPARE(::kill(enfant, signal), 0);
    // The pipe closes as the child ends; no event loop meanwhile, which would reap it.
    pollfd fin{pret[0], POLLIN, 0};
    QCOMPARE(::poll(&fin, 1, 30000), 1);
    QCOMPARE(::read(pret[0], &lu, 1), ssize_t(0));
    int statut = 0;
    QCOMPARE(::waitpid(enfant, &statut, 0), enfant);
    QVERIFY2(WIFSIGNALED(statut), qPrintable(QString::number(statut)));
    QCOMPARE(WTERMSIG(statut), signal);
    QVERIFY2(lireOctets(QFile::decodeName(journal))
                 .contains("complements : le programme ne r\xc3\xa9pondait plus"),
             lireOctets(QFile::decodeName(journal)).constData());
}

// In a child whose file-size limit the rewrite crosses: with the program's own start-up
// setting, the write fails with its message, and the child lives to say so.
void TestSignaux::limiteDeTailleEstUneEcritureRatee()
{
    QTemporaryDir racine;
    QVERIFY(racine.isValid());
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    QVERIFY(QDir().mkpath(dossier));
    creerFiche(dossier, donneesDuPoste(), QStringLiteral("Ana"), QStringLiteral("1"));
    const RetourEnfant retour = dansUnEnfant([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        ignorerDepassementTaille();
        const rlimit limite{64, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limite) != 0)
            return QByteArray("setrlimit refusé");
        try {
            enregistrer(dossier, QStringLiteral("Ana"), 2,
                        {QStringLiteral("Tes résultats :"), QString(80, u'x')},
                        QStringLiteral("ligne"));
        } catch (const Erreur& e) {
            return e.message().toUtf8();
        }
        return QByteArray("écrit malgré la limite");
    });
    QVERIFY2(retour.probleme.isEmpty(), qPrintable(retour.probleme));
    QVERIFY2(retour.donnees.contains("fichier trop gros"), retour.donnees.constData());
    QCOMPARE(lireFiche(dossier, QStringLiteral("Ana")).niveau, 1);
}

QTEST_MAIN(TestSignaux)
#include "tst_signaux.moc"
