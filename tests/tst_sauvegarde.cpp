// The backups of every rewrite of a record: how many and how many bytes are kept, whatever
// the seats' clocks say, and a backup that fails never stops the game.

#include "fiches_de_test.h"
#include "journaux_de_test.h"
#include "octets.h"
#include "players/joueur.h"
#include "players/sauvegarde.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Puts something that is no file at `chemin`; `dehors` is a file outside the backups.
using Planter = bool (*)(const QString& chemin, const QString& dehors);

} // namespace

// Lets a Planter travel through a data table, so that addColumn and QFETCH can carry it. It has to
// stand outside the unnamed namespace, because the macro specializes a Qt template.
Q_DECLARE_METATYPE(Planter)

class TestSauvegarde : public QObject {
    Q_OBJECT
private slots:
    void sauvegardesGardentDixVersionsDistinctes();
    void sauvegardeRateeNArretePasLeJeu();
    void elagage_data();
    void elagage();
    void ceQuiNEstPasUneVersionResteEnPlace_data();
    void ceQuiNEstPasUneVersionResteEnPlace();
};

void TestSauvegarde::sauvegardesGardentDixVersionsDistinctes()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    // A local time, while the names expected below are in UTC: 10:00 here and 09-00 there agree
    // only where December's local time is one hour ahead of UTC.
    const QDateTime debut(QDate(2026, 12, 15), QTime(10, 0));
    for (int i = 0; i < 13; ++i)
        QVERIFY(sauvegarder(dossier, donneesDuPoste(), QStringLiteral("Ana"), QByteArray::number(i),
                            debut.addSecs(i)));
    // A rewrite that fails again and again backs the same version up once.
    QVERIFY(sauvegarder(dossier, donneesDuPoste(), QStringLiteral("Ana"), "12", debut.addSecs(20)));
    const QStringList noms = sauvegardes(dossier, QStringLiteral("Ana"));
    QCOMPARE(noms.size(), kVersionsGardees);
    // Numbered in the order written, stamped in UTC.
    QCOMPARE(noms.first(), QStringLiteral("000004_2026-12-15T09-00-03-000Z"));
    // Thirteen versions holding "0" to "12" were written, so with ten kept the three oldest are
    // gone: index 0 holds "3", index 9 holds "12".
    for (int i = 0; i < noms.size(); ++i)
        QCOMPARE(lireOctets(dossierSauvegardes(dossier, QStringLiteral("Ana")) + noms[i]),
                 QByteArray::number(i + 3));
    // Two in the same millisecond both stay.
    QVERIFY(sauvegarder(dossier, donneesDuPoste(), QStringLiteral("Ana"), "a", debut.addSecs(30)));
    QVERIFY(sauvegarder(dossier, donneesDuPoste(), QStringLiteral("Ana"), "b", debut.addSecs(30)));
    // The repeated "12" used up no number: the thirteen versions took 1 to 13, so these two get 14
    // and 15. With equal stamps, only the number tells them apart.
    QCOMPARE(sauvegardes(dossier, QStringLiteral("Ana")).mid(8),
             (QStringList{"000014_2026-12-15T09-00-30-000Z", "000015_2026-12-15T09-00-30-000Z"}));
}

void TestSauvegarde::sauvegardeRateeNArretePasLeJeu()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    QVERIFY(ecrireOctets(dossier + QStringLiteral("Ana"), kFiche));
    // A plain file sits where the backup folder has to be, so no version can be stored under it.
    // The record itself must still gain its new line.
    QVERIFY(ecrireOctets(dossier + QLatin1String(kDossierSauvegardes), "un fichier en travers"));
    JoueurCharge joueur(dossier, donneesDuPoste());
    QVERIFY(joueur.charger(QStringLiteral("Ana")));
    joueur.enregistrer(2, false, nullptr, QStringLiteral("fin"), QDateTime::currentDateTime());
    QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), kFiche + "fin\r\n");
}

void TestSauvegarde::elagage_data()
{
    QTest::addColumn<QList<QDateTime>>("avant"); // backups made earlier, small
    QTest::addColumn<QStringList>("plantees");   // backups of an older version, by name
    QTest::addColumn<qint64>("taillePlantee");
    QTest::addColumn<QDateTime>("quand");
    QTest::addColumn<qint64>("tailleNeuve");
    QTest::addColumn<int>("gardees");

    const QDateTime matin(QDate(2026, 12, 15), QTime(10, 0));
    // Names without a leading number, stamped years after the version about to be written. In
    // plain text order 2031-... would come after a name such as 000001_2026-..., yet the new
    // version must be listed last.
    QStringList futur;
    for (int i = 0; i < kVersionsGardees; ++i)
        futur << QStringLiteral("2031-01-01_10-00-%1-000").arg(i, 2, 10, QLatin1Char('0'));
    // One version a minute, from 10:00 to 10:09. The row that uses them writes the next one at
    // 09:00, so sorting by stamp would make the newest look like the oldest and prune it.
    QList<QDateTime> dix;
    for (int i = 0; i < kVersionsGardees; ++i)
        dix << matin.addSecs(60 * i);
    constexpr qint64 kMo = 1024 * 1024;

    QTest::newRow("a seat's clock ahead")
        << QList<QDateTime>{} << futur << qint64(100) << matin << qint64(10) << kVersionsGardees;
    QTest::newRow("the clock put back an hour")
        << dix << QStringList{} << qint64(0) << matin.addSecs(-3600) << qint64(10)
        << kVersionsGardees;
    // The new 10 bytes count first, then as many whole 3 Mo versions as still fit, the division
    // rounding down. With a bound of 10 Mo, say, that would be 1 + 3 = 4. The row holds only while
    // this result does not exceed kVersionsGardees, since the count limit would otherwise decide.
    QTest::newRow("large versions, up to the total kept")
        << QList<QDateTime>{} << futur << 3 * kMo << matin << qint64(10)
        << int(1 + (kOctetsGardes - 10) / (3 * kMo));
    QTest::newRow("the newest kept alone past the total")
        << QList<QDateTime>{} << futur << 3 * kMo << matin << kOctetsGardes + kMo << 1;
}

void TestSauvegarde::elagage()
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
        // Gives the file its length without writing any content; the pruning by total and the sum
        // below depend on size alone.
        QVERIFY(f.resize(taillePlantee));
    }
    for (int i = 0; i < avant.size(); ++i)
        QVERIFY(sauvegarder(dossier, donneesDuPoste(), QStringLiteral("Ana"), QByteArray::number(i),
                            avant[i]));

    const QByteArray neuve(tailleNeuve, 'n');
    QVERIFY(sauvegarder(dossier, donneesDuPoste(), QStringLiteral("Ana"), neuve, quand));
    const QStringList noms = sauvegardes(dossier, QStringLiteral("Ana"));
    QCOMPARE(noms.size(), gardees);
    QCOMPARE(lireOctets(ici + noms.last()), neuve);
    qint64 total = 0;
    for (const QString& nom : noms)
        total += QFileInfo(ici + nom).size();
    // The total may pass kOctetsGardes only when the newest version is larger than that by itself,
    // and then it must be the sole one left.
    QVERIFY(total <= std::max(kOctetsGardes, tailleNeuve));
}

void TestSauvegarde::ceQuiNEstPasUneVersionResteEnPlace_data()
{
    QTest::addColumn<Planter>("planter");
    // The explicit Planter turns the lambda into the function pointer type the column was declared
    // with. QFile::link takes the target first, hence d before c.
    QTest::newRow("a link to a file outside")
        << Planter([](const QString& c, const QString& d) { return QFile::link(d, c); });
    QTest::newRow("a folder") << Planter(
        [](const QString& c, const QString&) { return QDir().mkdir(c); });
    QTest::newRow("a named pipe") << Planter([](const QString& c, const QString&) {
        return ::mkfifo(QFile::encodeName(c).constData(), 0644) == 0;
    });
}

// What another account puts among a pupil's versions under the name of the oldest, and is no
// file, is neither counted as a version nor removed with the versions past the count, nor
// followed.
void TestSauvegarde::ceQuiNEstPasUneVersionResteEnPlace()
{
    QFETCH(Planter, planter);

    QTemporaryDir racine;
    const QString dossier = racine.path() + QLatin1Char('/');
    const QString ici = dossierSauvegardes(dossier, QStringLiteral("Ana"));
    const QString dehors = racine.filePath(QStringLiteral("dehors"));
    QVERIFY(ecrireOctets(dehors, "à garder"));
    QVERIFY(QDir().mkpath(ici));
    // Number 000000 sorts before the versions written below, so a pruning that went by name alone
    // would pick this entry first.
    const QString plante = ici + QStringLiteral("000000_2026-12-15T09-00-00-000Z");
    QVERIFY(planter(plante, dehors));
    const QDateTime debut(QDate(2026, 12, 15), QTime(10, 0));
    // Runs once more than the count kept, eleven versions for ten places, so that pruning really
    // has something to remove.
    for (int i = 0; i <= kVersionsGardees; ++i)
        QVERIFY(sauvegarder(dossier, donneesDuPoste(), QStringLiteral("Ana"), QByteArray::number(i),
                            debut.addSecs(i)));

    QCOMPARE(sauvegardes(dossier, QStringLiteral("Ana")).size(), kVersionsGardees);
    QVERIFY(!sauvegardes(dossier, QStringLiteral("Ana")).contains(QFileInfo(plante).fileName()));
    struct stat etat {};
    // lstat looks at the entry itself: it does not follow a link, nor open a pipe, which could
    // block.
    QCOMPARE(::lstat(QFile::encodeName(plante).constData(), &etat), 0);
    QCOMPARE(lireOctets(dehors), QByteArray("à garder"));
}

QTEST_GUILESS_MAIN(TestSauvegarde)
#include "tst_sauvegarde.moc"
