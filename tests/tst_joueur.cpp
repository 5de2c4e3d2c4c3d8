// The rules under a classroom's records: the seat's lock and what a crashed seat leaves, the
// Windows-1252 reading, the backups, and a French wording for every failure of a write.

#include "bilan/classe.h"
#include "enfant.h"
#include "game/erreurs.h"
#include "journaux_de_test.h"
#include "octets.h"
#include "players/attente.h"
#include "players/fiche.h"
#include "players/joueur.h"
#include "players/raisons.h"
#include "players/sauvegarde.h"
#include "players/verrou.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstddef>
#include <cstring>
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

// Ana's record in a fresh class folder `dossier`, loaded by `joueur`.
bool anaChargee(JoueurCharge& joueur, const QString& dossier)
{
    return QDir().mkpath(dossier) && ecrireOctets(dossier + QStringLiteral("Ana"), kFiche) &&
           joueur.charger(QStringLiteral("Ana"));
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

bool lien(const QString& cible, const QString& chemin)
{
    return ::symlink(QFile::encodeName(cible).constData(), QFile::encodeName(chemin).constData()) ==
           0;
}

} // namespace

Q_DECLARE_METATYPE(Poser)

// Reads one journal of Ana's waiting games.
using LireJournal = QStringList (*)(const QString& dossier);
Q_DECLARE_METATYPE(LireJournal)

class TestJoueur : public QObject {
    Q_OBJECT
private slots:
    void verrouAbandonne_data();
    void verrouAbandonne();
    void verrouDUnAutrePosteIci();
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
    void verrouGardeQuandLePartageSeTait();
    void deuxEcrivainsDuJournal_data();
    void deuxEcrivainsDuJournal();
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
    void attenteRattrapee_data();
    void attenteRattrapee();
    void attenteSurLePosteQuandLaClasseRefuse();
    void attenteDuPosteAttendQueLEleveSoitLibre();
    void attenteGeleeEtPartiePareille();
    void rattrapageInterrompu_data();
    void rattrapageInterrompu();
    void marqueForgee_data();
    void marqueForgee();
    void attenteDUnNomCoupantLaLigne_data();
    void attenteDUnNomCoupantLaLigne();
    void ancienJournalDUnNomAvecTabulation();
    void journalEcritDansUneAutreCasse();
    void niveauChangeSansChangerDeTaille();
    void verrouRenduQuandLeServeurRevient();
};

void TestJoueur::verrouAbandonne_data()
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

void TestJoueur::verrouAbandonne()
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

    JoueurCharge joueur(dossier);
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

void TestJoueur::verrouEntretenu_data()
{
    QTest::addColumn<QByteArray>("remplacant"); // what the lock's path holds at the touch
    QTest::addColumn<bool>("tenu");
    QTest::newRow("still its own") << QByteArray() << true;
    QTest::newRow("taken over by another machine")
        << verrouDe(QStringLiteral("poste-12"), Vivant) << false;
}

// A living seat touches its lock so that other machines never take it for abandoned; a lock
// another seat has taken over is left alone and no longer held.
void TestJoueur::verrouEntretenu()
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

void TestJoueur::rienNeBloqueUnEleve_data()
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
void TestJoueur::rienNeBloqueUnEleve()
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
            JoueurCharge joueur(dossier);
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

void TestJoueur::verrouEnPose_data()
{
    QTest::addColumn<int>("age"); // seconds since the empty file was made
    QTest::addColumn<bool>("tenue");
    QTest::newRow("just made") << 0 << false;
    QTest::newRow("left 20 seconds ago") << 20 << true;
}

// On a share without hard links a seat writes its lock in place: for a moment the file is
// empty, and the pupil is another seat's; an empty file that stays is no lock.
void TestJoueur::verrouEnPose()
{
    QFETCH(int, age);
    QFETCH(bool, tenue);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    const QString chemin = anaEtSonVerrou(dossier, {}, std::chrono::seconds(age));
    QVERIFY(!chemin.isEmpty());

    JoueurCharge joueur(dossier);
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

void TestJoueur::datesPlanteesNeRetiennentPasPlusQueLaLimite_data()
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
void TestJoueur::datesPlanteesNeRetiennentPasPlusQueLaLimite()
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

void TestJoueur::unVerrouQuelleQueSoitLaCasse_data()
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
void TestJoueur::unVerrouQuelleQueSoitLaCasse()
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

void TestJoueur::partageSansLiensDurs_data()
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
void TestJoueur::partageSansLiensDurs()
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
            creerFiche(dossier, QStringLiteral("Bob"), QStringLiteral("1"));
            vu += ", créée";
            creerFiche(dossier, QStringLiteral("Bob"), QStringLiteral("2"));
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
void TestJoueur::verrouPerduSeVoitSurLeDisque()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    JoueurCharge a(dossier);
    QVERIFY(anaChargee(a, dossier));
    QVERIFY(a.verrouille());
    QVERIFY(QFile::remove(Verrou::chemin(dossier, QStringLiteral("Ana"))));
    QVERIFY(!a.verrouille());
    JoueurCharge b(dossier, PosteVerrou{QStringLiteral("poste-B")});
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

// The share does not show the locks' folder for a moment as a game starts: the seat keeps its
// hold, as at a touch, and makes no second folder of locks.
void TestJoueur::verrouGardeQuandLePartageSeTait()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    JoueurCharge a(dossier);
    QVERIFY(anaChargee(a, dossier));
    const QString verrous = dossier + QLatin1String(kDossierVerrous);
    QVERIFY(QDir().rename(verrous, verrous + QStringLiteral("-absent")));
    a.reprendre();
    QVERIFY(!QFileInfo::exists(verrous));
    QVERIFY(QDir().rename(verrous + QStringLiteral("-absent"), verrous));
    QVERIFY(a.verrouille());
}

void TestJoueur::deuxEcrivainsDuJournal_data()
{
    QTest::addColumn<int>("lieu"); // LieuAttente
    QTest::addColumn<LireJournal>("lire");
    QTest::newRow("the class folder's journal")
        << int(LieuAttente::Classe)
        << LireJournal([](const QString& d) { return attenteDe(d, QStringLiteral("Ana")); });
    QTest::newRow("this seat's journal")
        << int(LieuAttente::Poste)
        << LireJournal([](const QString& d) { return attenteDuPoste(d, QStringLiteral("Ana")); });
}

// Another seat adds its game between this seat's reading of the journal and its rename: both
// games stay.
void TestJoueur::deuxEcrivainsDuJournal()
{
    QFETCH(int, lieu);
    QFETCH(LireJournal, lire);
    QTemporaryDir racine;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = racine.path() + QStringLiteral("/classe/");
    QVERIFY(QDir().mkpath(dossier));
    QDir(dossierAttenteLocal(dossier)).removeRecursively();
    const auto nettoyage =
        qScopeGuard([&] { QDir(dossierAttenteLocal(dossier)).removeRecursively(); });
    const QString premiere =
        QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 1 point(s).");
    const QString deA = QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 2 point(s).");
    const QString deB = QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 3 point(s).");
    QCOMPARE(mettreEnAttente(dossier, QStringLiteral("Ana"), premiere, LieuAttente(lieu)),
             LieuAttente(lieu));
    bool fait = false;
    QCOMPARE(mettreEnAttente(dossier, QStringLiteral("Ana"), deA, LieuAttente(lieu),
                             [&] {
                                 if (!std::exchange(fait, true))
                                     mettreEnAttente(dossier, QStringLiteral("Ana"), deB,
                                                     LieuAttente(lieu));
                             }),
             LieuAttente(lieu));
    QVERIFY(fait);
    QCOMPARE(lire(dossier), (QStringList{premiere, deB, deA}));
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
                ecrireOctets(chemin, verrouDe(QStringLiteral("poste-12"), Vivant));
            ::chmod(verrous.constData(), 0755);
        });
        verrou.liberer();
        serveur.join();
        ::chmod(verrous.constData(), 0755);
        const std::optional<InfosVerrou> laisse = analyserVerrou(lireOctets(chemin));
        return QByteArray(QFile::exists(chemin) ? "reste " : "parti ") +
               (laisse ? laisse->poste.toUtf8() : QByteArray());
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
    QCOMPARE(joueur.fiche().historique(), QStringList{texte});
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

namespace {

const QString kPartie1 = QStringLiteral("05/03/2026 -> Niveau 2. Nombres 30 à 99 : 4 point(s).");
const QString kPartie2 = QStringLiteral("06/03/2026 -> Niveau 2. Nombres 30 à 99 : 11 point(s).");

} // namespace

// Games waiting for Ana: in the class folder's journal (`classe`) or on this seat (`poste`).
// A record with room for one more game's line and not for a longer one (records stop at 10 MiB).
QByteArray presquePleine()
{
    constexpr qsizetype kPlafond = 10 * 1024 * 1024;
    const QByteArray partie = kPartie1.toUtf8() + "\r\n";
    const qsizetype visee = kPlafond - partie.size() - 20;
    QByteArray octets = kFiche;
    while (octets.size() + partie.size() + 100 <= visee)
        octets += partie;
    return octets + QByteArray(visee - octets.size() - 2, 'x') + "\r\n";
}

void TestJoueur::attenteRattrapee_data()
{
    QTest::addColumn<QByteArray>("depart"); // the record before
    QTest::addColumn<QStringList>("classe");
    QTest::addColumn<QStringList>("poste");
    QTest::addColumn<bool>("gelee");
    QTest::addColumn<int>("ajoutees");
    QTest::addColumn<int>("niveau");

    QTest::newRow("two games, the second a promotion")
        << kFiche << QStringList{kPartie1, kPartie2} << QStringList() << false << 2 << 3;
    QTest::newRow("one on the seat, one in the class folder")
        << kFiche << QStringList{kPartie1} << QStringList{kPartie2} << false << 2 << 3;
    QTest::newRow("a frozen record keeps them waiting")
        << kFiche << QStringList{kPartie1} << QStringList{kPartie2} << true << 0 << 2;
    // The game after a line that cannot be added waits behind it: never added out of order,
    // and the journal never loses the wrong line.
    QTest::newRow("a line too long for the record holds the next one back")
        << presquePleine() << QStringList{kPartie1 + QString(100, QLatin1Char(' ')), kPartie1}
        << QStringList() << false << 0 << 2;
}

void TestJoueur::attenteRattrapee()
{
    QFETCH(QByteArray, depart);
    QFETCH(QStringList, classe);
    QFETCH(QStringList, poste);
    QFETCH(bool, gelee);
    QFETCH(int, ajoutees);
    QFETCH(int, niveau);
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    QVERIFY(QDir().mkpath(dossier));
    QDir(dossierAttenteLocal(dossier)).removeRecursively();
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), depart));
    for (const QString& ligne : classe)
        QCOMPARE(mettreEnAttente(dossier, QStringLiteral("Ana"), ligne), LieuAttente::Classe);
    QVERIFY(QDir().mkpath(dossierAttenteLocal(dossier)));
    QByteArray surLePoste;
    for (const QString& ligne : poste)
        surLePoste += "Ana\t" + ligne.toUtf8() + "\r\n";
    if (!poste.isEmpty())
        QVERIFY(ecrireOctets(dossierAttenteLocal(dossier) + QStringLiteral("Ana"), surLePoste));
    if (gelee)
        QCOMPARE(::chmod(QFile::encodeName(dossier + QStringLiteral("Ana")).constData(), 0444), 0);

    JoueurCharge joueur(dossier);
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    const QByteArray avant = lireOctets(dossier + QStringLiteral("Ana"));
    QCOMPARE(joueur.rattraperAttente(QDateTime::currentDateTime()), ajoutees);

    // Every game is in exactly one place: the record, or the class folder's journal, in order.
    const QStringList toutes = classe + poste;
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), toutes.mid(ajoutees));
    QVERIFY(!QFile::exists(dossierAttenteLocal(dossier) + QStringLiteral("Ana")));
    if (ajoutees == 0) {
        QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), avant);
        return;
    }
    const Fiche fiche = lireFiche(dossier, QStringLiteral("Ana"));
    QCOMPARE(fiche.niveau, niveau);
    QCOMPARE(fiche.historique().mid(1), toutes);
    QVERIFY(!QFile::exists(dossier + QStringLiteral(".en-attente/Ana")));
}

void TestJoueur::attenteSurLePosteQuandLaClasseRefuse()
{
    // Another account put a link where the class folder's journal goes: the game goes to the
    // seat's own journal and writes nothing through the link.
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    const QString ailleurs = tmp.path() + QStringLiteral("/ailleurs");
    QVERIFY(QDir().mkpath(dossier));
    QVERIFY(QDir().mkpath(ailleurs));
    QDir(dossierAttenteLocal(dossier)).removeRecursively();
    QVERIFY(QFile::link(ailleurs, dossier + QStringLiteral(".en-attente")));

    QCOMPARE(mettreEnAttente(dossier, QStringLiteral("Ana"), kPartie1), LieuAttente::Poste);
    QCOMPARE(QDir(ailleurs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(lireOctets(dossierAttenteLocal(dossier) + QStringLiteral("Ana")),
             "Ana\t" + kPartie1.toUtf8() + "\r\n");

    // The link gone, the game moves up to the class folder.
    QVERIFY(QFile::remove(dossier + QStringLiteral(".en-attente")));
    QCOMPARE(remonterAttente(dossier), 1);
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), QStringList{kPartie1});
    QVERIFY(!QFile::exists(dossierAttenteLocal(dossier) + QStringLiteral("Ana")));
}

// Only the seat that holds a pupil rewrites her journal: games this seat kept for Ana while the
// share was away wait here while another seat holds her, which may be adding her journal to her
// record, and go up once she is let go.
void TestJoueur::attenteDuPosteAttendQueLEleveSoitLibre()
{
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    QDir(dossierAttenteLocal(dossier)).removeRecursively();
    JoueurCharge autrePoste(dossier);
    QVERIFY(anaChargee(autrePoste, dossier));
    QVERIFY(QDir().mkpath(dossierAttenteLocal(dossier)));
    const QString surLePoste = dossierAttenteLocal(dossier) + QStringLiteral("Ana");
    QVERIFY(ecrireOctets(surLePoste, "Ana\t" + kPartie1.toUtf8() + "\r\n"));

    QCOMPARE(remonterAttente(dossier), 0);
    QVERIFY(QFile::exists(surLePoste));
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), QStringList());

    autrePoste.oublier();
    QCOMPARE(remonterAttente(dossier), 1);
    QVERIFY(!QFile::exists(surLePoste));
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), QStringList{kPartie1});
}

// A seat stopped while adding Ana's waiting game to her record leaves its mark at the head of
// her journal; at her next load the game is in her record once, whether the stop came before
// or after the record was written, and a game that waited since is added after it.
void TestJoueur::rattrapageInterrompu_data()
{
    QTest::addColumn<bool>("dansLaFiche"); // the record was written before the stop
    QTest::addColumn<QStringList>("ensuite");
    QTest::newRow("stopped before the record") << false << QStringList();
    QTest::newRow("stopped after the record") << true << QStringList();
    QTest::newRow("stopped after the record, another game waiting since")
        << true << QStringList{kPartie2};
}

void TestJoueur::rattrapageInterrompu()
{
    QFETCH(bool, dansLaFiche);
    QFETCH(QStringList, ensuite);
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    QDir(dossierAttenteLocal(dossier)).removeRecursively();
    QVERIFY(QDir().mkpath(dossier + QStringLiteral(".en-attente")));
    const QByteArray partie = kPartie1.toUtf8() + "\r\n";
    const QByteArray historique = kFiche.sliced(kFiche.indexOf("Tes")) + partie;
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche + (dansLaFiche ? partie : "")));
    QVERIFY(
        ecrireOctets(dossier + QStringLiteral(".en-attente/Ana"),
                     "Ana\t\tajout 1 " + QByteArray::number(historique.size()) + ' ' +
                         QCryptographicHash::hash(historique, QCryptographicHash::Sha256).toHex() +
                         "\r\nAna\t" + partie));
    for (const QString& ligne : ensuite)
        QCOMPARE(mettreEnAttente(dossier, QStringLiteral("Ana"), ligne), LieuAttente::Classe);

    JoueurCharge joueur(dossier);
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    QCOMPARE(joueur.rattraperAttente(QDateTime::currentDateTime()), 1 + ensuite.size());
    QCOMPARE(lireFiche(dossier, QStringLiteral("Ana")).historique().mid(1),
             QStringList{kPartie1} + ensuite);
    QVERIFY(!QFile::exists(dossier + QStringLiteral(".en-attente/Ana")));
}

// A catch-up the frozen record refused leaves no mark behind: once the teacher lets the record
// go, a game with the very same line recorded before the next load does not pass for the
// waiting one, which is added too.
void TestJoueur::attenteGeleeEtPartiePareille()
{
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    const QByteArray fiche = QFile::encodeName(dossier + QStringLiteral("Ana"));
    QDir(dossierAttenteLocal(dossier)).removeRecursively();
    QVERIFY(QDir().mkpath(dossier));
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    QCOMPARE(mettreEnAttente(dossier, QStringLiteral("Ana"), kPartie1), LieuAttente::Classe);
    QCOMPARE(::chmod(fiche.constData(), 0444), 0);
    JoueurCharge joueur(dossier);
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    QCOMPARE(joueur.rattraperAttente(QDateTime::currentDateTime()), 0);

    QCOMPARE(::chmod(fiche.constData(), 0644), 0);
    joueur.enregistrer(2, false, nullptr, kPartie1, QDateTime::currentDateTime());
    joueur.oublier();
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    QCOMPARE(joueur.rattraperAttente(QDateTime::currentDateTime()), 1);
    QCOMPARE(lireFiche(dossier, QStringLiteral("Ana")).historique().mid(1),
             (QStringList{kPartie1, kPartie1}));
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), QStringList());
}

// A mark at the head of Ana's journal, written by another account, names games the record
// does not hold where it says: they are not taken as added. A frozen record keeps them waiting,
// and the pupil is told of no game added; a writable one gets them, each once.
void TestJoueur::marqueForgee_data()
{
    QTest::addColumn<QByteArray>("marque"); // after "Ana TAB TAB ajout "
    QTest::addColumn<bool>("gelee");
    QTest::addColumn<int>("ajoutees");
    const QByteArray rien =
        QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256).toHex();
    const QByteArray historique = kFiche.sliced(kFiche.indexOf("Tes"));
    const QByteArray toute =
        QByteArray::number(historique.size()) + ' ' +
        QCryptographicHash::hash(historique, QCryptographicHash::Sha256).toHex();
    QTest::newRow("99 games in nothing, record frozen") << "99 0 " + rien << true << 0;
    QTest::newRow("99 games in nothing") << "99 0 " + rien << false << 2;
    QTest::newRow("the two games in nothing, record frozen") << "2 0 " + rien << true << 0;
    // The digest of the record as it is, which holds neither game.
    QTest::newRow("one game in the whole history") << "1 " + toute << false << 2;
    QTest::newRow("two games in the whole history, record frozen") << "2 " + toute << true << 0;
}

void TestJoueur::marqueForgee()
{
    QFETCH(QByteArray, marque);
    QFETCH(bool, gelee);
    QFETCH(int, ajoutees);
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    QDir(dossierAttenteLocal(dossier)).removeRecursively();
    QVERIFY(QDir().mkpath(dossier + QStringLiteral(".en-attente")));
    const QByteArray fiche = QFile::encodeName(dossier + QStringLiteral("Ana"));
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    QVERIFY(ecrireOctets(dossier + QStringLiteral(".en-attente/Ana"),
                         "Ana\t\tajout " + marque + "\r\nAna\t" + kPartie1.toUtf8() + "\r\nAna\t" +
                             kPartie2.toUtf8() + "\r\n"));
    QCOMPARE(::chmod(fiche.constData(), gelee ? 0444 : 0644), 0);

    JoueurCharge joueur(dossier);
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    QCOMPARE(joueur.rattraperAttente(QDateTime::currentDateTime()), ajoutees);
    const QStringList toutes{kPartie1, kPartie2};
    QCOMPARE(lireFiche(dossier, QStringLiteral("Ana")).historique().mid(1), toutes.first(ajoutees));
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), toutes.mid(ajoutees));
}

// A record made by hand with a TAB, CR or LF in its name: its journal's lines stay whole, and
// two games waiting for it are both added at its next load.
void TestJoueur::attenteDUnNomCoupantLaLigne_data()
{
    QTest::addColumn<QString>("nom");
    QTest::newRow("TAB") << QStringLiteral("Eva\tB");
    QTest::newRow("LF") << QStringLiteral("Eva\nB");
    QTest::newRow("CR") << QStringLiteral("Eva\rB");
    QTest::newRow("CR LF at the end") << QStringLiteral("Eva\r\n");
    QTest::newRow("TAB and LF") << QStringLiteral("\tEva\n\tB");
}

void TestJoueur::attenteDUnNomCoupantLaLigne()
{
    QFETCH(QString, nom);
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    QDir(dossierAttenteLocal(dossier)).removeRecursively();
    QVERIFY(QDir().mkpath(dossier));
    QVERIFY(ecrireOctets(dossier + nom, kFiche));
    QCOMPARE(mettreEnAttente(dossier, nom, kPartie1), LieuAttente::Classe);
    QCOMPARE(mettreEnAttente(dossier, nom, kPartie2), LieuAttente::Classe);
    QCOMPARE(attenteDe(dossier, nom), (QStringList{kPartie1, kPartie2}));
    // The class report reads them as hers, none unreadable.
    const Attente attente = lireAttente(dossier);
    QCOMPARE(attente.journaux.size(), 1);
    QCOMPARE(attente.journaux[0].lignesIllisibles, 0);
    QCOMPARE(attente.journaux[0].resultats.size(), 2);
    QCOMPARE(attente.journaux[0].resultats[0].eleve, nom);

    JoueurCharge joueur(dossier);
    QVERIFY(joueur.charger(nom));
    QCOMPARE(joueur.rattraperAttente(QDateTime::currentDateTime()), 2);
    QCOMPARE(lireFiche(dossier, nom).historique().mid(1), (QStringList{kPartie1, kPartie2}));
    QCOMPARE(attenteDe(dossier, nom), QStringList());
}

// A journal written before the escapes, for a name with a TAB, reads as it was meant.
void TestJoueur::ancienJournalDUnNomAvecTabulation()
{
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    const QString nom = QStringLiteral("Eva\tB");
    QDir(dossierAttenteLocal(dossier)).removeRecursively();
    QVERIFY(QDir().mkpath(dossier + QStringLiteral(".en-attente")));
    QVERIFY(ecrireOctets(dossier + nom, kFiche));
    QVERIFY(
        ecrireOctets(dossier + QStringLiteral(".en-attente/") + nom,
                     "Eva\tB\t" + kPartie1.toUtf8() + "\r\nEva\tB\t" + kPartie2.toUtf8() + "\r\n"));
    QCOMPARE(attenteDe(dossier, nom), (QStringList{kPartie1, kPartie2}));
    QCOMPARE(mettreEnAttente(dossier, nom, kPartie1), LieuAttente::Classe);
    QCOMPARE(attenteDe(dossier, nom), (QStringList{kPartie1, kPartie2, kPartie1}));
}

// On a server that ignores case, a seat that typed "ana" wrote into Ana's journal file: its
// lines are Ana's, and a game put there since keeps them.
void TestJoueur::journalEcritDansUneAutreCasse()
{
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    QDir(dossierAttenteLocal(dossier)).removeRecursively();
    QVERIFY(QDir().mkpath(dossier + QStringLiteral(".en-attente")));
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    const QString partie3 = QStringLiteral("07/03/2026 -> Niveau 2. Nombres 30 à 99 : 5 point(s).");
    QVERIFY(ecrireOctets(dossier + QStringLiteral(".en-attente/Ana"),
                         "ana\t" + kPartie1.toUtf8() + "\r\nANA\t" + kPartie2.toUtf8() +
                             "\r\nBob\t" + kPartie1.toUtf8() + "\r\n"));
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), (QStringList{kPartie1, kPartie2}));
    QCOMPARE(lireAttente(dossier).journaux.value(0).lignesIllisibles, 1); // Bob's is not hers
    QCOMPARE(mettreEnAttente(dossier, QStringLiteral("Ana"), partie3), LieuAttente::Classe);

    JoueurCharge joueur(dossier);
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    QCOMPARE(joueur.rattraperAttente(QDateTime::currentDateTime()), 3);
    QCOMPARE(lireFiche(dossier, QStringLiteral("Ana")).historique().mid(1),
             (QStringList{kPartie1, kPartie2, partie3}));
}

// The teacher sets the level from 2 to 5 in an editor that keeps the file's size and its CR LF
// while the pupil plays: the game sees the change and keeps her level.
void TestJoueur::niveauChangeSansChangerDeTaille()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    JoueurCharge joueur(dossier);
    QVERIFY(anaChargee(joueur, dossier));
    QByteArray modifiee = kFiche;
    modifiee.replace("\r\n2\r\n", "\r\n5\r\n");
    QCOMPARE(modifiee.size(), kFiche.size());
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), modifiee));

    const Enregistrement fait = joueur.enregistrer(2, false, nullptr, QStringLiteral("ligne"),
                                                   QDateTime(QDate(2009, 3, 5), QTime(10, 0)));
    QVERIFY(fait.relue);
    QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), modifiee + "ligne\r\n");
}

// The file server is away as the seat lets Ana go: her lock is removed once it is back, rather
// than keeping her off every other seat until it grows stale.
void TestJoueur::verrouRenduQuandLeServeurRevient()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    JoueurCharge joueur(dossier);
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

QTEST_GUILESS_MAIN(TestJoueur)
#include "tst_joueur.moc"
