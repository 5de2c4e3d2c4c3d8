#include "octets.h"
#include "players/fiche.h"
#include "players/menage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

class TestMenage : public QObject {
    Q_OBJECT
private slots:
    void vieuxRestesPartentRecentsRestent();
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

void TestMenage::vieuxRestesPartentRecentsRestent()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    QVERIFY(QDir().mkpath(dossier + QStringLiteral(".ecriture/sous-dossier")));
    reecrireFiche(dossier, QStringLiteral("Ana"), 1, {QStringLiteral("Tes résultats :")},
                  QStringLiteral("ligne"));
    const QByteArray fiche = lireOctets(dossier + QStringLiteral("Ana"));
    for (const char* nom : {"123-0-ab", "124-1-cd"})
        QVERIFY(
            ecrireOctets(dossier + QStringLiteral(".ecriture/") + QLatin1String(nom), "*_*\r\n"));
    vieillir(dossier + QStringLiteral(".ecriture/123-0-ab"), 2 * 3600);
    vieillir(dossier + QStringLiteral("Ana"), 2 * 3600);

    QCOMPARE(nettoyerProvisoires(dossier), 1);
    QCOMPARE(QDir(dossier + QStringLiteral(".ecriture")).entryList(QDir::Files),
             QStringList{QStringLiteral("124-1-cd")});
    QVERIFY(QFileInfo(dossier + QStringLiteral(".ecriture/sous-dossier")).isDir());
    // Records themselves are never touched, however old.
    QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), fiche);
    QCOMPARE(nettoyerProvisoires(racine.path() + QStringLiteral("/absent/")), 0);
}

QTEST_GUILESS_MAIN(TestMenage)
#include "tst_menage.moc"
