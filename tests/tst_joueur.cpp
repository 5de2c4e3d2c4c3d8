// The loaded pupil: her record read in Windows-1252 and written back, the teacher's edit while
// she plays, and a French wording for every failure of a write.

#include "bilan/classe.h"
#include "fiches_de_test.h"
#include "journaux_de_test.h"
#include "octets.h"
#include "players/fiche.h"
#include "players/joueur.h"
#include "players/raisons.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

class TestJoueur : public QObject {
    Q_OBJECT
private slots:
    void windows1252_data();
    void windows1252();
    void classReportReadsWindows1252();
    void chaqueEchecDEcritureEnFrancais_data();
    void chaqueEchecDEcritureEnFrancais();
    void niveauChangeSansChangerDeTaille();
};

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
    JoueurCharge joueur(dossier, donneesDuPoste());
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

// The teacher sets the level from 2 to 5 in an editor that keeps the file's size and its CR LF
// while the pupil plays: the game sees the change and keeps her level.
void TestJoueur::niveauChangeSansChangerDeTaille()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    JoueurCharge joueur(dossier, donneesDuPoste());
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

QTEST_GUILESS_MAIN(TestJoueur)
#include "tst_joueur.moc"
