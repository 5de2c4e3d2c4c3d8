// The journal of pending results: games put aside when a record cannot take them, two
// writers at once, and the crash-safe catch-up into the record at the pupil's next load.

#include "fiches_de_test.h"
#include "journaux_de_test.h"
#include "octets.h"
#include "players/attente.h"
#include "players/fiche.h"
#include "players/joueur.h"

#include <QCryptographicHash>
#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// While set, the next rename that would replace a file behaves as a file server that replaces
// by removing the old file first and then fails: the old file gone, the new one not in place.
std::atomic<bool> g_effacerPuisEchouer{false};

} // namespace

extern "C" int renameat(int de, const char* ancien, int vers, const char* nouveau) noexcept
{
    if (g_effacerPuisEchouer.exchange(false)) {
        ::unlinkat(vers, nouveau, 0);
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat, de, ancien, vers, nouveau));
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

// Reads one journal of Ana's waiting games.
using LireJournal = QStringList (*)(const QString& dossier);
Q_DECLARE_METATYPE(LireJournal)

class TestAttente : public QObject {
    Q_OBJECT
private slots:
    void deuxEcrivainsDuJournal_data();
    void deuxEcrivainsDuJournal();
    void attenteRattrapee_data();
    void attenteRattrapee();
    void attenteSurLePosteQuandLaClasseRefuse();
    void attenteDuPosteAttendQueLEleveSoitLibre();
    void rattrapageInterrompu_data();
    void rattrapageInterrompu();
    void attenteGeleeEtPartiePareille();
    void marqueForgee_data();
    void marqueForgee();
    void attenteDUnNomCoupantLaLigne_data();
    void attenteDUnNomCoupantLaLigne();
    void ancienJournalDUnNomAvecTabulation();
    void journalEcritDansUneAutreCasse();
    void remplacementQuiEffacePuisEchoue_data();
    void remplacementQuiEffacePuisEchoue();
};

void TestAttente::deuxEcrivainsDuJournal_data()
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
void TestAttente::deuxEcrivainsDuJournal()
{
    QFETCH(int, lieu);
    QFETCH(LireJournal, lire);
    QTemporaryDir racine;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = racine.path() + QStringLiteral("/classe/");
    QVERIFY(QDir().mkpath(dossier));
    QDir(dossierAttenteLocal(donneesDuPoste(), dossier)).removeRecursively();
    const auto nettoyage = qScopeGuard(
        [&] { QDir(dossierAttenteLocal(donneesDuPoste(), dossier)).removeRecursively(); });
    const QString premiere =
        QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 1 point(s).");
    const QString deA = QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 2 point(s).");
    const QString deB = QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 3 point(s).");
    QCOMPARE(mettreEnAttente(dossier, donneesDuPoste(), QStringLiteral("Ana"), premiere,
                             LieuAttente(lieu)),
             LieuAttente(lieu));
    bool fait = false;
    QCOMPARE(mettreEnAttente(dossier, donneesDuPoste(), QStringLiteral("Ana"), deA,
                             LieuAttente(lieu),
                             [&] {
                                 if (!std::exchange(fait, true))
                                     mettreEnAttente(dossier, donneesDuPoste(),
                                                     QStringLiteral("Ana"), deB, LieuAttente(lieu));
                             }),
             LieuAttente(lieu));
    QVERIFY(fait);
    QCOMPARE(lire(dossier), (QStringList{premiere, deB, deA}));
}

void TestAttente::attenteRattrapee_data()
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

void TestAttente::attenteRattrapee()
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
    QDir(dossierAttenteLocal(donneesDuPoste(), dossier)).removeRecursively();
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), depart));
    for (const QString& ligne : classe)
        QCOMPARE(mettreEnAttente(dossier, donneesDuPoste(), QStringLiteral("Ana"), ligne),
                 LieuAttente::Classe);
    QVERIFY(QDir().mkpath(dossierAttenteLocal(donneesDuPoste(), dossier)));
    QByteArray surLePoste;
    for (const QString& ligne : poste)
        surLePoste += "Ana\t" + ligne.toUtf8() + "\r\n";
    if (!poste.isEmpty())
        QVERIFY(ecrireOctets(dossierAttenteLocal(donneesDuPoste(), dossier) + QStringLiteral("Ana"),
                             surLePoste));
    if (gelee)
        QCOMPARE(::chmod(QFile::encodeName(dossier + QStringLiteral("Ana")).constData(), 0444), 0);

    JoueurCharge joueur(dossier, donneesDuPoste());
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    const QByteArray avant = lireOctets(dossier + QStringLiteral("Ana"));
    QCOMPARE(joueur.rattraperAttente(QDateTime::currentDateTime()), ajoutees);

    // Every game is in exactly one place: the record, or the class folder's journal, in order.
    const QStringList toutes = classe + poste;
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), toutes.mid(ajoutees));
    QVERIFY(!QFile::exists(dossierAttenteLocal(donneesDuPoste(), dossier) + QStringLiteral("Ana")));
    if (ajoutees == 0) {
        QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), avant);
        return;
    }
    const Fiche fiche = lireFiche(dossier, QStringLiteral("Ana"));
    QCOMPARE(fiche.niveau, niveau);
    QCOMPARE(fiche.historique().mid(1), toutes);
    QVERIFY(!QFile::exists(dossier + QStringLiteral(".en-attente/Ana")));
}

void TestAttente::attenteSurLePosteQuandLaClasseRefuse()
{
    // Another account put a link where the class folder's journal goes: the game goes to the
    // seat's own journal and writes nothing through the link.
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    const QString ailleurs = tmp.path() + QStringLiteral("/ailleurs");
    QVERIFY(QDir().mkpath(dossier));
    QVERIFY(QDir().mkpath(ailleurs));
    QDir(dossierAttenteLocal(donneesDuPoste(), dossier)).removeRecursively();
    QVERIFY(QFile::link(ailleurs, dossier + QStringLiteral(".en-attente")));

    QCOMPARE(mettreEnAttente(dossier, donneesDuPoste(), QStringLiteral("Ana"), kPartie1),
             LieuAttente::Poste);
    QCOMPARE(QDir(ailleurs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(lireOctets(dossierAttenteLocal(donneesDuPoste(), dossier) + QStringLiteral("Ana")),
             "Ana\t" + kPartie1.toUtf8() + "\r\n");

    // The link gone, the game moves up to the class folder.
    QVERIFY(QFile::remove(dossier + QStringLiteral(".en-attente")));
    QCOMPARE(remonterAttente(dossier, donneesDuPoste()), 1);
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), QStringList{kPartie1});
    QVERIFY(!QFile::exists(dossierAttenteLocal(donneesDuPoste(), dossier) + QStringLiteral("Ana")));
}

// Only the seat that holds a pupil rewrites her journal: games this seat kept for Ana while the
// share was away wait here while another seat holds her, which may be adding her journal to her
// record, and go up once she is let go.
void TestAttente::attenteDuPosteAttendQueLEleveSoitLibre()
{
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    QDir(dossierAttenteLocal(donneesDuPoste(), dossier)).removeRecursively();
    JoueurCharge autrePoste(dossier, donneesDuPoste());
    QVERIFY(anaChargee(autrePoste, dossier));
    QVERIFY(QDir().mkpath(dossierAttenteLocal(donneesDuPoste(), dossier)));
    const QString surLePoste =
        dossierAttenteLocal(donneesDuPoste(), dossier) + QStringLiteral("Ana");
    QVERIFY(ecrireOctets(surLePoste, "Ana\t" + kPartie1.toUtf8() + "\r\n"));

    QCOMPARE(remonterAttente(dossier, donneesDuPoste()), 0);
    QVERIFY(QFile::exists(surLePoste));
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), QStringList());

    autrePoste.oublier();
    QCOMPARE(remonterAttente(dossier, donneesDuPoste()), 1);
    QVERIFY(!QFile::exists(surLePoste));
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), QStringList{kPartie1});
}

// A seat stopped while adding Ana's waiting game to her record leaves its mark at the head of
// her journal; at her next load the game is in her record once, whether the stop came before
// or after the record was written, and a game that waited since is added after it.
void TestAttente::rattrapageInterrompu_data()
{
    QTest::addColumn<bool>("dansLaFiche"); // the record was written before the stop
    QTest::addColumn<QStringList>("ensuite");
    QTest::newRow("stopped before the record") << false << QStringList();
    QTest::newRow("stopped after the record") << true << QStringList();
    QTest::newRow("stopped after the record, another game waiting since")
        << true << QStringList{kPartie2};
}

void TestAttente::rattrapageInterrompu()
{
    QFETCH(bool, dansLaFiche);
    QFETCH(QStringList, ensuite);
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    QDir(dossierAttenteLocal(donneesDuPoste(), dossier)).removeRecursively();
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
        QCOMPARE(mettreEnAttente(dossier, donneesDuPoste(), QStringLiteral("Ana"), ligne),
                 LieuAttente::Classe);

    JoueurCharge joueur(dossier, donneesDuPoste());
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    QCOMPARE(joueur.rattraperAttente(QDateTime::currentDateTime()), 1 + ensuite.size());
    QCOMPARE(lireFiche(dossier, QStringLiteral("Ana")).historique().mid(1),
             QStringList{kPartie1} + ensuite);
    QVERIFY(!QFile::exists(dossier + QStringLiteral(".en-attente/Ana")));
}

// A catch-up the frozen record refused leaves no mark behind: once the teacher lets the record
// go, a game with the very same line recorded before the next load does not pass for the
// waiting one, which is added too.
void TestAttente::attenteGeleeEtPartiePareille()
{
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    const QByteArray fiche = QFile::encodeName(dossier + QStringLiteral("Ana"));
    QDir(dossierAttenteLocal(donneesDuPoste(), dossier)).removeRecursively();
    QVERIFY(QDir().mkpath(dossier));
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    QCOMPARE(mettreEnAttente(dossier, donneesDuPoste(), QStringLiteral("Ana"), kPartie1),
             LieuAttente::Classe);
    QCOMPARE(::chmod(fiche.constData(), 0444), 0);
    JoueurCharge joueur(dossier, donneesDuPoste());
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
void TestAttente::marqueForgee_data()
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

void TestAttente::marqueForgee()
{
    QFETCH(QByteArray, marque);
    QFETCH(bool, gelee);
    QFETCH(int, ajoutees);
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    QDir(dossierAttenteLocal(donneesDuPoste(), dossier)).removeRecursively();
    QVERIFY(QDir().mkpath(dossier + QStringLiteral(".en-attente")));
    const QByteArray fiche = QFile::encodeName(dossier + QStringLiteral("Ana"));
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    QVERIFY(ecrireOctets(dossier + QStringLiteral(".en-attente/Ana"),
                         "Ana\t\tajout " + marque + "\r\nAna\t" + kPartie1.toUtf8() + "\r\nAna\t" +
                             kPartie2.toUtf8() + "\r\n"));
    QCOMPARE(::chmod(fiche.constData(), gelee ? 0444 : 0644), 0);

    JoueurCharge joueur(dossier, donneesDuPoste());
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    QCOMPARE(joueur.rattraperAttente(QDateTime::currentDateTime()), ajoutees);
    const QStringList toutes{kPartie1, kPartie2};
    QCOMPARE(lireFiche(dossier, QStringLiteral("Ana")).historique().mid(1), toutes.first(ajoutees));
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), toutes.mid(ajoutees));
}

// A record made by hand with a TAB, CR or LF in its name: its journal's lines stay whole, and
// two games waiting for it are both added at its next load.
void TestAttente::attenteDUnNomCoupantLaLigne_data()
{
    QTest::addColumn<QString>("nom");
    QTest::newRow("TAB") << QStringLiteral("Eva\tB");
    QTest::newRow("LF") << QStringLiteral("Eva\nB");
    QTest::newRow("CR") << QStringLiteral("Eva\rB");
    QTest::newRow("CR LF at the end") << QStringLiteral("Eva\r\n");
    QTest::newRow("TAB and LF") << QStringLiteral("\tEva\n\tB");
}

void TestAttente::attenteDUnNomCoupantLaLigne()
{
    QFETCH(QString, nom);
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    QDir(dossierAttenteLocal(donneesDuPoste(), dossier)).removeRecursively();
    QVERIFY(QDir().mkpath(dossier));
    QVERIFY(ecrireOctets(dossier + nom, kFiche));
    QCOMPARE(mettreEnAttente(dossier, donneesDuPoste(), nom, kPartie1), LieuAttente::Classe);
    QCOMPARE(mettreEnAttente(dossier, donneesDuPoste(), nom, kPartie2), LieuAttente::Classe);
    QCOMPARE(attenteDe(dossier, nom), (QStringList{kPartie1, kPartie2}));
    // The class report reads them as hers, none unreadable.
    const Attente attente = lireAttente(dossier);
    QCOMPARE(attente.journaux.size(), 1);
    QCOMPARE(attente.journaux[0].lignesIllisibles, 0);
    QCOMPARE(attente.journaux[0].resultats.size(), 2);
    QCOMPARE(attente.journaux[0].resultats[0].eleve, nom);

    JoueurCharge joueur(dossier, donneesDuPoste());
    QVERIFY(joueur.charger(nom));
    QCOMPARE(joueur.rattraperAttente(QDateTime::currentDateTime()), 2);
    QCOMPARE(lireFiche(dossier, nom).historique().mid(1), (QStringList{kPartie1, kPartie2}));
    QCOMPARE(attenteDe(dossier, nom), QStringList());
}

// A journal written before the escapes, for a name with a TAB, reads as it was meant.
void TestAttente::ancienJournalDUnNomAvecTabulation()
{
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    const QString nom = QStringLiteral("Eva\tB");
    QDir(dossierAttenteLocal(donneesDuPoste(), dossier)).removeRecursively();
    QVERIFY(QDir().mkpath(dossier + QStringLiteral(".en-attente")));
    QVERIFY(ecrireOctets(dossier + nom, kFiche));
    QVERIFY(
        ecrireOctets(dossier + QStringLiteral(".en-attente/") + nom,
                     "Eva\tB\t" + kPartie1.toUtf8() + "\r\nEva\tB\t" + kPartie2.toUtf8() + "\r\n"));
    QCOMPARE(attenteDe(dossier, nom), (QStringList{kPartie1, kPartie2}));
    QCOMPARE(mettreEnAttente(dossier, donneesDuPoste(), nom, kPartie1), LieuAttente::Classe);
    QCOMPARE(attenteDe(dossier, nom), (QStringList{kPartie1, kPartie2, kPartie1}));
}

// On a server that ignores case, a seat that typed "ana" wrote into Ana's journal file: its
// lines are Ana's, and a game put there since keeps them.
void TestAttente::journalEcritDansUneAutreCasse()
{
    QTemporaryDir tmp;
    QStandardPaths::setTestModeEnabled(true);
    const QString dossier = tmp.path() + QStringLiteral("/classe/");
    QDir(dossierAttenteLocal(donneesDuPoste(), dossier)).removeRecursively();
    QVERIFY(QDir().mkpath(dossier + QStringLiteral(".en-attente")));
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    const QString partie3 = QStringLiteral("07/03/2026 -> Niveau 2. Nombres 30 à 99 : 5 point(s).");
    QVERIFY(ecrireOctets(dossier + QStringLiteral(".en-attente/Ana"),
                         "ana\t" + kPartie1.toUtf8() + "\r\nANA\t" + kPartie2.toUtf8() +
                             "\r\nBob\t" + kPartie1.toUtf8() + "\r\n"));
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), (QStringList{kPartie1, kPartie2}));
    QCOMPARE(lireAttente(dossier).journaux.value(0).lignesIllisibles, 1); // Bob's is not hers
    QCOMPARE(mettreEnAttente(dossier, donneesDuPoste(), QStringLiteral("Ana"), partie3),
             LieuAttente::Classe);

    JoueurCharge joueur(dossier, donneesDuPoste());
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    QCOMPARE(joueur.rattraperAttente(QDateTime::currentDateTime()), 3);
    QCOMPARE(lireFiche(dossier, QStringLiteral("Ana")).historique().mid(1),
             (QStringList{kPartie1, kPartie2, partie3}));
}

// Writes a game of Ana's in the class folder `dossier`, then reads back where it went.
using EcrireEtRelire = std::function<QStringList(const QString& dossier)>;
Q_DECLARE_METATYPE(EcrireEtRelire)

void TestAttente::remplacementQuiEffacePuisEchoue_data()
{
    QTest::addColumn<EcrireEtRelire>("ecrireEtRelire");
    QTest::addColumn<QStringList>("attendu");
    QTest::newRow("her journal, a game added") << EcrireEtRelire([](const QString& d) {
        mettreEnAttente(d, donneesDuPoste(), QStringLiteral("Ana"), kPartie1);
        g_effacerPuisEchouer = true;
        mettreEnAttente(d, donneesDuPoste(), QStringLiteral("Ana"), kPartie2);
        return attenteDe(d, QStringLiteral("Ana"));
    }) << QStringList{kPartie1, kPartie2};
    QTest::newRow("her record, a game recorded") << EcrireEtRelire([](const QString& d) {
        const Fiche chargee = lireFiche(d, QStringLiteral("Ana"));
        g_effacerPuisEchouer = true;
        enregistrerPartie(d, donneesDuPoste(), QStringLiteral("Ana"), chargee, 2, false, nullptr,
                          kPartie1, QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
        return lireFiche(d, QStringLiteral("Ana")).historique();
    }) << QStringList{QStringLiteral("Tes résultats :"), kPartie1};
}

// A file server that replaces a file by removing it and then renaming may fail in between
// (seen on a Samba share under load): the new version, which holds the old one, takes the
// name left free, and nothing the file held is lost.
void TestAttente::remplacementQuiEffacePuisEchoue()
{
    QFETCH(EcrireEtRelire, ecrireEtRelire);
    QFETCH(QStringList, attendu);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/classe/");
    QVERIFY(QDir().mkpath(dossier) && ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    QStringList lu;
    try {
        lu = ecrireEtRelire(dossier);
    } catch (const Erreur& e) {
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY(!g_effacerPuisEchouer);
    QCOMPARE(lu, attendu);
}

QTEST_GUILESS_MAIN(TestAttente)
#include "tst_attente.moc"
