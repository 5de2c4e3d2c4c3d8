#include "enregistrement.h"
#include "octets.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"
#include "players/menage.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

class TestMenage : public QObject {
    Q_OBJECT
private slots:
    void vieuxRestesPartentRecentsRestent_data();
    void vieuxRestesPartentRecentsRestent();
    void lienJamaisSuivi_data();
    void lienJamaisSuivi();
    void seulLeSecoursRetenuEstNettoye();
};

namespace {

void vieillir(const QString& chemin, int secondes)
{
    struct stat etat {};
    QVERIFY(::stat(QFile::encodeName(chemin).constData(), &etat) == 0);
    utimbuf temps{etat.st_atime - secondes, etat.st_mtime - secondes};
    QVERIFY(::utime(QFile::encodeName(chemin).constData(), &temps) == 0);
}

} // namespace

void TestMenage::vieuxRestesPartentRecentsRestent_data()
{
    QTest::addColumn<QString>("ecriture");
    QTest::newRow("shared writing folder") << QString::fromLatin1(kDossierEcriture);
    // Where this account writes when the shared folder refuses it.
    QTest::newRow("this account's own writing folder")
        << QStringLiteral("%1-%2").arg(QLatin1String(kDossierEcriture)).arg(::geteuid());
}

void TestMenage::vieuxRestesPartentRecentsRestent()
{
    QFETCH(QString, ecriture);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    QVERIFY(QDir().mkpath(dossier + ecriture + QStringLiteral("/sous-dossier")));
    enregistrer(dossier, QStringLiteral("Ana"), 1, {QStringLiteral("Tes résultats :")},
                QStringLiteral("ligne"));
    const QByteArray fiche = lireOctets(dossier + QStringLiteral("Ana"));
    for (const char* nom : {"123-0-ab", "124-1-cd"})
        QVERIFY(ecrireOctets(dossier + ecriture + u'/' + QLatin1String(nom), "*_*\r\n"));
    vieillir(dossier + ecriture + QStringLiteral("/123-0-ab"), 2 * 3600);
    vieillir(dossier + QStringLiteral("Ana"), 2 * 3600);

    QCOMPARE(nettoyerProvisoires(dossier, std::time(nullptr)), 1);
    QCOMPARE(QDir(dossier + ecriture).entryList(QDir::Files),
             QStringList{QStringLiteral("124-1-cd")});
    QVERIFY(QFileInfo(dossier + ecriture + QStringLiteral("/sous-dossier")).isDir());
    // Records themselves are never touched, however old.
    QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), fiche);
    QCOMPARE(nettoyerProvisoires(racine.path() + QStringLiteral("/absent/"), std::time(nullptr)),
             0);
}

void TestMenage::lienJamaisSuivi_data()
{
    QTest::addColumn<QString>("ecriture");
    QTest::newRow("shared writing folder") << QString::fromLatin1(kDossierEcriture);
    QTest::newRow("this account's own writing folder")
        << QString::fromLatin1(nomEcriturePersonnel());
    QTest::newRow("this account's fallback folder")
        << QString::fromLatin1(nomEcriturePersonnel() + "-1f2e");
}

void TestMenage::lienJamaisSuivi()
{
    // Another account points a writing folder's name at somebody's old files.
    QFETCH(QString, ecriture);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    const QString ailleurs = racine.path() + QStringLiteral("/documents");
    QVERIFY(QDir().mkpath(dossier));
    QVERIFY(QDir().mkpath(ailleurs));
    QVERIFY(ecrireOctets(ailleurs + QStringLiteral("/vieux"), "à garder"));
    vieillir(ailleurs + QStringLiteral("/vieux"), 2 * 3600);
    QVERIFY(QFile::link(ailleurs, dossier + ecriture));

    QCOMPARE(nettoyerProvisoires(dossier, std::time(nullptr)), 0);
    QCOMPARE(lireOctets(ailleurs + QStringLiteral("/vieux")), QByteArray("à garder"));
}

// Another account took this account's writing folder and planted look-alikes of its fallback:
// only the fallback this account made and remembers is cleaned, found without listing.
void TestMenage::seulLeSecoursRetenuEstNettoye()
{
    if (::geteuid() != 0)
        QSKIP("il faut être root pour donner un dossier à un autre compte");
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    const QString personnel = dossier + QString::fromLatin1(nomEcriturePersonnel());
    const QString plante = personnel + QStringLiteral("-1f2e");
    QVERIFY(QDir().mkpath(plante) && QDir().mkpath(personnel));
    QVERIFY(ecrireOctets(dossier + QLatin1String(kDossierEcriture), "pas un dossier"));
    for (const QString& d : {personnel, plante})
        QCOMPARE(::chown(QFile::encodeName(d).constData(), 61002, 61002), 0);
    for (const QString& d : {personnel, plante}) {
        QVERIFY(ecrireOctets(d + QStringLiteral("/123-0-ab"), "*_*\r\n"));
        vieillir(d + QStringLiteral("/123-0-ab"), 2 * 3600);
    }

    enregistrer(dossier, QStringLiteral("Ana"), 1, {QStringLiteral("Tes résultats :")},
                QStringLiteral("ligne"));
    Descripteur ouvert;
    QCOMPARE(ouvrirRacine(QFile::encodeName(dossier), ouvert), 0);
    const QString secours = dossier + QString::fromLatin1(ecritureDeSecoursRetenue(ouvert.fd()));
    QVERIFY2(secours.startsWith(personnel + u'-') && secours != plante, qPrintable(secours));
    QCOMPARE(QFileInfo(secours).ownerId(), ::geteuid());
    QVERIFY(ecrireOctets(secours + QStringLiteral("/124-1-cd"), "*_*\r\n"));
    vieillir(secours + QStringLiteral("/124-1-cd"), 2 * 3600);

    QCOMPARE(nettoyerProvisoires(dossier, std::time(nullptr)), 1);
    QVERIFY(!QFileInfo::exists(secours + QStringLiteral("/124-1-cd")));
    for (const QString& d : {personnel, plante})
        QCOMPARE(lireOctets(d + QStringLiteral("/123-0-ab")), QByteArray("*_*\r\n"));
}

QTEST_GUILESS_MAIN(TestMenage)
#include "tst_menage.moc"
