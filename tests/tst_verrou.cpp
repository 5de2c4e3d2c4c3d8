// The seat's lock: who holds a pupil, what a crashed seat or another account leaves at a
// lock's path, the takeovers, the touches and the giving back.

#include "enfant.h"
#include "fiches_de_test.h"
#include "journaux_de_test.h"
#include "octets.h"
#include "players/fiche.h"
#include "players/joueur.h"
#include "players/verrou.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

enum Processus {
    Vivant,         // this test process
    Mort,           // a number no process has any more
    Reutilise,      // a living process's number, with another start time
    AutreDemarrage, // this process, as written before the machine restarted
};

// A lock file as a seat of `poste` (empty: this machine) writes it, taken on 5 March 2026.
QByteArray verrouDe(const QString& poste, Processus processus)
{
    InfosVerrou infos = infosDeCeProcessus(QStringLiteral("Ana"));
    if (!poste.isEmpty())
        infos.poste = poste;
    infos.depuis = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
    if (processus == Mort)
        infos.processus = pidMort();
    if (processus == Reutilise)
        infos.debutProcessus += 1;
    if (processus == AutreDemarrage)
        infos.demarrage = "00000000-0000-4000-8000-000000000000";
    return contenuVerrou(infos);
}

// Puts something at the lock's path (`chemin`) or in the locks' folder's place, in the data
// folder `dossier`; `ailleurs` is a folder outside it, holding a fresh lock of another machine.
using Poser = bool (*)(const QString& dossier, const QString& chemin, const QString& ailleurs);

// The locks' folder, for the rows that put something at a lock's path.
bool dossierDe(const QString& chemin)
{
    return QDir().mkpath(QFileInfo(chemin).path());
}

// Ana's record in `dossier`, and `octets` at her lock's path, last touched `age` ago: that path,
// empty when it could not be made.
QString anaEtSonVerrou(const QString& dossier, const QByteArray& octets, std::chrono::seconds age)
{
    const QString chemin = Verrou::chemin(dossier, QStringLiteral("Ana"));
    const bool fait = ecrireOctets(dossier + QStringLiteral("Ana"), kFiche) && dossierDe(chemin) &&
                      ecrireOctets(chemin, octets) && vieillir(chemin, age);
    return fait ? chemin : QString();
}

// Dates `chemin` `decalage` seconds from now (ahead when positive), without following a link.
bool dater(const QString& chemin, qint64 decalage)
{
    timespec temps[2];
    ::clock_gettime(CLOCK_REALTIME, &temps[0]);
    temps[0].tv_sec += decalage;
    temps[1] = temps[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(chemin).constData(), temps,
                       AT_SYMLINK_NOFOLLOW) == 0;
}

// From here on, this process's file system has no hard links: link() and linkat() fail with
// `code`; with `sansRenommageExclusif`, a rename that refuses to replace is missing too.
bool sansLiensDurs(int code, bool sansRenommageExclusif)
{
    const auto refus = static_cast<__u32>(SECCOMP_RET_ERRNO | (code & SECCOMP_RET_DATA));
    const __u32 renommage = sansRenommageExclusif ? SECCOMP_RET_ERRNO | EINVAL : SECCOMP_RET_ALLOW;
    sock_filter filtre[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refus),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refus),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
        // Only with flags: a plain rename stays.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, renommage),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog programme{static_cast<unsigned short>(std::size(filtre)), filtre};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &programme) == 0;
}

// From here on, this process's file system refuses every rename that may replace a file, as a
// file server does while another seat has that file open.
bool remplacementsRefuses()
{
    const auto occupe = static_cast<__u32>(SECCOMP_RET_ERRNO | EBUSY);
    sock_filter filtre[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, occupe),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, occupe),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
        // Only without flags: a rename that refuses to replace stays.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, occupe),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog programme{static_cast<unsigned short>(std::size(filtre)), filtre};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &programme) == 0;
}

bool lien(const QString& cible, const QString& chemin)
{
    return ::symlink(QFile::encodeName(cible).constData(), QFile::encodeName(chemin).constData()) ==
           0;
}

// Puts `octets` at `chemin`, of the same size as what stands there, as another program may.
using Remplacer = bool (*)(const QString& chemin, const QByteArray& octets);
// What the seat is asked to do next with the pupil it holds; false when it went wrong.
using GesteVerrou = bool (*)(JoueurCharge& joueur);

// The modification time of `chemin` put back to that of `avant`.
bool remettreLaDate(const QString& chemin, const struct stat& avant)
{
    const timespec dates[2] = {avant.st_atim, avant.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(chemin).constData(), dates, 0) == 0;
}

} // namespace

Q_DECLARE_METATYPE(Poser)
Q_DECLARE_METATYPE(Remplacer)
Q_DECLARE_METATYPE(GesteVerrou)

class TestVerrou : public QObject {
    Q_OBJECT
private slots:
    void verrouAbandonne_data();
    void verrouAbandonne();
    void verrouDUnAutrePosteIci();
    void processusDeCetteMachine_data();
    void processusDeCetteMachine();
    void verrouEntretenu_data();
    void verrouEntretenu();
    void rienNeBloqueUnEleve_data();
    void rienNeBloqueUnEleve();
    void verrouEnPose_data();
    void verrouEnPose();
    void datesPlanteesNeRetiennentPasPlusQueLaLimite_data();
    void datesPlanteesNeRetiennentPasPlusQueLaLimite();
    void unVerrouQuelleQueSoitLaCasse_data();
    void unVerrouQuelleQueSoitLaCasse();
    void partageSansLiensDurs_data();
    void partageSansLiensDurs();
    void verrouPerduSeVoitSurLeDisque();
    void verrouRemplaceSousLaMemeTaille_data();
    void verrouRemplaceSousLaMemeTaille();
    void verrouGardeQuandLePartageSeTait();
    void verrouRenduMalgreUnRefus_data();
    void verrouRenduMalgreUnRefus();
    void verrouRenduQuandLeServeurRevient();
    void remplacementRefuseSansAttendre();
    void renduSansToucherAuVerrouDUnAutre_data();
    void renduSansToucherAuVerrouDUnAutre();
};

void TestVerrou::verrouAbandonne_data()
{
    QTest::addColumn<QString>("poste");   // the machine the lock names; empty: this one
    QTest::addColumn<int>("processus");   // Processus: which process it names
    QTest::addColumn<int>("age");         // seconds since the seat last touched it
    QTest::addColumn<QString>("message"); // empty: taken over
    QTest::addColumn<int>("reste");       // seconds left before another machine's goes stale
    const QString ici = QStringLiteral("Ana joue déjà dans une autre fenêtre du jeu, sur ce poste "
                                       "(%1).")
                            .arg(QSysInfo::machineHostName());
    const QString ailleurs = QStringLiteral("Ana joue déjà sur un autre poste (poste-12).");
    QTest::newRow("this machine, program gone") << "" << int(Mort) << 0 << "" << 0;
    QTest::newRow("this machine, its number given again after a power cut")
        << "" << int(Reutilise) << 0 << "" << 0;
    QTest::newRow("this machine, before a restart") << "" << int(AutreDemarrage) << 0 << "" << 0;
    QTest::newRow("this machine, another window") << "" << int(Vivant) << 0 << ici << 300;
    QTest::newRow("this machine, living but untouched for 6 minutes")
        << "" << int(Vivant) << 360 << "" << 0;
    QTest::newRow("other machine, just touched")
        << "poste-12" << int(Vivant) << 0 << ailleurs << 300;
    QTest::newRow("other machine, a name of 106 characters")
        << QStringLiteral("poste-") + QString(100, QLatin1Char('X')) << int(Vivant) << 0
        << QStringLiteral("Ana joue déjà sur un autre poste (poste-") +
               QString(58, QLatin1Char('X')) + QStringLiteral("…).")
        << 300;
    QTest::newRow("other machine, 4 minutes") << "poste-12" << int(Vivant) << 240 << ailleurs << 60;
    QTest::newRow("other machine, 6 minutes") << "poste-12" << int(Vivant) << 360 << "" << 0;
    // A date ahead counts from when this seat first saw it: no older, no younger than now.
    QTest::newRow("other machine, touched 10 minutes ahead")
        << "poste-12" << int(Vivant) << -600 << ailleurs << 300;
}

void TestVerrou::verrouAbandonne()
{
    QFETCH(QString, poste);
    QFETCH(int, processus);
    QFETCH(int, age);
    QFETCH(QString, message);
    QFETCH(int, reste);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    const QString chemin =
        anaEtSonVerrou(dossier, verrouDe(poste, Processus(processus)), std::chrono::seconds(age));
    QVERIFY(!chemin.isEmpty());

    JoueurCharge joueur(dossier, donneesDuPoste());
    QString recu;
    std::optional<Detenteur> detenteur;
    try {
        QVERIFY(joueur.charger(QStringLiteral("Ana")));
    } catch (const ErreurOccupe& e) {
        recu = e.message();
        detenteur = e.detenteur();
    }
    // Asked again, as the entry panel asks while she is held elsewhere, the seat hears the same.
    std::optional<Detenteur> encore;
    try {
        QVERIFY(joueur.charger(QStringLiteral("Ana")));
    } catch (const ErreurOccupe& e) {
        encore = e.detenteur();
    }
    QCOMPARE(encore.has_value(), !message.isEmpty());
    QCOMPARE(recu, message);
    QCOMPARE(joueur.charge(), message.isEmpty());
    QCOMPARE(joueur.verrouille(), message.isEmpty());
    if (detenteur) {
        QCOMPARE(detenteur->poste, poste.isEmpty() ? QSysInfo::machineHostName() : poste);
        QCOMPARE(detenteur->ici, poste.isEmpty());
        QCOMPARE(detenteur->depuis, QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC));
        // A second may pass between writing the file and reading it.
        QVERIFY2(qAbs(detenteur->reste.count() - reste) <= 2,
                 qPrintable(QString::number(detenteur->reste.count())));
        QCOMPARE(encore->poste, detenteur->poste);
        QCOMPARE(lireOctets(chemin), verrouDe(poste, Processus(processus)));
    } else {
        // Taken over: the file now names this seat, and goes when the pupil does.
        const std::optional<InfosVerrou> infos = analyserVerrou(lireOctets(chemin));
        QVERIFY(infos);
        QCOMPARE(infos->processus, QCoreApplication::applicationPid());
        QCOMPARE(infos->eleve, QStringLiteral("Ana"));
        joueur.oublier();
        QVERIFY(!QFile::exists(chemin));
    }
}

void TestVerrou::verrouDUnAutrePosteIci()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Bob"), kFiche));
    JoueurCharge premier(dossier, donneesDuPoste());
    JoueurCharge second(dossier, donneesDuPoste());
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

void TestVerrou::processusDeCetteMachine_data()
{
    QTest::addColumn<QString>("poste");        // the machine of the seat that asks
    QTest::addColumn<QByteArray>("demarrage"); // that machine's boot
    QTest::addColumn<qint64>("pidVivant");     // the process of the table that runs
    QTest::addColumn<qint64>("debutVivant");   // and its start
    QTest::addColumn<bool>("retenue");
    const QByteArray boot = "aaaa-1111";
    QTest::newRow("the seat's process runs")
        << "poste-A" << boot << qint64(100) << qint64(7) << true;
    QTest::newRow("no such process") << "poste-A" << boot << qint64(0) << qint64(0) << false;
    QTest::newRow("its number runs another process, started later")
        << "poste-A" << boot << qint64(100) << qint64(8) << false;
    QTest::newRow("the machine started again since")
        << "poste-A" << QByteArray("bbbb-2222") << qint64(100) << qint64(7) << false;
    // Another machine's processes cannot be asked: its seat counts as alive until stale.
    QTest::newRow("another machine, whatever this one runs")
        << "poste-B" << boot << qint64(0) << qint64(0) << true;
}

// A lock of this machine is judged by its process, made up here: the process of the seat that
// wrote it (100, started at tick 7, boot aaaa-1111) runs or not, as the table of processes
// the asking seat is given says.
void TestVerrou::processusDeCetteMachine()
{
    QFETCH(QString, poste);
    QFETCH(QByteArray, demarrage);
    QFETCH(qint64, pidVivant);
    QFETCH(qint64, debutVivant);
    QFETCH(bool, retenue);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    const auto table = [=](qint64 pid, quint64 debut) {
        return pid == pidVivant && debut == quint64(debutVivant);
    };
    const qint64 maintenant = QDateTime::currentSecsSinceEpoch();
    Verrou premier(PosteVerrou{QStringLiteral("poste-A"), [=] { return maintenant; },
                               ProcessusVerrou{100, 7, "aaaa-1111"}, table});
    premier.prendre(dossier, QStringLiteral("Ana"));
    QVERIFY(premier.tient(QStringLiteral("Ana")));
    Verrou second(
        PosteVerrou{poste, [=] { return maintenant; }, ProcessusVerrou{200, 9, demarrage}, table});
    std::optional<Detenteur> occupe;
    try {
        second.prendre(dossier, QStringLiteral("Ana"));
    } catch (const ErreurOccupe& e) {
        occupe = e.detenteur();
    }
    QCOMPARE(occupe.has_value(), retenue);
    QCOMPARE(second.tient(QStringLiteral("Ana")), !retenue);
    QCOMPARE(premier.tient(QStringLiteral("Ana")), retenue);
    const std::optional<InfosVerrou> infos =
        analyserVerrou(lireOctets(Verrou::chemin(dossier, QStringLiteral("Ana"))));
    QVERIFY(infos);
    QCOMPARE(infos->processus, retenue ? 100 : 200);
    QCOMPARE(infos->debutProcessus, retenue ? quint64(7) : quint64(9));
    QCOMPARE(infos->demarrage, retenue ? QByteArray("aaaa-1111") : demarrage);
}

void TestVerrou::verrouEntretenu_data()
{
    QTest::addColumn<QByteArray>("remplacant"); // what the lock's path holds at the touch
    QTest::addColumn<bool>("tenu");
    QTest::newRow("still its own") << QByteArray() << true;
    QTest::newRow("taken over by another machine")
        << verrouDe(QStringLiteral("poste-12"), Vivant) << false;
}

// A living seat touches its lock so that other machines never take it for abandoned; a lock
// another seat has taken over is left alone and no longer held.
void TestVerrou::verrouEntretenu()
{
    QFETCH(QByteArray, remplacant);
    QFETCH(bool, tenu);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    const QString chemin = Verrou::chemin(dossier, QStringLiteral("Ana"));
    Verrou verrou;
    verrou.prendre(dossier, QStringLiteral("Ana"));
    QVERIFY(verrou.tient(QStringLiteral("Ana")));
    if (!remplacant.isEmpty())
        QVERIFY(ecrireOctets(chemin, remplacant));
    const QByteArray avant = lireOctets(chemin);
    QVERIFY(vieillir(chemin, std::chrono::minutes(4)));
    verrou.entretenir();
    QCOMPARE(verrou.tient(QStringLiteral("Ana")), tenu);
    const qint64 age = QFileInfo(chemin).lastModified().secsTo(QDateTime::currentDateTime());
    QVERIFY2(tenu ? age < 60 : age >= 239, qPrintable(QString::number(age)));
    QCOMPARE(lireOctets(chemin), avant);
    verrou.liberer();
    QCOMPARE(QFile::exists(chemin), !tenu);
}

void TestVerrou::rienNeBloqueUnEleve_data()
{
    QTest::addColumn<Poser>("poser");
    QTest::addColumn<bool>("tenu"); // the seat holds a lock of its own afterwards
    QTest::newRow("an empty folder") << Poser([](const QString&, const QString& c, const QString&) {
        return dossierDe(c) && QDir().mkpath(c);
    }) << true;
    QTest::newRow("a folder with a file in it") << Poser([](const QString&, const QString& c,
                                                            const QString&) {
        return dossierDe(c) && QDir().mkpath(c) && ecrireOctets(c + QStringLiteral("/x"), "x");
    }) << true;
    QTest::newRow("a broken link") << Poser([](const QString&, const QString& c, const QString&) {
        return dossierDe(c) && lien(QStringLiteral("/nulle-part/verrou"), c);
    }) << true;
    QTest::newRow("a link to another machine's fresh lock")
        << Poser([](const QString&, const QString& c, const QString& a) {
               return dossierDe(c) && lien(a + QStringLiteral("/verrou"), c);
           })
        << true;
    QTest::newRow("an empty file left a minute ago")
        << Poser([](const QString&, const QString& c, const QString&) {
               return dossierDe(c) && ecrireOctets(c, {}) && vieillir(c, std::chrono::minutes(1));
           })
        << true;
    QTest::newRow("garbage") << Poser([](const QString&, const QString& c, const QString&) {
        return dossierDe(c) && ecrireOctets(c, "\x7f"
                                               "ELF\2\1\1 poste-12 1234\n");
    }) << true;
    QTest::newRow("a lock cut short")
        << Poser([](const QString&, const QString& c, const QString&) {
               return dossierDe(c) &&
                      ecrireOctets(c, verrouDe(QStringLiteral("poste-12"), Vivant).chopped(8));
           })
        << true;
    QTest::newRow("a lock followed by 5000 bytes")
        << Poser([](const QString&, const QString& c, const QString&) {
               return dossierDe(c) && ecrireOctets(c, verrouDe(QStringLiteral("poste-12"), Vivant) +
                                                          QByteArray(5000, '\n'));
           })
        << true;
    QTest::newRow("a FIFO") << Poser([](const QString&, const QString& c, const QString&) {
        return dossierDe(c) && ::mkfifo(QFile::encodeName(c).constData(), 0666) == 0;
    }) << true;
    QTest::newRow("the locks' folder a link to a private folder")
        << Poser([](const QString& d, const QString&, const QString& a) {
               return lien(a, d + QLatin1String(kDossierVerrous));
           })
        << false;
    QTest::newRow("the locks' folder a file")
        << Poser([](const QString& d, const QString&, const QString&) {
               return ecrireOctets(d + QLatin1String(kDossierVerrous), "x");
           })
        << false;
}

// Whatever another account leaves at a lock's path or in the locks' folder's place, the pupil
// loads at once, and nothing outside the data folder is read as a lock or written.
void TestVerrou::rienNeBloqueUnEleve()
{
    QFETCH(Poser, poser);
    QFETCH(bool, tenu);
    QTemporaryDir racine;
    const QString dossier = racine.filePath(QStringLiteral("classe/"));
    const QString ailleurs = racine.filePath(QStringLiteral("prive"));
    const QString chemin = Verrou::chemin(dossier, QStringLiteral("Ana"));
    QVERIFY(QDir().mkpath(dossier) && QDir().mkpath(ailleurs));
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    const QByteArray autre = verrouDe(QStringLiteral("poste-12"), Vivant);
    QVERIFY(ecrireOctets(ailleurs + QStringLiteral("/verrou"), autre));
    QVERIFY(poser(dossier, chemin, ailleurs));

    // In a child: a seat that froze would freeze the test.
    const RetourEnfant retour = dansUnEnfant(
        [&]() -> QByteArray {
            JoueurCharge joueur(dossier, donneesDuPoste());
            try {
                if (!joueur.charger(QStringLiteral("Ana")))
                    return "pas chargée";
            } catch (const Erreur& e) {
                return e.message().toUtf8();
            }
            return joueur.verrouille() ? "tenue" : "chargée sans verrou";
        },
        20000);
    QVERIFY2(retour.probleme.isEmpty(), qPrintable(retour.probleme));
    QCOMPARE(retour.donnees, QByteArray(tenu ? "tenue" : "chargée sans verrou"));
    QCOMPARE(QDir(ailleurs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("verrou")});
    QCOMPARE(lireOctets(ailleurs + QStringLiteral("/verrou")), autre);
}

void TestVerrou::verrouEnPose_data()
{
    QTest::addColumn<int>("age"); // seconds since the empty file was made
    QTest::addColumn<bool>("tenue");
    QTest::newRow("just made") << 0 << false;
    QTest::newRow("left 20 seconds ago") << 20 << true;
}

// On a share without hard links a seat writes its lock in place: for a moment the file is
// empty, and the pupil is another seat's; an empty file that stays is no lock.
void TestVerrou::verrouEnPose()
{
    QFETCH(int, age);
    QFETCH(bool, tenue);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    const QString chemin = anaEtSonVerrou(dossier, {}, std::chrono::seconds(age));
    QVERIFY(!chemin.isEmpty());

    JoueurCharge joueur(dossier, donneesDuPoste());
    std::optional<Detenteur> occupe;
    try {
        QVERIFY(joueur.charger(QStringLiteral("Ana")));
        QVERIFY(tenue);
        QVERIFY(joueur.verrouille());
    } catch (const ErreurOccupe& e) {
        occupe = e.detenteur();
        QVERIFY(!tenue);
        QCOMPARE(e.message(), QStringLiteral("Ana joue déjà sur un autre poste."));
        QVERIFY(e.detenteur().reste <= std::chrono::seconds(15));
        QVERIFY(messageRetenu(QStringLiteral("Ana"), e.detenteur())
                    .startsWith(QStringLiteral("Ana joue sur un autre ordinateur. Dès que")));
        QCOMPARE(lireOctets(chemin), QByteArray());
    }
    QCOMPARE(occupe.has_value(), !tenue);
}

void TestVerrou::datesPlanteesNeRetiennentPasPlusQueLaLimite_data()
{
    QTest::addColumn<qint64>("verrou"); // the planted lock's date, seconds from now
    QTest::addColumn<int>("reprises");  // claims planted on it, from number 1
    QTest::addColumn<qint64>("datees"); // their date, seconds from now
    constexpr qint64 kAn = 365 * 24 * 3600;
    QTest::newRow("a lock 5 minutes ahead") << qint64(300) << 0 << qint64(0);
    QTest::newRow("a lock 5 minutes ahead, every claim dated later")
        << qint64(300) << 4 << qint64(700);
    QTest::newRow("a lock a year ahead, every claim dated later") << kAn << 4 << 2 * kAn;
    QTest::newRow("a dead lock, every claim fresh") << qint64(-400) << 4 << qint64(0);
    QTest::newRow("a dead lock, every claim 10 minutes ahead") << qint64(-400) << 4 << qint64(600);
    QTest::newRow("a dead lock, two claims ahead") << qint64(-400) << 2 << qint64(600);
}

// Another account plants a lock and claims on it with the dates it likes, and no program keeps
// touching them. By this seat's clock, the pupil waits at most the stale limit, a claim's
// limit and a poll or two; and at no try does the seat play without a lock.
void TestVerrou::datesPlanteesNeRetiennentPasPlusQueLaLimite()
{
    QFETCH(qint64, verrou);
    QFETCH(int, reprises);
    QFETCH(qint64, datees);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    const QString chemin =
        anaEtSonVerrou(dossier, verrouDe(QStringLiteral("poste-12"), Vivant), {});
    QVERIFY(!chemin.isEmpty());
    QVERIFY(dater(chemin, verrou));
    for (int n = 1; n <= reprises; ++n) {
        const QString reprise = Verrou::cheminReprise(dossier, QStringLiteral("Ana"), n);
        QVERIFY(ecrireOctets(reprise, {}) && dater(reprise, datees));
    }

    const qint64 debut = QDateTime::currentSecsSinceEpoch();
    qint64 maintenant = debut;
    Verrou seat(PosteVerrou{QStringLiteral("poste-A"), [&] { return maintenant; }});
    // One try a second, as the entry panel tries again by itself.
    for (; maintenant <= debut + 600 && !seat.tient(QStringLiteral("Ana")); ++maintenant) {
        try {
            seat.prendre(dossier, QStringLiteral("Ana"));
            QVERIFY2(seat.tient(QStringLiteral("Ana")),
                     qPrintable(QStringLiteral("sans verrou après %1 s").arg(maintenant - debut)));
        } catch (const ErreurOccupe&) {
        }
    }
    QVERIFY(seat.tient(QStringLiteral("Ana")));
    const qint64 attente = maintenant - 1 - debut;
    const qint64 limite = std::chrono::seconds(Verrou::kVerrouPerime).count();
    QVERIFY2(attente <= (verrou > 0 ? limite : 0) + 15 + 5, qPrintable(QString::number(attente)));
    QCOMPARE(analyserVerrou(lireOctets(chemin)).value_or(InfosVerrou{}).poste,
             QStringLiteral("poste-A"));
}

void TestVerrou::unVerrouQuelleQueSoitLaCasse_data()
{
    QTest::addColumn<QString>("tenu");
    QTest::addColumn<QString>("demande");
    QTest::newRow("Ana, ana") << QStringLiteral("Ana") << QStringLiteral("ana");
    QTest::newRow("ANA, Ana") << QStringLiteral("ANA") << QStringLiteral("Ana");
    QTest::newRow("Léa composed, LÉA decomposed")
        << QStringLiteral("L\u00e9a") << QStringLiteral("LE\u0301A");
    QTest::newRow("Zoé, ZOÉ") << QStringLiteral("Zo\u00e9") << QStringLiteral("ZO\u00c9");
}

// A school's server folds case: "Ana" and "ana" are one record there, so one lock.
void TestVerrou::unVerrouQuelleQueSoitLaCasse()
{
    QFETCH(QString, tenu);
    QFETCH(QString, demande);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    QCOMPARE(Verrou::chemin(dossier, demande), Verrou::chemin(dossier, tenu));
    Verrou premier;
    premier.prendre(dossier, tenu);
    QVERIFY(premier.tient(tenu));
    Verrou second(PosteVerrou{QStringLiteral("poste-12")});
    std::optional<Detenteur> occupe;
    try {
        second.prendre(dossier, demande);
    } catch (const ErreurOccupe& e) {
        occupe = e.detenteur();
    }
    QVERIFY(occupe.has_value());
    QCOMPARE(occupe->poste, QSysInfo::machineHostName());
    premier.liberer();
    second.prendre(dossier, demande);
    QVERIFY(second.tient(demande));
}

void TestVerrou::partageSansLiensDurs_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sansRenommageExclusif");
    for (const auto& [code, nom] : {std::pair{EPERM, "EPERM"}, std::pair{EOPNOTSUPP, "EOPNOTSUPP"},
                                    std::pair{ENOSYS, "ENOSYS"}, std::pair{EMLINK, "EMLINK"}}) {
        QTest::addRow("%s", nom) << code << false;
        QTest::addRow("%s, no exclusive rename", nom) << code << true;
    }
}

// A share without hard links answers link() with one of several errors: whichever it is, the
// lock is still taken for one seat only and a record still created exclusively.
void TestVerrou::partageSansLiensDurs()
{
    QFETCH(int, code);
    QFETCH(bool, sansRenommageExclusif);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    const RetourEnfant retour = dansUnEnfant([&]() -> QByteArray {
        if (!sansLiensDurs(code, sansRenommageExclusif))
            return "filtre";
        if (::link(QFile::encodeName(dossier).constData(), "/nulle-part") == 0 || errno != code)
            return "link() passe";
        QByteArray vu;
        Verrou verrou;
        verrou.prendre(dossier, QStringLiteral("Ana"));
        vu += verrou.tient(QStringLiteral("Ana")) ? "tenue" : "sans verrou";
        Verrou autre(PosteVerrou{QStringLiteral("poste-12")});
        try {
            autre.prendre(dossier, QStringLiteral("Ana"));
            vu += ", prise deux fois";
        } catch (const ErreurOccupe&) {
            vu += ", refusée";
        }
        try {
            creerFiche(dossier, donneesDuPoste(), QStringLiteral("Bob"), QStringLiteral("1"));
            vu += ", créée";
            creerFiche(dossier, donneesDuPoste(), QStringLiteral("Bob"), QStringLiteral("2"));
            vu += ", créée deux fois";
        } catch (const Erreur& e) {
            vu += ", " + e.message().toUtf8();
        }
        return vu;
    });
    QVERIFY2(retour.probleme.isEmpty(), qPrintable(retour.probleme));
    QVERIFY2(retour.donnees.startsWith("tenue, refusée, créée, ") &&
                 !retour.donnees.contains("deux fois"),
             retour.donnees.constData());
    QCOMPARE(lireFiche(dossier, QStringLiteral("Bob")).niveau, 1);
}

// Freed by the teacher and taken by another machine: the seat sees it on disk at once, not at
// its next touch, and neither plays nor records for her.
void TestVerrou::verrouPerduSeVoitSurLeDisque()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    JoueurCharge a(dossier, donneesDuPoste());
    QVERIFY(anaChargee(a, dossier));
    QVERIFY(a.verrouille());
    QVERIFY(QFile::remove(Verrou::chemin(dossier, QStringLiteral("Ana"))));
    QVERIFY(!a.verrouille());
    JoueurCharge b(dossier, donneesDuPoste(), PosteVerrou{QStringLiteral("poste-B")});
    QVERIFY(b.charger(QStringLiteral("Ana")));
    QVERIFY_THROWS_EXCEPTION(ErreurOccupe, a.reprendre());
    QVERIFY_THROWS_EXCEPTION(ErreurOccupe, a.enregistrer(2, false, nullptr, QStringLiteral("de A"),
                                                         QDateTime::currentDateTime()));
    QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), kFiche);
    QVERIFY(b.verrouille());
    // Freed and nobody took her: the seat takes her again before it records.
    QVERIFY(QFile::remove(Verrou::chemin(dossier, QStringLiteral("Ana"))));
    b.enregistrer(2, false, nullptr, QStringLiteral("de B"), QDateTime::currentDateTime());
    QVERIFY(b.verrouille());
    QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), kFiche + "de B\r\n");
}

void TestVerrou::verrouRemplaceSousLaMemeTaille_data()
{
    QTest::addColumn<Remplacer>("remplacer");
    QTest::addColumn<GesteVerrou>("geste");
    const Remplacer parRenommage = [](const QString& chemin, const QByteArray& octets) {
        const QString neuf = chemin + QStringLiteral(".neuf");
        return ecrireOctets(neuf, octets) && QFile::rename(chemin, chemin + QStringLiteral(".x")) &&
               QFile::rename(neuf, chemin);
    };
    const Remplacer surPlace = [](const QString& chemin, const QByteArray& octets) {
        struct stat avant {};
        QFile f(chemin);
        return ::stat(QFile::encodeName(chemin).constData(), &avant) == 0 &&
               f.open(QIODevice::ReadWrite) && f.write(octets) == octets.size() && f.flush() &&
               remettreLaDate(chemin, avant);
    };
    const Remplacer refait = [](const QString& chemin, const QByteArray& octets) {
        struct stat avant {};
        return ::stat(QFile::encodeName(chemin).constData(), &avant) == 0 &&
               QFile::remove(chemin) && ecrireOctets(chemin, octets) &&
               remettreLaDate(chemin, avant);
    };
    // Before the next game: the seat says who has her.
    const GesteVerrou jouer = [](JoueurCharge& j) {
        try {
            j.reprendre();
        } catch (const ErreurOccupe&) {
            return true;
        }
        return false;
    };
    // Letting her go: the other seat's lock stays.
    const GesteVerrou liberer = [](JoueurCharge& j) {
        j.liberer();
        return true;
    };
    QTest::newRow("by rename, a game") << parRenommage << jouer;
    QTest::newRow("in place, its date put back, a game") << surPlace << jouer;
    QTest::newRow("removed and made again, its date put back, a game") << refait << jouer;
    QTest::newRow("by rename, let go") << parRenommage << liberer;
    QTest::newRow("in place, its date put back, let go") << surPlace << liberer;
    QTest::newRow("removed and made again, its date put back, let go") << refait << liberer;
}

// Another machine's lock put in the place of this seat's, of the same size and maybe with the
// same date: the seat sees it before the next game, as it lets her go and before recording, and
// neither removes that lock nor writes her record.
void TestVerrou::verrouRemplaceSousLaMemeTaille()
{
    QFETCH(Remplacer, remplacer);
    QFETCH(GesteVerrou, geste);

    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    JoueurCharge a(dossier, donneesDuPoste());
    QVERIFY(anaChargee(a, dossier));
    a.reprendre();
    const QString chemin = Verrou::chemin(dossier, QStringLiteral("Ana"));
    const QByteArray deA = lireOctets(chemin);
    const QByteArray poste = "\nposte=" + QSysInfo::machineHostName().toUtf8() + '\n';
    QVERIFY(deA.contains(poste));
    QByteArray deB = deA;
    deB.replace(poste, "\nposte=" + QByteArray(poste.size() - 8, 'B') + '\n');
    QCOMPARE(deB.size(), deA.size());
    QVERIFY(remplacer(chemin, deB));

    QVERIFY(geste(a));
    QCOMPARE(lireOctets(chemin), deB);
    QVERIFY_THROWS_EXCEPTION(ErreurOccupe, a.enregistrer(2, false, nullptr, QStringLiteral("de A"),
                                                         QDateTime::currentDateTime()));
    QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), kFiche);
    QCOMPARE(lireOctets(chemin), deB);
}

// The share does not show the locks' folder for a moment as a game starts: the seat keeps its
// hold, as at a touch, and makes no second folder of locks.
void TestVerrou::verrouGardeQuandLePartageSeTait()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    JoueurCharge a(dossier, donneesDuPoste());
    QVERIFY(anaChargee(a, dossier));
    const QString verrous = dossier + QLatin1String(kDossierVerrous);
    QVERIFY(QDir().rename(verrous, verrous + QStringLiteral("-absent")));
    a.reprendre();
    QVERIFY(!QFileInfo::exists(verrous));
    QVERIFY(QDir().rename(verrous + QStringLiteral("-absent"), verrous));
    QVERIFY(a.verrouille());
}

void TestVerrou::verrouRenduMalgreUnRefus_data()
{
    QTest::addColumn<int>("renduMs"); // when the folder takes removals again; -1: never
    QTest::addColumn<bool>("repris"); // another seat takes the lock over meanwhile
    QTest::addColumn<bool>("reste");
    QTest::newRow("refusé un instant") << 60 << false << false;
    QTest::newRow("refusé pour de bon") << -1 << false << true;
    QTest::newRow("repris entre-temps par un autre poste") << 60 << true << true;
}

// A file server may refuse to remove a released lock for a moment (a handle still counted
// open). The seat tries again, through the event loop, while the lock is its own, and never
// removes another seat's.
void TestVerrou::verrouRenduMalgreUnRefus()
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
                ecrireOctets(chemin, verrouDe(QStringLiteral("poste-12"), Vivant));
            ::chmod(verrous.constData(), 0755);
        });
        verrou.liberer();
        serveur.join();
        // Its tries again run through the event loop.
        [[maybe_unused]] const bool parti =
            QTest::qWaitFor([&] { return !QFile::exists(chemin); }, 1000);
        ::chmod(verrous.constData(), 0755);
        const std::optional<InfosVerrou> laisse = analyserVerrou(lireOctets(chemin));
        return QByteArray(QFile::exists(chemin) ? "reste " : "parti ") +
               (laisse ? laisse->poste.toUtf8() : QByteArray());
    });
    QVERIFY2(retour.probleme.isEmpty(), qPrintable(retour.probleme));
    const QByteArray poste = repris ? "poste-12" : QSysInfo::machineHostName().toUtf8();
    QCOMPARE(retour.donnees, reste ? "reste " + poste : QByteArray("parti "));
}

// The file server is away as the seat lets Ana go: her lock is removed once it is back, rather
// than keeping her off every other seat until it grows stale.
void TestVerrou::verrouRenduQuandLeServeurRevient()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    JoueurCharge joueur(dossier, donneesDuPoste());
    QVERIFY(anaChargee(joueur, dossier));
    const QString verrou = Verrou::chemin(dossier, QStringLiteral("Ana"));
    QVERIFY(QFile::exists(verrou));

    const QString verrous = QFileInfo(verrou).path();
    QVERIFY(QDir().rename(verrous, racine.path() + QStringLiteral("/loin")));
    joueur.oublier();
    QVERIFY(QDir().rename(racine.path() + QStringLiteral("/loin"), verrous));
    QVERIFY(QFile::exists(verrou));
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(verrou), 15000);
}

// The file server will not let a dead lock be replaced while another seat reads it: the seat
// does not wait for it. Each look ends at once, told that she is being taken and leaving
// nothing behind, and the one who asked looks again later; refused for longer than a claim
// counts, it plays on without a lock, as where the folder refuses.
void TestVerrou::remplacementRefuseSansAttendre()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    const QString chemin = anaEtSonVerrou(dossier, verrouDe(QStringLiteral("poste-12"), Vivant),
                                          std::chrono::minutes(10));
    QVERIFY(!chemin.isEmpty());
    const RetourEnfant retour = dansUnEnfant([&]() -> QByteArray {
        if (!remplacementsRefuses())
            return "filtre";
        QByteArray vu;
        qint64 maintenant = QDateTime::currentSecsSinceEpoch();
        Verrou verrou(PosteVerrou{QSysInfo::machineHostName(), [&] { return maintenant; }});
        // Looked at again 0, 5, 10, 15, 16 and 17 seconds after the first refusal.
        for (const int pas : {0, 5, 5, 5, 1, 1}) {
            maintenant += pas;
            try {
                verrou.prendre(dossier, QStringLiteral("Ana"));
                vu += verrou.tient(QStringLiteral("Ana")) ? 't' : 's';
            } catch (const ErreurOccupe& e) {
                vu +=
                    e.detenteur().poste.isEmpty() && e.detenteur().reste.count() == 15 ? 'r' : '?';
            }
            if (QDir(QFileInfo(chemin).path())
                    .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                    .size() != 1)
                vu += '+';
        }
        return vu;
    });
    QVERIFY2(retour.probleme.isEmpty(), qPrintable(retour.probleme));
    QCOMPARE(retour.donnees, QByteArray("rrrrss"));
    QCOMPARE(lireOctets(chemin), verrouDe(QStringLiteral("poste-12"), Vivant));
}

// What happens to Ana's lock `chemin`, the seat's own, between the seat's reading of it and
// its removal.
using Entretemps = bool (*)(const QString& chemin);
Q_DECLARE_METATYPE(Entretemps)

void TestVerrou::renduSansToucherAuVerrouDUnAutre_data()
{
    QTest::addColumn<Entretemps>("entretemps");
    QTest::addColumn<QByteArray>("reste"); // what her lock's path holds afterwards
    QTest::newRow("nothing") << Entretemps([](const QString&) { return true; }) << QByteArray();
    // The seat slept past the stale limit, and another machine took her over by rename.
    QTest::newRow("another machine took her over") << Entretemps([](const QString& c) {
        return ecrireOctets(c + QStringLiteral(".autre"),
                            verrouDe(QStringLiteral("poste-12"), Vivant)) &&
               ::rename(QFile::encodeName(c + QStringLiteral(".autre")).constData(),
                        QFile::encodeName(c).constData()) == 0;
    }) << verrouDe(QStringLiteral("poste-12"), Vivant);
    QTest::newRow("the teacher removed it")
        << Entretemps([](const QString& c) { return QFile::remove(c); }) << QByteArray();
}

// The seat gives Ana back: another seat's lock put there between its reading and its removal
// stays, and nothing else is left beside the locks.
void TestVerrou::renduSansToucherAuVerrouDUnAutre()
{
    QFETCH(Entretemps, entretemps);
    QFETCH(QByteArray, reste);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    const QString chemin = Verrou::chemin(dossier, QStringLiteral("Ana"));
    Verrou verrou;
    verrou.prendre(dossier, QStringLiteral("Ana"));
    QVERIFY(verrou.tient(QStringLiteral("Ana")));
    bool fait = false;
    verrou.liberer([&] { fait = entretemps(chemin); });
    QVERIFY(fait);
    QCOMPARE(QFile::exists(chemin) ? lireOctets(chemin) : QByteArray(), reste);
    QCOMPARE(QDir(QFileInfo(chemin).path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                 .size(),
             reste.isEmpty() ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestVerrou)
#include "tst_verrou.moc"
