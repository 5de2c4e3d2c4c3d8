/*
 * Exercises file access made relative to an open folder descriptor: opening, bounded reading,
 * folder creation, listing, and the mode given to new entries. Most tests build a small tree in a
 * temporary folder, open its root with ouvrirRacine, hand that descriptor to the function under
 * test, and compare the code returned: 0 for success, otherwise an errno value or one of
 * kPasOrdinaire and kTropGrand. The opening and reading tables run twice, with resoudrePasAPas off
 * and on. That switch is tied to no descriptor, so it is set before the root is opened and put
 * back to false afterwards.
 */
#include "octets.h"
#include "players/sousdossier.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

// Qt Test runs the private slots in the order declared. A slot ending in _data fills a table, and
// its partner of the same name then runs once for each row, starting from a new temporary folder
// where it needs one.
class TestSousDossier : public QObject {
    Q_OBJECT
private slots:
    void ouverture_data();
    void ouverture();
    void modeHerite_data();
    void modeHerite();
    void lecture_data();
    void lecture();
    void lectureSansTaille_data();
    void lectureSansTaille();
    void creationDonneLeDossier_data();
    void creationDonneLeDossier();
    void racineSuitLeChemin_data();
    void racineSuitLeChemin();
    void listeDeuxFois();
};

void TestSousDossier::ouverture_data()
{
    QTest::addColumn<bool>("pasAPas"); // as where the kernel has no openat2
    QTest::addColumn<QByteArray>("relatif");
    QTest::addColumn<int>("drapeaux");
    QTest::addColumn<int>("attendu");

    // Links are refused with ELOOP at the end of the path or on the way, though both links planted
    // here point inside the root. "d/../../dehors" climbs from d past the root and gets EINVAL. A
    // pipe must be refused without waiting for its other end, as a plain blocking open would.
    const struct {
        const char* nom;
        const char* relatif;
        // O_DIRECTORY states which kind is wanted. A bare open(2) for reading accepts a folder, so
        // the EISDIR expected without that flag has to come from ouvrirDessous itself.
        int drapeaux;
        int attendu;
    } cas[] = {
        {"a file", "d/f", O_RDONLY, 0},
        {"a folder", "d", O_RDONLY | O_DIRECTORY, 0},
        {"a link, last", "d/lien", O_RDONLY, ELOOP},
        {"a link to a folder", "lien-d", O_RDONLY | O_DIRECTORY, ELOOP},
        {"a link on the way", "lien-d/f", O_RDONLY, ELOOP},
        {"up and out", "d/../../dehors", O_RDONLY, EINVAL},
        {"a pipe", "d/tube", O_RDONLY, kPasOrdinaire},
        {"a pipe, to write", "d/tube", O_WRONLY, kPasOrdinaire},
        {"a folder for a file", "d", O_RDONLY, EISDIR},
        {"a file for a folder", "d/f", O_RDONLY | O_DIRECTORY, ENOTDIR},
    };
    // Ten cases under two settings make twenty rows. The expected code is written once per case,
    // so both ways of resolving a path must give the same answer.
    for (const bool pasAPas : {false, true}) {
        for (const auto& c : cas)
            QTest::addRow("%s%s", c.nom, pasAPas ? ", step by step" : "")
                << pasAPas << QByteArray(c.relatif) << c.drapeaux << c.attendu;
    }
}

void TestSousDossier::ouverture()
{
    QFETCH(bool, pasAPas);
    QFETCH(QByteArray, relatif);
    QFETCH(int, drapeaux);
    QFETCH(int, attendu);

    QTemporaryDir temporaire;
    const QString racine = temporaire.filePath(QStringLiteral("racine"));
    QVERIFY(QDir().mkpath(racine + QStringLiteral("/d")));
    QVERIFY(ecrireOctets(racine + QStringLiteral("/d/f"), "x"));
    // This file stands beside the root and really exists: a walk that climbed out would return 0,
    // not ENOENT, and the row would fail.
    QVERIFY(ecrireOctets(temporaire.filePath(QStringLiteral("dehors")), "secret"));
    QVERIFY(QFile::link(racine + QStringLiteral("/d/f"), racine + QStringLiteral("/d/lien")));
    QVERIFY(QFile::link(racine + QStringLiteral("/d"), racine + QStringLiteral("/lien-d")));
    QCOMPARE(::mkfifo(QFile::encodeName(racine + QStringLiteral("/d/tube")).constData(), 0666), 0);

    resoudrePasAPas(pasAPas);
    Descripteur dossier;
    QCOMPARE(ouvrirRacine(QFile::encodeName(racine), dossier), 0);
    Descripteur fd;
    QCOMPARE(ouvrirDessous(dossier.fd(), relatif, drapeaux, fd), attendu);
    // A refusal must leave the descriptor invalid, so that a caller cannot go on with something
    // half opened.
    QCOMPARE(fd.valide(), attendu == 0);
    resoudrePasAPas(false);
}

void TestSousDossier::modeHerite_data()
{
    QTest::addColumn<int>("parent");
    QTest::addColumn<bool>("dossier");
    QTest::addColumn<int>("attendu");
    // A folder takes the setgid bit along, so the class group carries on to what is made inside
    // it. A record keeps only read and write bits: 02775 & 0666 = 0664.
    QTest::newRow("class group's folder") << 02775 << true << 02775;
    QTest::newRow("class group's record") << 02775 << false << 0664;
    // Open to all but sticky, as /tmp: others may not write what the game makes there.
    QTest::newRow("folder in /tmp") << 01777 << true << 0775;
    // 01777 & 0666 = 0666, then the others' write bit 0002 goes because the parent is sticky,
    // which leaves 0664.
    QTest::newRow("record in /tmp") << 01777 << false << 0664;
    // Open to all without the sticky bit: the administrator's choice, followed.
    QTest::newRow("folder in a folder open to all") << 0777 << true << 0777;
    QTest::newRow("record in a folder open to all") << 0777 << false << 0666;
    QTest::newRow("private folder") << 0700 << true << 0700;
    // 0755 & 0666 = 0644: the group and the others may read but not write, as in the parent.
    QTest::newRow("record readable by all") << 0755 << false << 0644;
}

void TestSousDossier::modeHerite()
{
    QFETCH(int, parent);
    QFETCH(bool, dossier);
    QFETCH(int, attendu);
    // The leading :: is needed: inside this class the bare name would find the test slot, not the
    // function under test.
    QCOMPARE(int(::modeHerite(mode_t(parent), dossier)), attendu);
}

void TestSousDossier::lecture_data()
{
    QTest::addColumn<bool>("pasAPas");
    QTest::addColumn<QByteArray>("relatif");
    QTest::addColumn<int>("attendu");
    QTest::addColumn<QByteArray>("octets"); // what is read, or left as it was on failure
    QTest::addColumn<int>("genre");         // of what was opened, 0 when nothing was

    // "avant" is what the buffer holds before the call, so a refusal must leave it alone, while an
    // empty file must replace it with nothing. The kind is reported even when the read is refused
    // after opening: a folder gives EISDIR and still S_IFDIR.
    const struct {
        const char* nom;
        const char* relatif;
        int attendu;
        const char* octets;
        int genre;
    } cas[] = {
        {"a file", "d/f", 0, "12345678", S_IFREG},
        {"an empty file", "d/vide", 0, "", S_IFREG},
        {"one byte too many", "d/long", kTropGrand, "avant", S_IFREG},
        {"a link to a file", "d/lien", ELOOP, "avant", 0},
        {"a link on the way", "lien-d/f", ELOOP, "avant", 0},
        {"a pipe nobody writes", "d/tube", kPasOrdinaire, "avant", S_IFIFO},
        {"a folder", "d", EISDIR, "avant", S_IFDIR},
        {"nothing there", "d/absent", ENOENT, "avant", 0},
        {"up and out", "d/../../dehors", EINVAL, "avant", 0},
    };
    for (const bool pasAPas : {false, true}) {
        for (const auto& c : cas)
            QTest::addRow("%s%s", c.nom, pasAPas ? ", step by step" : "")
                << pasAPas << QByteArray(c.relatif) << c.attendu << QByteArray(c.octets) << c.genre;
    }
}

void TestSousDossier::lecture()
{
    QFETCH(bool, pasAPas);
    QFETCH(QByteArray, relatif);
    QFETCH(int, attendu);
    QFETCH(QByteArray, octets);
    QFETCH(int, genre);

    QTemporaryDir temporaire;
    const QString racine = temporaire.filePath(QStringLiteral("racine"));
    QVERIFY(QDir().mkpath(racine + QStringLiteral("/d")));
    // The bound is 8 bytes.
    QVERIFY(ecrireOctets(racine + QStringLiteral("/d/f"), "12345678"));
    QVERIFY(ecrireOctets(racine + QStringLiteral("/d/vide"), ""));
    // Nine bytes, one more than the bound of 8 passed below, so kTropGrand is due. The record d/f
    // has exactly 8 and must still be read whole.
    QVERIFY(ecrireOctets(racine + QStringLiteral("/d/long"), "123456789"));
    QVERIFY(ecrireOctets(temporaire.filePath(QStringLiteral("dehors")), "secret"));
    QVERIFY(QFile::link(racine + QStringLiteral("/d/f"), racine + QStringLiteral("/d/lien")));
    QVERIFY(QFile::link(racine + QStringLiteral("/d"), racine + QStringLiteral("/lien-d")));
    QCOMPARE(::mkfifo(QFile::encodeName(racine + QStringLiteral("/d/tube")).constData(), 0666), 0);

    resoudrePasAPas(pasAPas);
    // A failed QCOMPARE returns from the function at once; the guard puts the switch back on that
    // path too.
    const auto retour = qScopeGuard([] { resoudrePasAPas(false); });
    Descripteur dossier;
    QCOMPARE(ouvrirRacine(QFile::encodeName(racine), dossier), 0);
    QByteArray lu = "avant";
    // Zeroed first, so that the kind stays 0 when lireDessous opened nothing and had nothing to
    // describe.
    struct stat etat {};
    QCOMPARE(lireDessous(dossier.fd(), relatif, 8, lu, &etat), attendu);
    QCOMPARE(lu, octets);
    QCOMPARE(int(etat.st_mode & S_IFMT), genre);
}

void TestSousDossier::lectureSansTaille_data()
{
    QTest::addColumn<qsizetype>("tailleMax");
    QTest::addColumn<int>("attendu");
    // 1 << 20 is 1048576 bytes, far more than a status file holds; the 16 bytes of the next row
    // are fewer than it holds.
    QTest::newRow("within the bound") << qsizetype(1 << 20) << 0;
    QTest::newRow("past the bound") << qsizetype(16) << kTropGrand;
}

// A file of /proc says it is empty: it is read to its end all the same, and no further than
// the bound.
void TestSousDossier::lectureSansTaille()
{
    QFETCH(qsizetype, tailleMax);
    QFETCH(int, attendu);

    const Descripteur fichier(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    QVERIFY(fichier.valide());
    QByteArray lu;
    QCOMPARE(lireOuvert(fichier.fd(), tailleMax, lu), attendu);
    // The first field and the final newline together show that the text was read from start to
    // end. Past the bound they must not both be there, so a whole text never comes with
    // kTropGrand.
    QCOMPARE(lu.startsWith("Name:") && lu.endsWith('\n'), attendu == 0);
}

void TestSousDossier::creationDonneLeDossier_data()
{
    QTest::addColumn<QString>("present"); // what stands at the name before: "", "dossier", ...
    QTest::addColumn<int>("attendu");
    QTest::newRow("nothing there") << QString() << 0;
    // A folder already at the name counts as success and is opened like a new one. A link is
    // refused even though it leads to a folder.
    QTest::newRow("a folder already") << QStringLiteral("dossier") << 0;
    QTest::newRow("a link to a folder") << QStringLiteral("lien") << ELOOP;
    QTest::newRow("a file") << QStringLiteral("fichier") << ENOTDIR;
}

void TestSousDossier::creationDonneLeDossier()
{
    QFETCH(QString, present);
    QFETCH(int, attendu);

    QTemporaryDir temporaire;
    const QString nom = temporaire.filePath(QStringLiteral("nouveau"));
    QVERIFY(QDir().mkpath(temporaire.filePath(QStringLiteral("ailleurs"))));
    // Maps the label of a row to the action that puts that thing at the name. A new row needs its
    // entry here: value() returns an empty function for an unknown label, and calling that throws.
    const QMap<QString, std::function<bool()>> planter{
        {QString(), [] { return true; }},
        {QStringLiteral("dossier"), [&] { return QDir().mkpath(nom); }},
        {QStringLiteral("lien"),
         [&] { return QFile::link(temporaire.filePath(QStringLiteral("ailleurs")), nom); }},
        {QStringLiteral("fichier"), [&] { return ecrireOctets(nom, "x"); }},
    };
    QVERIFY(planter.value(present)());

    Descripteur parent;
    QCOMPARE(ouvrirRacine(QFile::encodeName(temporaire.path()), parent), 0);
    Descripteur ouvert;
    QCOMPARE(creerDossierDans(parent.fd(), "nouveau", false, &ouvert), attendu);
    QCOMPARE(ouvert.valide(), attendu == 0);
    // The folder given is the one at the name.
    struct stat donne {};
    struct stat aLaPlace {};
    // lstat looks at the name itself and would not follow a link planted there.
    QCOMPARE(::lstat(QFile::encodeName(nom).constData(), &aLaPlace), 0);
    // The inode numbers are compared only where success is expected; for a refusal both sides are
    // false and the check passes.
    QCOMPARE(attendu == 0 && ::fstat(ouvert.fd(), &donne) == 0 && donne.st_ino == aLaPlace.st_ino,
             attendu == 0);
}

// The data folder is kept open between calls: the path is what counts, never the folder kept.
void TestSousDossier::racineSuitLeChemin_data()
{
    QTest::addColumn<std::function<bool(const QString&, const QString&)>>("changer");
    QTest::addColumn<int>("attendu");
    QTest::addColumn<QByteArray>("trouve"); // the file read there afterwards

    using Changer = std::function<bool(const QString&, const QString&)>;
    QTest::newRow("left as it was") << Changer([](const QString&, const QString&) { return true; })
                                    << 0 << QByteArray("ancien");
    QTest::newRow("removed and made again") << Changer([](const QString& racine, const QString&) {
        return QDir(racine).removeRecursively() && QDir().mkpath(racine) &&
               ecrireOctets(racine + QStringLiteral("/f"), "nouveau");
    }) << 0 << QByteArray("nouveau");
    // The old folder lives on under its new name with "ancien" in it, so a descriptor kept from
    // before would still read without error. Only the text tells the two folders apart.
    QTest::newRow("moved away, another in its place")
        << Changer([](const QString& racine, const QString& ailleurs) {
               return QDir().rename(racine, ailleurs) && QDir().mkpath(racine) &&
                      ecrireOctets(racine + QStringLiteral("/f"), "nouveau");
           })
        << 0 << QByteArray("nouveau");
    QTest::newRow("removed") << Changer([](const QString& racine, const QString&) {
        return QDir(racine).removeRecursively();
    }) << int(ENOENT) << QByteArray();
    QTest::newRow("a link to another in its place")
        << Changer([](const QString& racine, const QString& ailleurs) {
               return QDir().mkpath(ailleurs) && QDir(racine).removeRecursively() &&
                      QFile::link(ailleurs, racine);
           })
        << int(ELOOP) << QByteArray();
    // The very folder kept, reached through a link: refused as the walk would refuse it.
    QTest::newRow("moved away, a link to it in its place")
        << Changer([](const QString& racine, const QString& ailleurs) {
               // Through the link the path leads to the same inode as before the move, so a
               // comparison that follows links would see no change.
               return QDir().rename(racine, ailleurs) && QFile::link(ailleurs, racine);
           })
        << int(ELOOP) << QByteArray();
}

void TestSousDossier::racineSuitLeChemin()
{
    QFETCH(std::function<bool(const QString&, const QString&)>, changer);
    QFETCH(int, attendu);
    QFETCH(QByteArray, trouve);

    QTemporaryDir temporaire;
    // Another account may change the folder above: no link is followed at the last step.
    QCOMPARE(::chmod(QFile::encodeName(temporaire.path()).constData(), 0777), 0);
    const QString racine = temporaire.filePath(QStringLiteral("classe"));
    QVERIFY(QDir().mkpath(racine));
    QVERIFY(ecrireOctets(racine + QStringLiteral("/f"), "ancien"));
    {
        // This first opening gives ouvrirRacine a folder to keep before the path changes. The
        // descriptor is dropped at the end of the block, so only what the function itself holds on
        // to can matter later.
        Descripteur avant;
        QCOMPARE(ouvrirRacine(QFile::encodeName(racine), avant), 0);
    }
    QVERIFY(changer(racine, temporaire.filePath(QStringLiteral("ailleurs"))));

    Descripteur apres;
    QCOMPARE(ouvrirRacine(QFile::encodeName(racine), apres), attendu);
    QByteArray lu;
    // Nothing opened reads as nothing there.
    QCOMPARE(lireDessous(apres.fd(), "f", 64, lu), attendu == 0 ? 0 : EBADF);
    QCOMPARE(lu, trouve);
}

// A folder is listed on its own descriptor: a second listing starts again from the start, and
// what the first one's caller removed as it went does not cut the listing short.
void TestSousDossier::listeDeuxFois()
{
    QTemporaryDir temporaire;
    for (const char* nom : {"a", "b", "c"})
        QVERIFY(ecrireOctets(temporaire.filePath(QString::fromLatin1(nom)), "x"));
    Descripteur dossier;
    QCOMPARE(ouvrirRacine(QFile::encodeName(temporaire.path()), dossier), 0);
    const auto lister = [&](bool retirer) {
        QStringList noms;
        // The callback sees "." and ".." as well. They are left out of the removal, since unlinkat
        // with no flag removes files, not folders.
        const int code = parcourirDossier(dossier.fd(), [&](const dirent& entree) {
            noms.append(QString::fromLatin1(entree.d_name));
            if (retirer && entree.d_name[0] != '.')
                ::unlinkat(dossier.fd(), entree.d_name, 0);
        });
        // A folder is read in no promised order, so the names are sorted before they are compared.
        noms.sort();
        return std::make_pair(code, noms);
    };
    const QStringList tous = {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a"),
                              QStringLiteral("b"), QStringLiteral("c")};
    QCOMPARE(lister(false), std::make_pair(0, tous));
    // This pass removes a, b and c as it meets them and must still report the five names. The next
    // finds only the two dot entries, which proves both the removal and the fresh start.
    QCOMPARE(lister(true), std::make_pair(0, tous));
    QCOMPARE(lister(false),
             std::make_pair(0, QStringList{QStringLiteral("."), QStringLiteral("..")}));
}

// Nothing here uses a widget, so a plain core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestSousDossier)
#include "tst_sousdossier.moc"
