// The rules under a classroom's records: the seat's lock and what a crashed seat leaves, the
// Windows-1252 reading, the backups, and a French wording for every failure of a write.

#include "bilan/classe.h"
#include "enfant.h"
#include "game/erreurs.h"
#include "octets.h"
#include "players/fiche.h"
#include "players/joueur.h"
#include "players/raisons.h"
#include "players/sauvegarde.h"
#include "players/verrou.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray kFiche = "*_*\r\n2\r\nTes r\xc3\xa9sultats :\r\n";

// A pid no process has any more.
qint64 pidMort()
{
    const pid_t enfant = ::fork();
    if (enfant == 0)
        ::_exit(0);
    ::waitpid(enfant, nullptr, 0);
    return enfant;
}

bool vieillir(const QString& chemin, std::chrono::seconds age)
{
    timespec temps[2];
    ::clock_gettime(CLOCK_REALTIME, &temps[0]);
    temps[0].tv_sec -= age.count();
    temps[1] = temps[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(chemin).constData(), temps, 0) == 0;
}

} // namespace

class TestJoueur : public QObject {
    Q_OBJECT
private slots:
    void verrouAbandonne_data();
    void verrouAbandonne();
    void verrouDUnAutrePosteIci();
    void verrouRenduMalgreUnRefus_data();
    void verrouRenduMalgreUnRefus();
    void windows1252_data();
    void windows1252();
    void classReportReadsWindows1252();
    void sauvegardesGardentDixVersionsDistinctes();
    void sauvegardeRateeNArretePasLeJeu();
    void elagage_data();
    void elagage();
    void chaqueEchecDEcritureEnFrancais_data();
    void chaqueEchecDEcritureEnFrancais();
};

void TestJoueur::verrouAbandonne_data()
{
    QTest::addColumn<bool>("ici");    // left by a seat of this machine
    QTest::addColumn<bool>("vivant"); // whose process still runs
    QTest::addColumn<int>("age");     // seconds since the seat last touched it
    QTest::addColumn<QString>("message");
    QTest::newRow("this machine, program gone") << true << false << 0 << QString();
    QTest::newRow("other machine, just touched")
        << false << true << 0 << QStringLiteral("Ana joue déjà sur un autre poste (poste-12).");
    QTest::newRow("other machine, 4 minutes")
        << false << true << 240 << QStringLiteral("Ana joue déjà sur un autre poste (poste-12).");
    QTest::newRow("other machine, 6 minutes") << false << true << 360 << QString();
}

void TestJoueur::verrouAbandonne()
{
    QFETCH(bool, ici);
    QFETCH(bool, vivant);
    QFETCH(int, age);
    QFETCH(QString, message);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    const QString chemin = Verrou::chemin(dossier, QStringLiteral("Ana"));
    QVERIFY(QDir().mkpath(QFileInfo(chemin).path()));
    const qint64 pid = vivant ? 1 : pidMort();
    const QString poste = ici ? QSysInfo::machineHostName() : QStringLiteral("poste-12");
    QVERIFY(ecrireOctets(chemin,
                         QByteArray::number(pid) + "\ncomplements\n" + poste.toUtf8() + "\n\n\n"));
    QVERIFY(vieillir(chemin, std::chrono::seconds(age)));

    JoueurCharge joueur(dossier);
    QString recu;
    try {
        QVERIFY(joueur.charger(QStringLiteral("Ana")));
    } catch (const ErreurOccupe& e) {
        recu = e.message();
    }
    QCOMPARE(recu, message);
    QCOMPARE(joueur.charge(), message.isEmpty());
    QCOMPARE(joueur.verrouille(), message.isEmpty());
    if (message.isEmpty()) {
        // Taken over: the file now names this seat, and goes when the pupil does.
        QVERIFY(lireOctets(chemin).startsWith(
            QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        joueur.oublier();
        QVERIFY(!QFile::exists(chemin));
    }
}

void TestJoueur::verrouDUnAutrePosteIci()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Bob"), kFiche));
    JoueurCharge premier(dossier);
    JoueurCharge second(dossier);
    QVERIFY(premier.charger(QStringLiteral("Ana")));
    QVERIFY_THROWS_EXCEPTION(ErreurOccupe, second.charger(QStringLiteral("Ana")));
    QVERIFY(!second.charge());
    // Loading another pupil lets the first one go.
    QVERIFY(premier.charger(QStringLiteral("Bob")));
    QVERIFY(second.charger(QStringLiteral("Ana")));
    // A lock let go while the record stays shown is asked for again before a game.
    second.liberer();
    QVERIFY(premier.charger(QStringLiteral("Ana")));
    QVERIFY_THROWS_EXCEPTION(ErreurOccupe, second.reprendre());
    premier.oublier();
    second.reprendre();
    QVERIFY(second.verrouille());
}

void TestJoueur::verrouRenduMalgreUnRefus_data()
{
    QTest::addColumn<int>("renduMs"); // when the folder takes removals again; -1: never
    QTest::addColumn<bool>("repris"); // another seat takes the lock over meanwhile
    QTest::addColumn<bool>("reste");
    QTest::newRow("refusé un instant") << 60 << false << false;
    QTest::newRow("refusé pour de bon") << -1 << false << true;
    QTest::newRow("repris entre-temps par un autre poste") << 60 << true << true;
}

// A file server may refuse to remove a released lock for a moment (a handle still counted
// open). The seat tries again while the lock is its own, and never removes another seat's.
void TestJoueur::verrouRenduMalgreUnRefus()
{
    QFETCH(int, renduMs);
    QFETCH(bool, repris);
    QFETCH(bool, reste);
    // Refused removals come from a folder without write permission, which root ignores: the
    // seat runs as an ordinary account then.
    constexpr uid_t kCompte = 61003;
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    if (::geteuid() == 0)
        QVERIFY(::chown(QFile::encodeName(racine.path()).constData(), kCompte, kCompte) == 0);
    const RetourEnfant retour = dansUnEnfant([&]() -> QByteArray {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kCompte, kCompte, kCompte) != 0 ||
             ::setresuid(kCompte, kCompte, kCompte) != 0))
            return "compte";
        const QString chemin = Verrou::chemin(dossier, QStringLiteral("Ana"));
        const QByteArray verrous = QFile::encodeName(QFileInfo(chemin).path());
        Verrou verrou;
        verrou.prendre(dossier, QStringLiteral("Ana"));
        if (!verrou.tient(QStringLiteral("Ana")) || ::chmod(verrous.constData(), 0555) != 0)
            return "pris";
        std::thread serveur([&] {
            if (renduMs < 0)
                return;
            QThread::msleep(static_cast<unsigned long>(renduMs));
            if (repris)
                ecrireOctets(chemin, "1\ncomplements\nposte-12\n\n\n");
            ::chmod(verrous.constData(), 0755);
        });
        verrou.liberer();
        serveur.join();
        ::chmod(verrous.constData(), 0755);
        return QByteArray(QFile::exists(chemin) ? "reste " : "parti ") +
               lireOctets(chemin).split('\n').value(2);
    });
    QVERIFY2(retour.probleme.isEmpty(), qPrintable(retour.probleme));
    const QByteArray poste = repris ? "poste-12" : QSysInfo::machineHostName().toUtf8();
    QCOMPARE(retour.donnees, reste ? "reste " + poste : QByteArray("parti "));
}

void TestJoueur::windows1252_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("texte");
    QTest::newRow("e acute") << QByteArray("\xe9") << QStringLiteral("é");
    QTest::newRow("euro") << QByteArray("\x80") << QStringLiteral("€");
    QTest::newRow("oe") << QByteArray("\x9c") << QStringLiteral("œ");
    QTest::newRow("quotes") << QByteArray("\x93\x94\x92") << QStringLiteral("“”’");
    QTest::newRow("unassigned bytes")
        << QByteArray("\x81\x8d\x8f\x90\x9d") << QStringLiteral("\u0081\u008d\u008f\u0090\u009d");
    QTest::newRow("y diaeresis") << QByteArray("\xff") << QStringLiteral("ÿ");
}

void TestJoueur::windows1252()
{
    QFETCH(QByteArray, octets);
    QFETCH(QString, texte);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), "*_*\r\n3\r\n" + octets + "\r\n"));
    JoueurCharge joueur(dossier);
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    QCOMPARE(joueur.fiche().historique, QStringList{texte});
    joueur.enregistrer(3, false, nullptr, QStringLiteral("fin"), QDateTime::currentDateTime());
    QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")),
             "*_*\r\n3\r\n" + texte.toUtf8() + "\r\nfin\r\n");
    // Every byte is a character of its own, so nothing is lost on the way.
    QByteArray tous;
    for (int b = 0x80; b < 0x100; ++b)
        tous += char(b);
    const QString lu = decouperLignes(tous).value(0);
    QCOMPARE(lu.size(), 128);
    QCOMPARE(QSet<QChar>(lu.begin(), lu.end()).size(), 128);
}

void TestJoueur::classReportReadsWindows1252()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    QVERIFY(ecrireOctets(dossier + QStringLiteral("L\xe9o"),
                         "*_*\r\n2\r\nTes r\xe9sultats :\r\n"
                         "05/03/2009 -> Niveau 1. Nombres 20 \xe0 59 : 7 point(s).\r\n"));
    const Classe classe = lireClasse(dossier, QLocale(QLocale::French, QLocale::France));
    QCOMPARE(classe.illisibles.size(), 0);
    QCOMPARE(classe.eleves.size(), 1);
    QCOMPARE(classe.eleves[0].parties.size(), 1);
    QCOMPARE(classe.eleves[0].parties[0].ligne.points, 7);
}

void TestJoueur::sauvegardesGardentDixVersionsDistinctes()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    const QDateTime debut(QDate(2026, 12, 15), QTime(10, 0));
    for (int i = 0; i < 13; ++i)
        QVERIFY(
            sauvegarder(dossier, QStringLiteral("Ana"), QByteArray::number(i), debut.addSecs(i)));
    // A rewrite that fails again and again backs the same version up once.
    QVERIFY(sauvegarder(dossier, QStringLiteral("Ana"), "12", debut.addSecs(20)));
    const QStringList noms = sauvegardes(dossier, QStringLiteral("Ana"));
    QCOMPARE(noms.size(), kVersionsGardees);
    // Numbered in the order written, stamped in UTC.
    QCOMPARE(noms.first(), QStringLiteral("000004_2026-12-15T09-00-03-000Z"));
    for (int i = 0; i < noms.size(); ++i)
        QCOMPARE(lireOctets(dossierSauvegardes(dossier, QStringLiteral("Ana")) + noms[i]),
                 QByteArray::number(i + 3));
    // Two in the same millisecond both stay.
    QVERIFY(sauvegarder(dossier, QStringLiteral("Ana"), "a", debut.addSecs(30)));
    QVERIFY(sauvegarder(dossier, QStringLiteral("Ana"), "b", debut.addSecs(30)));
    QCOMPARE(sauvegardes(dossier, QStringLiteral("Ana")).mid(8),
             (QStringList{"000014_2026-12-15T09-00-30-000Z", "000015_2026-12-15T09-00-30-000Z"}));
}

void TestJoueur::sauvegardeRateeNArretePasLeJeu()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    QVERIFY(ecrireOctets(dossier + QLatin1String(kDossierSauvegardes), "un fichier en travers"));
    JoueurCharge joueur(dossier);
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    joueur.enregistrer(2, false, nullptr, QStringLiteral("fin"), QDateTime::currentDateTime());
    QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), kFiche + "fin\r\n");
}

void TestJoueur::elagage_data()
{
    QTest::addColumn<QList<QDateTime>>("avant"); // backups made earlier, small
    QTest::addColumn<QStringList>("plantees");   // backups of an older version, by name
    QTest::addColumn<qint64>("taillePlantee");
    QTest::addColumn<QDateTime>("quand");
    QTest::addColumn<qint64>("tailleNeuve");
    QTest::addColumn<int>("gardees");

    const QDateTime matin(QDate(2026, 12, 15), QTime(10, 0));
    QStringList futur;
    for (int i = 0; i < kVersionsGardees; ++i)
        futur << QStringLiteral("2031-01-01_10-00-%1-000").arg(i, 2, 10, QLatin1Char('0'));
    QList<QDateTime> dix;
    for (int i = 0; i < kVersionsGardees; ++i)
        dix << matin.addSecs(60 * i);
    constexpr qint64 kMo = 1024 * 1024;

    QTest::newRow("a seat's clock ahead")
        << QList<QDateTime>{} << futur << qint64(100) << matin << qint64(10) << kVersionsGardees;
    QTest::newRow("the clock put back an hour")
        << dix << QStringList{} << qint64(0) << matin.addSecs(-3600) << qint64(10)
        << kVersionsGardees;
    QTest::newRow("large versions, up to the total kept")
        << QList<QDateTime>{} << futur << 3 * kMo << matin << qint64(10)
        << int(1 + (kOctetsGardes - 10) / (3 * kMo));
    QTest::newRow("the newest kept alone past the total")
        << QList<QDateTime>{} << futur << 3 * kMo << matin << kOctetsGardes + kMo << 1;
}

void TestJoueur::elagage()
{
    QFETCH(QList<QDateTime>, avant);
    QFETCH(QStringList, plantees);
    QFETCH(qint64, taillePlantee);
    QFETCH(QDateTime, quand);
    QFETCH(qint64, tailleNeuve);
    QFETCH(int, gardees);

    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    const QString ici = dossierSauvegardes(dossier, QStringLiteral("Ana"));
    QVERIFY(QDir().mkpath(ici));
    for (const QString& nom : plantees) {
        QFile f(ici + nom);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(taillePlantee));
    }
    for (int i = 0; i < avant.size(); ++i)
        QVERIFY(sauvegarder(dossier, QStringLiteral("Ana"), QByteArray::number(i), avant[i]));

    const QByteArray neuve(tailleNeuve, 'n');
    QVERIFY(sauvegarder(dossier, QStringLiteral("Ana"), neuve, quand));
    const QStringList noms = sauvegardes(dossier, QStringLiteral("Ana"));
    QCOMPARE(noms.size(), gardees);
    QCOMPARE(lireOctets(ici + noms.last()), neuve);
    qint64 total = 0;
    for (const QString& nom : noms)
        total += QFileInfo(ici + nom).size();
    QVERIFY(total <= std::max(kOctetsGardes, tailleNeuve));
}

void TestJoueur::chaqueEchecDEcritureEnFrancais_data()
{
    QTest::addColumn<int>("code");
    // What open, write, fsync, close, link, rename and mkdir can answer, network shares and
    // removable disks included.
    for (const int code :
         {ENOENT,       EACCES,       EPERM,        ENOSPC,    EISDIR,       ENOTDIR,
          ENAMETOOLONG, EMFILE,       ENFILE,       EFBIG,     EROFS,        EDQUOT,
          EEXIST,       EIO,          EINVAL,       EILSEQ,    ENOTEMPTY,    EBUSY,
          ETXTBSY,      EDEADLK,      ENOLCK,       EXDEV,     ELOOP,        EMLINK,
          EAGAIN,       EINTR,        ECANCELED,    ENOMEM,    EOVERFLOW,    EOPNOTSUPP,
          ENOSYS,       ENXIO,        ENODEV,       ENOMEDIUM, ESTALE,       ENOTCONN,
          ECONNRESET,   ECONNABORTED, ECONNREFUSED, EHOSTDOWN, EHOSTUNREACH, ENETDOWN,
          ENETUNREACH,  ENETRESET,    ETIMEDOUT,    ENOLINK,   EREMOTEIO,    ENOKEY,
          EKEYEXPIRED,  EKEYREJECTED, EKEYREVOKED,  EUCLEAN,   EBADMSG,      EBADF,
          EFAULT})
        QTest::newRow(qPrintable(QString::fromLatin1(strerrorname_np(code)))) << code;
}

void TestJoueur::chaqueEchecDEcritureEnFrancais()
{
    QFETCH(int, code);
    const QString texte = raisonSysteme(code);
    QVERIFY2(!texte.contains(QString::number(code)), qPrintable(texte));
    QVERIFY(!texte.isEmpty());
    QVERIFY(texte.at(0).isLower()); // it ends a sentence of the message
}

QTEST_GUILESS_MAIN(TestJoueur)
#include "tst_joueur.moc"
