/*
 * Plants pupils' records, game journals and lock files in temporary folders, has EtatClasse read
 * them, and compares the LigneClasse rows it returns. The two table-driven tests build a folder
 * for each table row and read it through a new EtatClasse, with the machine name and clock fixed
 * by posteDuMaitre. The rereading test keeps one EtatClasse over several refreshes and collects
 * the names it reads, since what it remembers is the thing under test. The last test asks for a
 * missing folder and expects ErreurFichier.
 */
#include "game/erreurs.h"
#include "players/attente.h"
#include "players/etatclasse.h"
#include "players/fiche.h"
#include "players/ligneresultat.h"
#include "players/verrou.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The week of the tests: Monday 2 March 2009 to Sunday 8 March.
const QDate kLundi(2009, 3, 2);
// 5 March 2009, 10:30 UTC: the teacher's clock.
constexpr qint64 kMaintenant = 1236249000;

// A failed check leaves only this helper: Qt Test records the failure and the caller goes on to
// its next line. An existing file is emptied and written in place, so it stays the same file; its
// folder must already exist.
void ecrire(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(chemin));
    QCOMPARE(f.write(octets), octets.size());
}

// Sets the entry's time without following a link.
void dater(const QString& chemin, qint64 secondes)
{
    // Access time first, then modification time. Both get whole seconds, so any fraction is
    // dropped, which the replaced-file step needs to give two files equal times.
    const timespec temps[2] = {{static_cast<time_t>(secondes), 0},
                               {static_cast<time_t>(secondes), 0}};
    QCOMPARE(
        ::utimensat(AT_FDCWD, QFile::encodeName(chemin).constData(), temps, AT_SYMLINK_NOFOLLOW),
        0);
}

QString partie(const QString& date, int niveau, int points)
{
    return ligneResultat(date, niveau, 20, 59, points);
}

// The header's level and the levels inside the games are given separately, so a record at level 2
// can hold games at level 3; the rows expect the header's.
QByteArray fiche(int niveau, const QStringList& parties)
{
    QByteArray octets = "*_*\r\n" + QByteArray::number(niveau) + "\r\nTes r\xc3\xa9sultats :\r\n";
    for (const QString& p : parties)
        octets += ligneFichier(p);
    return octets;
}

// A lock of `poste`, taken at `depuis`.
QByteArray verrou(const QString& eleve, const QString& poste, const QDateTime& depuis,
                  const QByteArray& demarrage = "00000000-0000-0000-0000-00000000dead")
{
    // The process number, its start and the boot identifier are fixed values meant to match no
    // running game, which the row for the reader's own machine, "maitre", depends on.
    InfosVerrou infos;
    infos.eleve = eleve;
    infos.poste = poste;
    infos.processus = 4242;
    infos.debutProcessus = 1;
    infos.demarrage = demarrage;
    infos.depuis = depuis;
    return contenuVerrou(infos);
}

// The teacher's machine, "maitre", with its clock on kMaintenant.
PosteVerrou posteDuMaitre()
{
    PosteVerrou poste;
    poste.nom = QStringLiteral("maitre");
    // Lock ages are counted from this fixed second, so a file dated kMaintenant - 60 is one minute
    // old whenever the tests run.
    poste.secondes = [] { return kMaintenant; };
    return poste;
}

// The class of the tests: plants its files in the folder given.
using Plantation = std::function<void(const QString& dossier)>;

// Gives a default-built row when the name is absent, so the caller must check nom before relying
// on the other fields.
LigneClasse ligneDe(const QList<LigneClasse>& lignes, const QString& nom)
{
    for (const LigneClasse& l : lignes)
        if (l.nom == nom)
            return l;
    return {};
}

// Each call builds its own EtatClasse, so nothing is remembered from an earlier read and each file
// counts as new.
QList<LigneClasse> lire(const QString& dossier)
{
    EtatClasse etat(dossier, QLocale(QLocale::French, QLocale::France), {}, posteDuMaitre());
    return etat.rafraichir(kLundi);
}

} // namespace

// Test columns carry their values as Qt metatypes, so addColumn and QFETCH need these
// declarations. They must stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Plantation)
Q_DECLARE_METATYPE(EtatFiche)
Q_DECLARE_METATYPE(EtatVerrou::Etat)

class TestEtatClasse : public QObject {
    Q_OBJECT

private slots:
    // A slot ending in _data is no test itself: Qt Test calls it to fill the table, then runs the
    // slot of the same name once per row.
    void ficheDeLEleve_data();
    void ficheDeLEleve();
    void ouElleJoue_data();
    void ouElleJoue();
    void seulsLesFichiersChangesSontRelus();
    void dossierIllisible();
};

void TestEtatClasse::ficheDeLEleve_data()
{
    // Each row must feed its values in this column order and with these exact types, which is why
    // the counts below are written qsizetype{3} and not 3.
    QTest::addColumn<Plantation>("planter");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<EtatFiche>("etat");
    QTest::addColumn<int>("niveau");
    QTest::addColumn<qsizetype>("parties");
    QTest::addColumn<qsizetype>("semaine");
    QTest::addColumn<QString>("derniere");
    QTest::addColumn<qsizetype>("attente");
    QTest::addColumn<QString>("texte");

    // One game on the Friday before the week, one on its Monday and one on its Thursday: three in
    // all, two of them this week.
    const QStringList troisParties = {partie("27/02/2009", 2, 5), partie("02/03/2009", 3, 8),
                                      partie("05/03/2009", 3, 11)};
    QTest::newRow("ordinaire: the week counts from Monday, the last game is the file's last")
        << Plantation([=](const QString& d) { ecrire(d + "Ana", fiche(3, troisParties)); }) << "Ana"
        << EtatFiche::Ordinaire << 3 << qsizetype{3} << qsizetype{2} << "05/03/2009 11"
        << qsizetype{0} << "";
    // Both games fall just outside 2 to 8 March, so the week counts 0 of 2. The last game is the
    // one written last, 01/03, although 09/03 is the later date.
    QTest::newRow("next Monday's game is not this week's") << Plantation([=](const QString& d) {
        ecrire(d + "Ana", fiche(1, {partie("09/03/2009", 1, 4), partie("01/03/2009", 1, 6)}));
    }) << "Ana" << EtatFiche::Ordinaire << 1 << qsizetype{2}
                                                           << qsizetype{0} << "01/03/2009 6"
                                                           << qsizetype{0} << "";
    // The write bit goes only after the record is written, as ecrire needs it. A frozen record is
    // still read in full, so its level and games are expected as usual.
    QTest::newRow("gelée: no write bit") << Plantation([=](const QString& d) {
        ecrire(d + "Ana", fiche(2, troisParties));
        QFile::setPermissions(d + "Ana", QFile::ReadOwner | QFile::ReadGroup);
    }) << "Ana" << EtatFiche::Gelee << 2 << qsizetype{3}
                                         << qsizetype{2} << "05/03/2009 11" << qsizetype{0}
                                         << "gelée";
    QTest::newRow("illisible: a level that is no number")
        << Plantation([](const QString& d) { ecrire(d + "Ana", "*_*\r\ndeux\r\n"); }) << "Ana"
        << EtatFiche::Illisible << 0 << qsizetype{0} << qsizetype{0} << "" << qsizetype{0}
        << "illisible";
    // The target lies beside the class folder, so it adds no row of its own. It holds a valid
    // record at level 4: the zeros expected here show that nothing was taken from it.
    QTest::newRow("lien: never followed") << Plantation([=](const QString& d) {
        ecrire(d + "../ailleurs", fiche(4, troisParties));
        QVERIFY(QFile::link(d + "../ailleurs", d + "Ana"));
    }) << "Ana" << EtatFiche::Lien << 0 << qsizetype{0}
                                          << qsizetype{0} << "" << qsizetype{0} << "lien refusé";
    // Opening a FIFO to read waits until someone opens it to write, and nobody does here, so an
    // attempt to open it would hang the test.
    QTest::newRow("FIFO: never opened, so never blocks") << Plantation([](const QString& d) {
        QCOMPARE(::mkfifo(QFile::encodeName(d + "Ana").constData(), 0666), 0);
    }) << "Ana" << EtatFiche::Illisible << 0 << qsizetype{0}
                                                         << qsizetype{0} << "" << qsizetype{0}
                                                         << "illisible";
    // The name changes only the text: the record is still read as ordinary, with its level 1 and
    // no games.
    QTest::newRow("a name a school's server cannot keep")
        << Plantation([=](const QString& d) { ecrire(d + "Ana:B", fiche(1, {})); }) << "Ana:B"
        << EtatFiche::Ordinaire << 1 << qsizetype{0} << qsizetype{0} << "" << qsizetype{0}
        << "nom refusé par le serveur";
    // The two waiting games appear only in the last count. The total stays 3, the week 2, and the
    // last game is still the record's, with 11 points.
    QTest::newRow("games waiting in the class folder's journal")
        << Plantation([=](const QString& d) {
               ecrire(d + "Ana", fiche(3, troisParties));
               QDir(d).mkdir(kDossierAttente);
               ecrire(
                   d + kDossierAttente + "/Ana",
                   octetsJournal("Ana", {partie("05/03/2009", 3, 9), partie("05/03/2009", 3, 10)}));
           })
        << "Ana" << EtatFiche::Ordinaire << 3 << qsizetype{3} << qsizetype{2} << "05/03/2009 11"
        << qsizetype{2} << "";
    QTest::newRow("waiting games a stopped seat already added are no longer waiting")
        << Plantation([=](const QString& d) {
               const QStringList ajoutees = {partie("05/03/2009", 3, 9)};
               // The history must be taken before the game is added: the journal notes the
               // addition against that earlier state, while the record on disk already holds the
               // fourth game. That is how the game is known to be in place, giving 4 games and 0
               // waiting.
               const Fiche avant = analyserFiche("Ana", fiche(3, troisParties));
               ecrire(d + "Ana", fiche(3, troisParties + ajoutees));
               QDir(d).mkdir(kDossierAttente);
               ecrire(d + kDossierAttente + "/Ana",
                      octetsJournal("Ana", ajoutees, ajoutEnCours(avant.historiqueBrut, ajoutees)));
           })
        << "Ana" << EtatFiche::Ordinaire << 3 << qsizetype{4} << qsizetype{3} << "05/03/2009 9"
        << qsizetype{0} << "";
    // The journal alone is enough to give the pupil a row, with its one waiting game and
    // everything from the record at zero.
    QTest::newRow("only waiting games, no record") << Plantation([=](const QString& d) {
        QDir(d).mkdir(kDossierAttente);
        ecrire(d + kDossierAttente + "/Ana", octetsJournal("Ana", {partie("05/03/2009", 3, 9)}));
    }) << "Ana" << EtatFiche::Absente << 0 << qsizetype{0}
                                                   << qsizetype{0} << "" << qsizetype{1}
                                                   << "pas de fiche";
}

void TestEtatClasse::ficheDeLEleve()
{
    QFETCH(Plantation, planter);
    QFETCH(QString, nom);
    QTemporaryDir racine;
    // The class folder is one level down so that a row can plant something at "../" and stay
    // inside the temporary folder. The final slash matters, since paths are made by plain joining.
    const QString dossier = racine.path() + "/Eleve/";
    QVERIFY(QDir().mkpath(dossier));
    // The game's own folders and another pupil: neither adds nor hides a row.
    QVERIFY(QDir(dossier).mkpath(".sauvegardes/Ana"));
    ecrire(dossier + "Zoé", fiche(1, {}));
    planter(dossier);

    const QList<LigneClasse> lignes = lire(dossier);
    // Exactly the planted pupil and Zoé: a row for the backup folder, the journal folder or a
    // link's target would make it three.
    QCOMPARE(lignes.size(), 2);
    QCOMPARE(lignes.last().nom, QStringLiteral("Zoé"));
    const LigneClasse ligne = ligneDe(lignes, nom);
    QCOMPARE(ligne.nom, nom);
    QTEST(ligne.etat, "etat");
    QTEST(ligne.niveau, "niveau");
    QTEST(ligne.parties, "parties");
    QTEST(ligne.partiesSemaine, "semaine");
    // Without a last game the optional is empty and gives an empty string; otherwise the date and
    // points are joined, as in "05/03/2009 11".
    QTEST(ligne.derniere ? ligne.derniere->date + u' ' + QString::number(ligne.derniere->points)
                         : QString(),
          "derniere");
    QTEST(ligne.attenteClasse, "attente");
    QFETCH(QString, texte);
    // Only the start of the text is compared, so a row can give just the part it cares about. An
    // empty expectation would match anything, hence the next check that both are empty or neither
    // is.
    QCOMPARE(texteEtatFiche(ligne).left(texte.size()), texte);
    QCOMPARE(texteEtatFiche(ligne).isEmpty(), texte.isEmpty());
}

void TestEtatClasse::ouElleJoue_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<bool>("lien");
    QTest::addColumn<qint64>("touche"); // the lock's time
    QTest::addColumn<EtatVerrou::Etat>("etat");
    QTest::addColumn<QString>("texte");

    // 10:02 in Paris on 5 March 2009.
    const QDateTime depuis = QDateTime::fromSecsSinceEpoch(kMaintenant - 28 * 60, Qt::UTC);
    // The game began at 10:02 UTC, 28 minutes before the clock, and the expected texts show it one
    // hour ahead of UTC, as 11 h 02.
    const QByteArray autre = verrou("Ana", "poste07", depuis);
    QTest::newRow("another machine's seat, touched a minute ago")
        << autre << false << kMaintenant - 60 << EtatVerrou::Vivant << "poste07 depuis 11 h 02";
    QTest::newRow("another machine's lock dated ahead counts from now")
        << autre << false << kMaintenant + 3600 << EtatVerrou::Vivant << "poste07 depuis 11 h 02";
    // The 6 min runs from the last touch of the lock, not from the start of the game 28 minutes
    // ago.
    QTest::newRow("another machine's lock untouched for six minutes: stale")
        << autre << false << kMaintenant - 6 * 60 << EtatVerrou::Perime
        << "poste07 : verrou abandonné (sans nouvelles depuis 6 min)";
    // The age is the same 60 seconds as in the first row, which is alive. What differs is the
    // machine name: on its own machine the reader can look for the process and need not go by age.
    QTest::newRow("this machine's lock whose game is gone: dead")
        << verrou("Ana", "maitre", depuis) << false << kMaintenant - 60 << EtatVerrou::Mort
        << "maitre : verrou abandonné (le jeu ne tourne plus)";
    // The same empty file is a lock being written at 5 seconds and nothing at 60, so the limit
    // lies between the two.
    QTest::newRow("an empty file: a seat writing its lock")
        << QByteArray() << false << kMaintenant - 5 << EtatVerrou::EnPose << "un poste la prend";
    QTest::newRow("an empty file past the time to write one: no lock")
        << QByteArray() << false << kMaintenant - 60 << EtatVerrou::Aucun << "";
    QTest::newRow("garbage: no lock")
        << QByteArray("eleve=Ana\n") << false << kMaintenant << EtatVerrou::Aucun << "";
    QTest::newRow("a link to a live lock: no lock")
        << autre << true << kMaintenant << EtatVerrou::Aucun << "";
}

void TestEtatClasse::ouElleJoue()
{
    QFETCH(QByteArray, octets);
    QFETCH(bool, lien);
    QFETCH(qint64, touche);
    QTemporaryDir racine;
    const QString dossier = racine.path() + "/Eleve/";
    QVERIFY(QDir().mkpath(dossier + kDossierVerrous));
    ecrire(dossier + "Ana", fiche(1, {}));
    ecrire(dossier + "Zoé", fiche(1, {}));
    const QString chemin = Verrou::chemin(dossier, "Ana");
    if (lien) {
        ecrire(racine.path() + "/vrai", octets);
        QVERIFY(QFile::link(racine.path() + "/vrai", chemin));
    } else {
        ecrire(chemin, octets);
    }
    // Has to follow the writing, which sets the time to now. For a link it dates the link itself,
    // so its age cannot be why the row expects no lock.
    dater(chemin, touche);
    // A FIFO at Zoé's lock: looked at, never opened.
    QCOMPARE(::mkfifo(QFile::encodeName(Verrou::chemin(dossier, "Zoé")).constData(), 0666), 0);

    const QList<LigneClasse> lignes = lire(dossier);
    QCOMPARE(lignes.size(), 2);
    QTEST(lignes[0].lieu.etat, "etat");
    QTEST(texteLieu(lignes[0]), "texte");
    QCOMPARE(lignes[1].lieu.etat, EtatVerrou::Aucun);
}

void TestEtatClasse::seulsLesFichiersChangesSontRelus()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + "/";
    for (const char* nom : {"Ana", "Léo", "Zoé"})
        ecrire(dossier + QString::fromUtf8(nom), fiche(2, {partie("05/03/2009", 2, 7)}));
    // Sets Léo's time back to 2009, so the rewrite below is sure to give another one even if the
    // whole test runs within one tick of the clock.
    dater(dossier + "Léo", kMaintenant - 100);
    EtatClasse etat(dossier, QLocale(QLocale::French, QLocale::France), {}, posteDuMaitre());
    QByteArrayList lus;
    // The callback holds a reference to lus and is called at each later read, so lus must outlive
    // the last refresh.
    etat.surLecture([&lus](const QByteArray& fichier) { lus.append(fichier); });

    QCOMPARE(etat.rafraichir(kLundi).size(), 3);
    QCOMPARE(lus.size(), 3);

    lus.clear();
    // The row is complete although no file is read: it comes from what the first refresh kept.
    QCOMPARE(etat.rafraichir(kLundi)[1].parties, 1);
    QCOMPARE(lus, QByteArrayList());

    // A game more: only that record.
    ecrire(dossier + "Léo", fiche(2, {partie("05/03/2009", 2, 7), partie("05/03/2009", 2, 12)}));
    QList<LigneClasse> lignes = etat.rafraichir(kLundi);
    QCOMPARE(lus, QByteArrayList{"L\xc3\xa9o"});
    QCOMPARE(lignes[1].parties, 2);
    QCOMPARE(lignes[1].derniere->points, 12);

    // Frozen: the mode only, no read, and the row says so.
    lus.clear();
    // Changing the mode leaves size and modification time alone, so the record need not be read
    // again to show as frozen.
    QVERIFY(QFile::setPermissions(dossier + "Zoé", QFile::ReadOwner));
    lignes = etat.rafraichir(kLundi);
    QCOMPARE(lus, QByteArrayList());
    QCOMPARE(lignes[2].etat, EtatFiche::Gelee);

    // Another file of the same size and time under the same name, as the durable writer puts
    // one in place: read again.
    const QString remplacant = dossier + "remplacant.tmp";
    ecrire(remplacant, fiche(3, {partie("05/03/2009", 3, 7)}));
    QFileInfo avant(dossier + "Ana");
    dater(remplacant, avant.lastModified().toSecsSinceEpoch());
    // Ana is dated too, to lose the fraction of a second that the replacement's time no longer
    // has.
    dater(dossier + "Ana", avant.lastModified().toSecsSinceEpoch());
    QCOMPARE(QFileInfo(remplacant).size(), avant.size());
    // Takes in Ana's new date, so that the replacement is the only change left for the next
    // refresh to notice.
    etat.rafraichir(kLundi);
    lus.clear();
    // The system's rename puts the new file over an existing name in one step, where QFile::rename
    // refuses if the target exists.
    QCOMPARE(::rename(QFile::encodeName(remplacant).constData(),
                      QFile::encodeName(dossier + "Ana").constData()),
             0);
    lignes = etat.rafraichir(kLundi);
    QCOMPARE(lus, QByteArrayList{"Ana"});
    QCOMPARE(lignes[0].niveau, 3);

    // Gone: its row goes, nothing read.
    lus.clear();
    QVERIFY(QFile::remove(dossier + "Léo"));
    lignes = etat.rafraichir(kLundi);
    QCOMPARE(lignes.size(), 2);
    QCOMPARE(lus, QByteArrayList());
}

void TestEtatClasse::dossierIllisible()
{
    QTemporaryDir racine;
    // Built outside the try: only the refresh is expected to throw, not the constructor.
    EtatClasse etat(racine.path() + "/absent/");
    try {
        etat.rafraichir(kLundi);
        QFAIL("a missing folder was read");
    } catch (const ErreurFichier& e) {
        QVERIFY2(e.message().contains(racine.path() + "/absent/"), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestEtatClasse)
#include "tst_etatclasse.moc"
