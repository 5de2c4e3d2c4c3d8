/*
 * Checks how creerDossier() makes a folder and how listerDossier() sorts its entries into folders
 * and pupils, on real files. Qt Test calls init() and cleanup() around every test and every data
 * row, so each starts in an empty temporary folder that is also the current directory, where
 * relative paths such as kDossierEleves land. Most expected lists go through trie(), since the
 * order of a directory depends on the file system; ordreDuListage() alone compares the raw order.
 */
#include "enregistrement.h"
#include "octets.h"
#include "players/fiche.h"
#include "players/liste.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

namespace {

// The folder's entries in the order Qt's own unsorted walk meets them.
Liste ordreDeQt(const QString& dossier)
{
    Liste liste;
    // AllEntries keeps "." and "..", Hidden adds the names that start with a dot, and System adds
    // broken links and pipes.
    QDirIterator it(dossier, QDir::AllEntries | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        // isDir() follows links, so a link to a folder would count as a folder here but as a pupil
        // in listerDossier(). Use this helper only on folders without links.
        it.next();
        (it.fileInfo().isDir() ? liste.dossiers : liste.joueurs).append(it.fileName());
    }
    return liste;
}

QStringList trie(QStringList liste)
{
    liste.sort();
    return liste;
}

} // namespace

class TestListe : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void creationDuDossier_data();
    void creationDuDossier();
    void dossierDeDonneesParDefaut();
    void tri();
    void ordreDuListage();
    void unSeulJoueur();
    void dossierEcritureJamaisJoueur();
    void dossierIllisible_data();
    void dossierIllisible();

private:
    // One test object serves the whole run; the optional lets init() and cleanup() build and
    // destroy a folder for each test, so no file carries over.
    std::optional<QTemporaryDir> m_racine;
    QString m_ancienDossier;
};

void TestListe::init()
{
    m_ancienDossier = QDir::currentPath();
    m_racine.emplace();
    QVERIFY(m_racine->isValid());
    QVERIFY(QDir::setCurrent(m_racine->path()));
}

void TestListe::cleanup()
{
    // Leave the folder before reset() deletes it, or the process would stand in a removed
    // directory and the next init() would have no valid path to remember.
    QDir::setCurrent(m_ancienDossier);
    m_racine.reset();
}

void TestListe::creationDuDossier_data()
{
    // "avant" is what exists beforehand: a final slash asks for a folder, another name for a file,
    // and an empty text for nothing. A folder already there counts as success, while the file "a"
    // blocks "a/b/" and must give false.
    QTest::addColumn<QString>("avant");
    QTest::addColumn<QString>("dossier");
    QTest::addColumn<bool>("cree");

    QTest::newRow("parents manquants") << ""
                                       << "a/b/c/" << true;
    QTest::newRow("déjà là") << "a/b/c/"
                             << "a/b/c/" << true;
    QTest::newRow("sans séparateur final") << ""
                                           << "a/b" << true;
    QTest::newRow("un fichier au milieu") << "a"
                                          << "a/b/" << false;
}

void TestListe::creationDuDossier()
{
    QFETCH(QString, avant);
    QFETCH(QString, dossier);
    QFETCH(bool, cree);

    if (avant.endsWith(QLatin1Char('/')))
        QVERIFY(QDir().mkpath(avant));
    else if (!avant.isEmpty())
        QVERIFY(ecrireOctets(avant, "fichier"));

    QCOMPARE(creerDossier(m_racine->filePath(dossier)), cree);
    QCOMPARE(QFileInfo(m_racine->filePath(dossier)).isDir(), cree);
}

void TestListe::dossierDeDonneesParDefaut()
{
    QVERIFY(creerDossier(kDossierEleves));
    QVERIFY(QFileInfo(QStringLiteral("Eleve/KAVRO")).isDir());
    const Liste liste = listerDossier(kDossierEleves);
    // An empty folder still lists "." and "..", which is why the other expected lists carry them.
    QCOMPARE(trie(liste.dossiers), (QStringList{".", ".."}));
    QCOMPARE(liste.joueurs, QStringList());
}

void TestListe::tri()
{
    const QString d = m_racine->filePath(QStringLiteral("d"));
    QVERIFY(QDir().mkpath(d + QStringLiteral("/sous")));
    // A lone blank and "*" are valid file names: they must be neither trimmed nor taken as a
    // pattern.
    for (const QString& nom : {QStringLiteral("Ana"), QStringLiteral("Zoé"), QStringLiteral(" "),
                               QStringLiteral(".cachée"), QStringLiteral("*")})
        QVERIFY(ecrireOctets(d + QLatin1Char('/') + nom, "x"));
    QVERIFY(QFile::link(d + QStringLiteral("/Ana"), d + QStringLiteral("/lien")));
    QVERIFY(QFile::link(d + QStringLiteral("/nulle-part"), d + QStringLiteral("/lien cassé")));
    QVERIFY(QFile::link(d + QStringLiteral("/sous"), d + QStringLiteral("/lien vers dossier")));
    // Whatever is not a folder goes among the pupils, even a pipe. Opening one to read blocks
    // until a writer comes, so the listing must not open its entries.
    QCOMPARE(::mkfifo(QFile::encodeName(d + QStringLiteral("/tube")).constData(), 0666), 0);

    const Liste liste = listerDossier(d + QLatin1Char('/'));
    // A link is never followed, not even to learn that it leads to a folder.
    QCOMPARE(trie(liste.dossiers), (QStringList{".", "..", "sous"}));
    QCOMPARE(trie(liste.joueurs),
             trie({"Ana", QStringLiteral("Zoé"), " ", QStringLiteral(".cachée"), "*", "lien",
                   QStringLiteral("lien cassé"), QStringLiteral("lien vers dossier"), "tube"}));
}

void TestListe::ordreDuListage()
{
    const QString d = m_racine->filePath(QStringLiteral("d"));
    QVERIFY(QDir().mkpath(d));
    // Every fifth entry is a folder, 8 against 32 files, so both lists have an order to keep. A
    // sorted listing would put "joueur 11" before "joueur 2".
    for (int i = 0; i < 40; ++i) {
        const QString nom = d + QStringLiteral("/joueur %1").arg(i);
        QVERIFY(i % 5 == 0 ? QDir().mkpath(nom) : ecrireOctets(nom, "x"));
    }

    const Liste attendu = ordreDeQt(d);
    const Liste liste = listerDossier(d + QLatin1Char('/'));
    QCOMPARE(liste.joueurs, attendu.joueurs);
    QCOMPARE(liste.dossiers, attendu.dossiers);
}

void TestListe::unSeulJoueur()
{
    const QString d = m_racine->filePath(QStringLiteral("d"));
    QVERIFY(QDir().mkpath(d));
    QVERIFY(ecrireOctets(d + QStringLiteral("/Ana"), "x"));
    // The path has no final separator here, and the name must still come out bare.
    QCOMPARE(listerDossier(d).joueurs, QStringList{"Ana"});
}

void TestListe::dossierEcritureJamaisJoueur()
{
    QVERIFY(creerDossier(kDossierEleves));
    // Creating and saving a record leaves .ecriture and .sauvegardes beside it. Both must land
    // among the folders, or they would show up as pupils.
    creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1");
    enregistrer(kDossierEleves, "Ana", 2, {QStringLiteral("Tes résultats :")}, "x");

    const Liste liste = listerDossier(kDossierEleves);
    QCOMPARE(liste.joueurs, QStringList{"Ana"});
    QCOMPARE(trie(liste.dossiers), (QStringList{".", "..", ".ecriture", ".sauvegardes"}));
}

void TestListe::dossierIllisible_data()
{
    QTest::addColumn<QString>("dossier");
    // Both rows expect lists without even "." and "..", unlike an empty folder that can be read.
    QTest::newRow("absent") << "absent/";
    QTest::newRow("un fichier") << "fichier";
}

void TestListe::dossierIllisible()
{
    QFETCH(QString, dossier);
    QVERIFY(ecrireOctets(QStringLiteral("fichier"), "x"));

    const Liste liste = listerDossier(dossier);
    QCOMPARE(liste.dossiers, QStringList());
    QCOMPARE(liste.joueurs, QStringList());
}

QTEST_GUILESS_MAIN(TestListe)
#include "tst_liste.moc"
