#include "octets.h"
#include "players/sousdossier.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

class TestSousDossier : public QObject {
    Q_OBJECT
private slots:
    void ouverture_data();
    void ouverture();
    void modeHerite_data();
    void modeHerite();
};

void TestSousDossier::ouverture_data()
{
    QTest::addColumn<bool>("pasAPas"); // as where the kernel has no openat2
    QTest::addColumn<QByteArray>("relatif");
    QTest::addColumn<int>("drapeaux");
    QTest::addColumn<int>("attendu");

    const struct {
        const char* nom;
        const char* relatif;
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
    QVERIFY(ecrireOctets(temporaire.filePath(QStringLiteral("dehors")), "secret"));
    QVERIFY(QFile::link(racine + QStringLiteral("/d/f"), racine + QStringLiteral("/d/lien")));
    QVERIFY(QFile::link(racine + QStringLiteral("/d"), racine + QStringLiteral("/lien-d")));
    QCOMPARE(::mkfifo(QFile::encodeName(racine + QStringLiteral("/d/tube")).constData(), 0666), 0);

    resoudrePasAPas(pasAPas);
    Descripteur dossier;
    QCOMPARE(ouvrirRacine(QFile::encodeName(racine), dossier), 0);
    Descripteur fd;
    QCOMPARE(ouvrirDessous(dossier.fd(), relatif, drapeaux, fd), attendu);
    QCOMPARE(fd.valide(), attendu == 0);
    resoudrePasAPas(false);
}

void TestSousDossier::modeHerite_data()
{
    QTest::addColumn<int>("parent");
    QTest::addColumn<bool>("dossier");
    QTest::addColumn<int>("attendu");
    QTest::newRow("class group's folder") << 02775 << true << 02775;
    QTest::newRow("class group's record") << 02775 << false << 0664;
    // Open to all but sticky, as /tmp: others may not write what the game makes there.
    QTest::newRow("folder in /tmp") << 01777 << true << 0775;
    QTest::newRow("record in /tmp") << 01777 << false << 0664;
    // Open to all without the sticky bit: the administrator's choice, followed.
    QTest::newRow("folder in a folder open to all") << 0777 << true << 0777;
    QTest::newRow("record in a folder open to all") << 0777 << false << 0666;
    QTest::newRow("private folder") << 0700 << true << 0700;
    QTest::newRow("record readable by all") << 0755 << false << 0644;
}

void TestSousDossier::modeHerite()
{
    QFETCH(int, parent);
    QFETCH(bool, dossier);
    QFETCH(int, attendu);
    QCOMPARE(int(::modeHerite(mode_t(parent), dossier)), attendu);
}

QTEST_GUILESS_MAIN(TestSousDossier)
#include "tst_sousdossier.moc"
