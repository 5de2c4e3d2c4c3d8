/*
 * Plants leftovers in a class folder, runs nettoyerProvisoires and looks at the disk to see what
 * went and what stayed. Each test builds its own temporary root with a KAVRO class folder inside.
 * Age comes from one of two sides: vieillir sets a file's dates back, or the cleaner is given a
 * time ahead of now. Files kept in a folder beside the class folder show whether a link was
 * followed. The two tests on the remembered fallback writing folder change the owner of folders,
 * so they skip themselves unless run as root.
 */
#include "enfant.h"
#include "enregistrement.h"
#include "game/erreurs.h"
#include "octets.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"
#include "players/menage.h"
#include "players/verrou.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

// Qt Test runs each private slot as a test, and one that has a _data partner runs once per row the
// partner adds.
class TestMenage : public QObject {
    Q_OBJECT
private slots:
    void vieuxRestesPartentRecentsRestent_data();
    void vieuxRestesPartentRecentsRestent();
    void lienJamaisSuivi_data();
    void lienJamaisSuivi();
    void seulLeSecoursRetenuEstNettoye();
    void secoursRetenuDansSesDonnees();
    void restesDesVerrous_data();
    void restesDesVerrous();
};

namespace {

// Shifts both dates back from what they are now, so two calls on one file add up. Both system
// calls follow links and so would age the target. QVERIFY returns only from this helper: a failure
// marks the test as failed, but the caller goes on.
void vieillir(const QString& chemin, int secondes)
{
    struct stat etat {};
    QVERIFY(::stat(QFile::encodeName(chemin).constData(), &etat) == 0);
    utimbuf temps{etat.st_atime - secondes, etat.st_mtime - secondes};
    QVERIFY(::utime(QFile::encodeName(chemin).constData(), &temps) == 0);
}

// Puts entries in the locks' folder `verrous` of a class folder; `ailleurs` is a folder outside
// it, holding files that are not the game's.
using Poser = bool (*)(const QString& verrous, const QString& ailleurs);

// The first argument is where the link points and may be missing; the second is the name that gets
// created and must be free.
bool lien(const QString& cible, const QString& chemin)
{
    return QFile::link(cible, chemin);
}

} // namespace

// A test column needs a type known to the meta-type system, and this macro has to stand outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Poser)

void TestMenage::vieuxRestesPartentRecentsRestent_data()
{
    QTest::addColumn<QString>("ecriture");
    QTest::newRow("shared writing folder") << QString::fromLatin1(kDossierEcriture);
    // Where this account writes when the shared folder refuses it.
    QTest::newRow("this account's own writing folder")
        << QStringLiteral("%1-%2").arg(QLatin1String(kDossierEcriture)).arg(::geteuid());
}

// One of two leftovers and the record itself are made two hours old, and the cleaner gets the real
// time. Only the old leftover may go, so the count is 1: the fresh file, the subfolder and the old
// record are neither removed nor counted.
void TestMenage::vieuxRestesPartentRecentsRestent()
{
    QFETCH(QString, ecriture);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    // Making the subfolder also makes the class folder and the writing folder above it, which the
    // files planted below need.
    QVERIFY(QDir().mkpath(dossier + ecriture + QStringLiteral("/sous-dossier")));
    enregistrer(dossier, QStringLiteral("Ana"), 1, {QStringLiteral("Tes résultats :")},
                QStringLiteral("ligne"));
    const QByteArray fiche = lireOctets(dossier + QStringLiteral("Ana"));
    // Both names get the same bytes; only the first is aged below, so age alone separates them.
    for (const char* nom : {"123-0-ab", "124-1-cd"})
        QVERIFY(ecrireOctets(dossier + ecriture + u'/' + QLatin1String(nom), "*_*\r\n"));
    vieillir(dossier + ecriture + QStringLiteral("/123-0-ab"), 2 * 3600);
    vieillir(dossier + QStringLiteral("Ana"), 2 * 3600);

    QCOMPARE(nettoyerProvisoires(dossier, donneesDuPoste(), std::time(nullptr)), 1);
    QCOMPARE(QDir(dossier + ecriture).entryList(QDir::Files),
             QStringList{QStringLiteral("124-1-cd")});
    // The listing above asks for files only and would not show that the subfolder had gone.
    QVERIFY(QFileInfo(dossier + ecriture + QStringLiteral("/sous-dossier")).isDir());
    // Records themselves are never touched, however old.
    QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), fiche);
    // A class folder that does not exist is no error: the count is simply 0.
    QCOMPARE(nettoyerProvisoires(racine.path() + QStringLiteral("/absent/"), donneesDuPoste(),
                                 std::time(nullptr)),
             0);
}

void TestMenage::lienJamaisSuivi_data()
{
    QTest::addColumn<QString>("ecriture");
    QTest::newRow("shared writing folder") << QString::fromLatin1(kDossierEcriture);
    QTest::newRow("this account's own writing folder")
        << QString::fromLatin1(nomEcriturePersonnel());
    // A fallback's name is the account's own folder name followed by a dash and a suffix.
    QTest::newRow("this account's fallback folder")
        << QString::fromLatin1(nomEcriturePersonnel() + "-1f2e");
}

void TestMenage::lienJamaisSuivi()
{
    // Another account points a writing folder's name at somebody's old files.
    QFETCH(QString, ecriture);
    // Only the class folder is made, not the writing folder, so its name is free for the link.
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    const QString ailleurs = racine.path() + QStringLiteral("/documents");
    QVERIFY(QDir().mkpath(dossier));
    QVERIFY(QDir().mkpath(ailleurs));
    QVERIFY(ecrireOctets(ailleurs + QStringLiteral("/vieux"), "à garder"));
    // Old enough to be removed in a real writing folder, so its survival can only come from the
    // link not being followed.
    vieillir(ailleurs + QStringLiteral("/vieux"), 2 * 3600);
    QVERIFY(QFile::link(ailleurs, dossier + ecriture));

    QCOMPARE(nettoyerProvisoires(dossier, donneesDuPoste(), std::time(nullptr)), 0);
    QCOMPARE(lireOctets(ailleurs + QStringLiteral("/vieux")), QByteArray("à garder"));
}

// Another account took this account's writing folder and planted look-alikes of its fallback:
// only the fallback this account made and remembers is cleaned, found without listing.
void TestMenage::seulLeSecoursRetenuEstNettoye()
{
    // Giving a folder to another account takes root.
    if (::geteuid() != 0)
        QSKIP("il faut être root pour donner un dossier à un autre compte");
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    const QString personnel = dossier + QString::fromLatin1(nomEcriturePersonnel());
    // Looks just like a fallback by its name, but it is about to belong to another account.
    const QString plante = personnel + QStringLiteral("-1f2e");
    QVERIFY(QDir().mkpath(plante) && QDir().mkpath(personnel));
    // A plain file holds the shared folder's name and the account's own folder is given away
    // below, so the recording has neither to write through and must make a fallback.
    QVERIFY(ecrireOctets(dossier + QLatin1String(kDossierEcriture), "pas un dossier"));
    // The number 61002 only has to differ from the running account, which is 0 here.
    for (const QString& d : {personnel, plante})
        QCOMPARE(::chown(QFile::encodeName(d).constData(), 61002, 61002), 0);
    // Root can still write into folders it gave away. The files belong to this account and are
    // old, so only the owner of the folder around them gives a reason to leave them alone.
    for (const QString& d : {personnel, plante}) {
        QVERIFY(ecrireOctets(d + QStringLiteral("/123-0-ab"), "*_*\r\n"));
        vieillir(d + QStringLiteral("/123-0-ab"), 2 * 3600);
    }

    // This must come before the question below: it is the recording that makes the fallback and
    // has it remembered.
    enregistrer(dossier, QStringLiteral("Ana"), 1, {QStringLiteral("Tes résultats :")},
                QStringLiteral("ligne"));
    Descripteur ouvert;
    QCOMPARE(ouvrirRacine(QFile::encodeName(dossier), ouvert), 0);
    const QString secours =
        dossier + QString::fromLatin1(ecritureDeSecoursRetenue(ouvert.fd(), donneesDuPoste()));
    // The name has the right beginning yet is not the planted one, so a new folder was made
    // instead of taking the look-alike.
    QVERIFY2(secours.startsWith(personnel + u'-') && secours != plante, qPrintable(secours));
    QCOMPARE(QFileInfo(secours).ownerId(), ::geteuid());
    QVERIFY(ecrireOctets(secours + QStringLiteral("/124-1-cd"), "*_*\r\n"));
    vieillir(secours + QStringLiteral("/124-1-cd"), 2 * 3600);

    // Three old leftovers now lie in three folders with names of the same family; the count of 1
    // says that only the one in the remembered fallback went.
    QCOMPARE(nettoyerProvisoires(dossier, donneesDuPoste(), std::time(nullptr)), 1);
    QVERIFY(!QFileInfo::exists(secours + QStringLiteral("/124-1-cd")));
    for (const QString& d : {personnel, plante})
        QCOMPARE(lireOctets(d + QStringLiteral("/123-0-ab")), QByteArray("*_*\r\n"));
}

// The fallback a seat made is remembered in the data folder of this account it was given:
// another process given the same one finds it again without listing the class folder; one given
// another data folder, or none, does not.
void TestMenage::secoursRetenuDansSesDonnees()
{
    if (::geteuid() != 0)
        QSKIP("il faut être root pour donner un dossier à un autre compte");
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    const QString donnees = racine.path() + QStringLiteral("/donnees");
    const QString personnel = dossier + QString::fromLatin1(nomEcriturePersonnel());
    QVERIFY(QDir().mkpath(personnel));
    QCOMPARE(::chown(QFile::encodeName(personnel).constData(), 61002, 61002), 0);
    QVERIFY(ecrireOctets(dossier + QLatin1String(kDossierEcriture), "pas un dossier"));

    // Registered in a child: this process keeps nothing of it in memory.
    const RetourEnfant inscrite = dansUnEnfant([&] {
        // An Erreur cannot cross from one process to the other, so its message is sent back as
        // bytes and the comparison below shows it.
        try {
            creerFiche(dossier, donnees, QStringLiteral("Ana"), QStringLiteral("1"));
        } catch (const Erreur& e) {
            return e.message().toUtf8();
        }
        return QByteArray("inscrite");
    });
    // A failure of the child itself comes in probleme; what the function returned comes in
    // donnees.
    QVERIFY2(inscrite.probleme.isEmpty(), qPrintable(inscrite.probleme));
    QCOMPARE(inscrite.donnees, QByteArray("inscrite"));
    const QString retenus = donnees + QStringLiteral("/ecriture-de-secours/");
    const QStringList fichiers = QDir(retenus).entryList(QDir::Files);
    QCOMPARE(fichiers.size(), 1);
    // The one file holds the bare name of the fallback, not a path: it has to be joined to the
    // class folder to reach it.
    const QByteArray secours = lireOctets(retenus + fichiers.value(0));
    QVERIFY2(secours.startsWith(nomEcriturePersonnel() + '-'), secours.constData());
    QCOMPARE(QFileInfo(dossier + QString::fromLatin1(secours)).ownerId(), ::geteuid());

    Descripteur ouvert;
    QCOMPARE(ouvrirRacine(QFile::encodeName(dossier), ouvert), 0);
    // The same class folder is asked about three times, so only the data folder given changes the
    // answer. The folder "autres" is never made, and an empty path stands for no data folder; both
    // give an empty name.
    QCOMPARE(ecritureDeSecoursRetenue(ouvert.fd(), donnees), secours);
    QCOMPARE(ecritureDeSecoursRetenue(ouvert.fd(), racine.path() + QStringLiteral("/autres")),
             QByteArray());
    QCOMPARE(ecritureDeSecoursRetenue(ouvert.fd(), QString()), QByteArray());
}

// Most rows plant files dated now and make them old by moving the cleaner's clock 7200 seconds
// ahead. Each planting function returns whether it managed everything, so a row that could not be
// set up fails instead of passing for nothing.
void TestMenage::restesDesVerrous_data()
{
    QTest::addColumn<Poser>("poser");
    QTest::addColumn<int>("avance");          // how far ahead of now this seat's clock is
    QTest::addColumn<QStringList>("restent"); // what the locks' folder holds afterwards
    // These names serve the expected lists only. The functions in the rows spell them out again
    // because a lambda that captures anything cannot become the plain function pointer Poser.
    const QString verrou = QStringLiteral("0123456789abcdef0123456789abcdef01234567.verrou");
    const QString reprise = QStringLiteral("reprise-0123456789abcdef0123456789abcdef01234567-1");
    QTest::newRow("a lock written halfway, two hours ago")
        << Poser([](const QString& v, const QString&) {
               return ecrireOctets(v + QStringLiteral("/provisoire-4f2a"), "Verrou");
           })
        << 7200 << QStringList();
    QTest::newRow("a claim, two hours ago") << Poser([](const QString& v, const QString&) {
        return ecrireOctets(
            v + QStringLiteral("/reprise-0123456789abcdef0123456789abcdef01234567-1"), {});
    }) << 7200 << QStringList();
    QTest::newRow("a claim of a minute ago") << Poser([](const QString& v, const QString&) {
        return ecrireOctets(
            v + QStringLiteral("/reprise-0123456789abcdef0123456789abcdef01234567-1"), {});
    }) << 60 << QStringList{reprise};
    // A date set back is no age: a seat still writing its lock may be that slow to take it.
    QTest::newRow("a lock being written, dated two hours back") << Poser([](const QString& v,
                                                                            const QString&) {
        const QByteArray f = QFile::encodeName(v + QStringLiteral("/provisoire-4f2a"));
        const utimbuf avant{std::time(nullptr) - 7200, std::time(nullptr) - 7200};
        // Written first and dated second, since writing would bring the modification time back to
        // now. The clock is not moved, so the file looks two hours old by its date alone.
        return ecrireOctets(QFile::decodeName(f), "Verrou") && ::utime(f.constData(), &avant) == 0;
    }) << 0 << QStringList{QStringLiteral("provisoire-4f2a")};
    QTest::newRow("a folder moved aside, with folders, files and links in it")
        << Poser([](const QString& v, const QString& a) {
               const QString e = v + QStringLiteral("/ecarte-9c1d");
               // The link to the outside folder sits inside a subfolder, so removing the tree must
               // take away the link itself at any depth and not walk through it. The test checks
               // the files outside afterwards.
               return QDir().mkpath(e + QStringLiteral("/a/b")) &&
                      ecrireOctets(e + QStringLiteral("/a/b/x"), "x") &&
                      ecrireOctets(e + QStringLiteral("/y"), "y") &&
                      lien(a, e + QStringLiteral("/a/vers-ailleurs")) &&
                      lien(a + QStringLiteral("/garde"), e + QStringLiteral("/garde"));
           })
        << 7200 << QStringList();
    QTest::newRow("links named as leftovers") << Poser([](const QString& v, const QString& a) {
        // One link leads to a file and the other to a folder: both go as names, and what they
        // point at stays.
        return lien(a + QStringLiteral("/garde"), v + QStringLiteral("/provisoire-1")) &&
               lien(a, v + QStringLiteral("/ecarte-1"));
    }) << 7200 << QStringList();
    QTest::newRow("a FIFO named as a claim") << Poser([](const QString& v, const QString&) {
        // Opening a FIFO for reading waits for a writer by default, so a cleaner that opened it
        // that way would hang here.
        return ::mkfifo(QFile::encodeName(v + QStringLiteral("/reprise-1")).constData(), 0666) == 0;
    }) << 7200 << QStringList();
    QTest::newRow("the locks' folder a link to somebody's old files")
        << Poser([](const QString& v, const QString& a) {
               // The real folder must go first to free its name. The listing afterwards passes
               // through the link and so shows the outside file provisoire-1, which has the name
               // of a leftover and must still be there.
               return QDir(v).removeRecursively() && lien(a + QStringLiteral("/sous"), v);
           })
        << 7200 << QStringList{QStringLiteral("provisoire-1")};
    // A folder that is not one this program moved aside, and the locks themselves, which their
    // own rules judge, stay.
    QTest::newRow("a lock and other names, two hours old")
        << Poser([](const QString& v, const QString&) {
               // The folder called provisoire-dossier has the beginning of a leftover's name, but
               // that beginning counts for files and links here, not for a folder.
               return ecrireOctets(
                          v + QStringLiteral("/0123456789abcdef0123456789abcdef01234567.verrou"),
                          "x") &&
                      ecrireOctets(v + QStringLiteral("/notes"), "x") &&
                      QDir().mkpath(v + QStringLiteral("/provisoire-dossier"));
           })
        << 7200
        << QStringList{verrou, QStringLiteral("notes"), QStringLiteral("provisoire-dossier")};
}

// What killed seats leave beside the locks goes once old by this seat's clock, never through
// a link, and nothing else does.
void TestMenage::restesDesVerrous()
{
    QFETCH(Poser, poser);
    QFETCH(int, avance);
    QFETCH(QStringList, restent);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    const QString verrous = dossier + QLatin1String(kDossierVerrous);
    const QString ailleurs = racine.path() + QStringLiteral("/documents");
    QVERIFY(QDir().mkpath(verrous) && QDir().mkpath(ailleurs + QStringLiteral("/sous")));
    QVERIFY(ecrireOctets(ailleurs + QStringLiteral("/garde"), "à garder"));
    QVERIFY(ecrireOctets(ailleurs + QStringLiteral("/sous/provisoire-1"), "à garder"));
    // Comes after the outside files are in place, because some rows link to them or swap the whole
    // folder for a link.
    QVERIFY(poser(verrous, ailleurs));

    // The count is not compared, as the rows differ in it; the listing below decides.
    nettoyerProvisoires(dossier, donneesDuPoste(), std::time(nullptr) + avance);
    // Sorted by name so that the order matches the expected lists. The System flag is needed to
    // list a FIFO or a link that leads nowhere, which would otherwise remain unseen.
    QDir listing(verrous);
    listing.setSorting(QDir::Name);
    QCOMPARE(
        listing.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
        restent);
    QCOMPARE(lireOctets(ailleurs + QStringLiteral("/garde")), QByteArray("à garder"));
    QCOMPARE(lireOctets(ailleurs + QStringLiteral("/sous/provisoire-1")), QByteArray("à garder"));
}

QTEST_GUILESS_MAIN(TestMenage)
#include "tst_menage.moc"
