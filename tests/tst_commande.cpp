/*
 * Checks which folder of pupil records a command line leads to and what a refused or purely
 * informational one prints. Some tests call lireLigneCommande in process, one starts the built
 * program, and the last goes through lancerBilan. Each _data function fills a table, and the test
 * of the same name runs once per row, fetching the columns by name. Tests that need a setting
 * write it under a temporary folder and point QSettings' system scope there before the setting is
 * read; that path belongs to the whole process and outlives the test.
 */
#include "app/lignecommande.h"
#include "bilan/commande.h"
#include "players/dossiereleves.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

class TestCommande : public QObject {
    Q_OBJECT
private slots:
    void dossierDesFiches_data();
    void dossierDesFiches();
    void ligneDeCommande_data();
    void ligneDeCommande();
    void reponsesSurLeTerminalSeulement_data();
    void reponsesSurLeTerminalSeulement();
    void bilanLitLeReglage();
};

namespace {

// The system-wide settings file, as an administrator would write it.
void ecrireReglage(const QString& racine, const QByteArray& contenu)
{
    // The temporary folder starts empty, and opening a file for writing does not create its parent
    // folders.
    QVERIFY(QDir().mkpath(racine + QStringLiteral("/complements")));
    // Same relative path as /etc/xdg/complements/complements.conf, which the help text names;
    // racine takes the place of /etc/xdg.
    QFile fichier(racine + QStringLiteral("/complements/complements.conf"));
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    // The destructor closes the file on return, so the bytes are on disk before the caller reads
    // the setting.
    fichier.write(contenu);
}

} // namespace

void TestCommande::dossierDesFiches_data()
{
    // A null array means no file at all, which is not the same case as a file whose value is
    // empty.
    QTest::addColumn<QByteArray>("reglage"); // the settings file, or nothing
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("attendu");

    const QStringList seul{QStringLiteral("complements")};
    QTest::newRow("nothing set: under the working folder")
        << QByteArray() << seul << "./Eleve/KAVRO/";
    // The value has no final slash and the expected folder has one: callers can append a pupil's
    // name directly.
    QTest::newRow("the administrator's setting")
        << QByteArray("[General]\ndossier=/srv/ecole/CE1/Eleve/KAVRO\n") << seul
        << "/srv/ecole/CE1/Eleve/KAVRO/";
    // The literal is cut after \xa9 because a hex escape takes in every hex digit that follows,
    // and the c of "cole" is one.
    QTest::newRow("accented folder, blanks around")
        << QByteArray("[General]\ndossier = /srv/\xc3\xa9"
                      "cole/CE1/ \n")
        << seul << QStringLiteral("/srv/école/CE1/");
    // QSettings reads an unquoted comma in an INI value as a list separator, so the folder must be
    // put back together as one string.
    QTest::newRow("a comma in the folder")
        << QByteArray("[General]\ndossier=/srv/CE1,CE2\n") << seul << "/srv/CE1,CE2/";
    QTest::newRow("empty setting")
        << QByteArray("[General]\ndossier=\n") << seul << "./Eleve/KAVRO/";
    QTest::newRow("another section is not read")
        << QByteArray("[Autre]\ndossier=/srv/x\n") << seul << "./Eleve/KAVRO/";
    QTest::newRow("the command line wins")
        << QByteArray("[General]\ndossier=/srv/ecole/CE1\n")
        << QStringList{QStringLiteral("complements"), QStringLiteral("--dossier"),
                       QStringLiteral("classe")}
        << "classe/";
    // The slash is already there and must not be doubled.
    QTest::newRow("the command line, written with =")
        << QByteArray()
        << QStringList{QStringLiteral("complements"), QStringLiteral("--dossier=/srv/CM1/")}
        << "/srv/CM1/";
}

void TestCommande::dossierDesFiches()
{
    QFETCH(QByteArray, reglage);
    QFETCH(QStringList, arguments);
    QFETCH(QString, attendu);

    QTemporaryDir systeme;
    QVERIFY(systeme.isValid());
    // setPath acts on QSettings objects created afterwards, so it has to precede
    // dossierDuReglage(). A new folder per row keeps one row's setting out of the next.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systeme.path());
    if (!reglage.isNull())
        ecrireReglage(systeme.path(), reglage);

    QString sortie, erreurs;
    QTextStream flux(&sortie), fluxErreurs(&erreurs);
    const LigneCommande commande =
        lireLigneCommande(arguments, dossierDuReglage(), flux, fluxErreurs);
    QVERIFY(commande.jouer);
    QCOMPARE(commande.dossierEleves, attendu);
    QCOMPARE(sortie, QString());
    QCOMPARE(erreurs, QString());
}

void TestCommande::ligneDeCommande_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("jouer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("erreur"); // the first line on the error stream

    // "fusion" and "offscreen" are values of Qt options and must not be taken for stray arguments,
    // as "Ana" is below.
    QTest::newRow("Qt's own options pass")
        << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"),
                       QStringLiteral("-platform"), QStringLiteral("offscreen"),
                       QStringLiteral("-reverse")}
        << true << 0 << QString();
    // The message gives the option's name without its value: --dosier=x is reported as dosier.
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--dosier=x")} << false << 2
                                    << "complements : option inconnue : dosier";
    QTest::newRow("folder missing") << QStringList{QStringLiteral("--dossier")} << false << 2
                                    << "complements : l'option --dossier attend le nom d'un "
                                       "dossier.";
    // The = supplies a value, though an empty one, so the message differs from that of a missing
    // value.
    QTest::newRow("empty folder") << QStringList{QStringLiteral("--dossier=")} << false << 2
                                  << "complements : le nom du dossier donné à --dossier est vide.";
    QTest::newRow("stray argument") << QStringList{QStringLiteral("Ana")} << false << 2
                                    << "complements : argument inattendu : Ana";
}

void TestCommande::ligneDeCommande()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, jouer);
    QFETCH(int, code);
    QFETCH(QString, erreur);

    QString sortie, erreurs;
    QTextStream flux(&sortie), fluxErreurs(&erreurs);
    // The program's name is added here, so the rows hold just what follows it. The empty second
    // argument stands for no setting.
    const LigneCommande commande = lireLigneCommande(
        QStringList{QStringLiteral("complements")} + arguments, QString(), flux, fluxErreurs);
    QCOMPARE(commande.jouer, jouer);
    QCOMPARE(commande.code, code);
    QCOMPARE(sortie, QString());
    if (erreur.isEmpty()) {
        QCOMPARE(erreurs, QString());
    } else {
        // value() yields an empty string when the line is absent, so a short answer fails the
        // comparison instead of going out of range.
        QCOMPARE(erreurs.split(u'\n').value(0), erreur);
        QCOMPARE(erreurs.split(u'\n').value(1), QStringLiteral("Pour l'aide : complements --help"));
    }
}

void TestCommande::reponsesSurLeTerminalSeulement_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("sortie");  // the start of what goes to the terminal
    QTest::addColumn<QString>("erreurs"); // the start of the error stream

    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0
                            << "Utilisation : complements [--dossier DOSSIER]\n"
                            << QString();
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0
                        << "Utilisation : complements [--dossier DOSSIER]\n"
                        << QString();
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                               << "complements 1.0.0\nCopyright © 2026 L'équipe de "
                                  "Compléments.\nLicence GPL version 3 ou ultérieure "
                                  "(GPL-3.0-or-later)"
                               << QString();
    QTest::newRow("bad option, with a folder")
        << QStringList{QStringLiteral("--dossier"), QStringLiteral("classe"),
                       QStringLiteral("--plein-ecran")}
        << 2 << QString() << "complements : option inconnue : plein-ecran\n";
}

// The built program, with no display at all: it would abort if it tried to open a window, and it
// must not create the folder of records either.
void TestCommande::reponsesSurLeTerminalSeulement()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, sortie);
    QFETCH(QString, erreurs);

    QTemporaryDir travail;
    QVERIFY(travail.isValid());
    QProcess programme;
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    // A platform or display inherited from the tester's session would let a window open unnoticed.
    for (const char* nom : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environnement.remove(QLatin1String(nom));
    programme.setProcessEnvironment(environnement);
    // The default folder and "classe" are relative paths, so a folder created by mistake would
    // land here, where the last check looks.
    programme.setWorkingDirectory(travail.path());
    programme.start(QStringLiteral(COMPLEMENTS_BINAIRE), arguments);
    QVERIFY(programme.waitForFinished(30000));
    // An abort is a CrashExit, for which the exit code means nothing; hence this check comes
    // first.
    QCOMPARE(programme.exitStatus(), QProcess::NormalExit);
    QCOMPARE(programme.exitCode(), code);
    const QString lu = QString::fromUtf8(programme.readAllStandardOutput());
    const QString luErreurs = QString::fromUtf8(programme.readAllStandardError());
    QVERIFY2(lu.startsWith(sortie), qPrintable(lu));
    // Any text starts with an empty string, so a row expecting no errors has to test for
    // emptiness.
    QVERIFY2(erreurs.isEmpty() ? luErreurs.isEmpty() : luErreurs.startsWith(erreurs),
             qPrintable(luErreurs));
    if (sortie.startsWith(QLatin1String("Utilisation"))) {
        QVERIFY(lu.contains(QStringLiteral("/etc/xdg/complements/complements.conf")));
        QVERIFY(lu.contains(QStringLiteral("--version")));
    }
    QCOMPARE(QDir(travail.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// With no folder on its command line, the class report reads the one the setting names.
void TestCommande::bilanLitLeReglage()
{
    QTemporaryDir systeme, classe, sorties;
    QVERIFY(systeme.isValid() && classe.isValid() && sorties.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systeme.path());
    ecrireReglage(systeme.path(), "[General]\ndossier=" + QFile::encodeName(classe.path()) + '\n');
    QFile ana(classe.filePath(QStringLiteral("Ana")));
    QVERIFY(ana.open(QIODevice::WriteOnly));
    // A level 2 record with one game, in UTF-8 with CRLF line ends.
    ana.write(
        "*_*\r\n2\r\nTes r\xc3\xa9sultats :\r\n05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : "
        "11 point(s).\r\n");
    // Closing writes out the buffer; the report would otherwise find an empty or partial record.
    ana.close();

    QString sortie, erreurs;
    QTextStream flux(&sortie), fluxErreurs(&erreurs);
    // Locale and date are passed in, so the result does not hang on the machine's language or
    // clock.
    const int code = lancerBilan(
        {QStringLiteral("complements-bilan"), QStringLiteral("-o"), sorties.path()},
        QLocale(QLocale::French, QLocale::France), QDate(2009, 3, 6), flux, fluxErreurs);
    QVERIFY2(code == 0, qPrintable(erreurs));
    QFile csv(sorties.filePath(QStringLiteral("bilan.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The name comes from the record's file alone, so finding it shows that the folder in the
    // setting was read.
    QVERIFY(csv.readAll().contains("Ana"));
}

QTEST_GUILESS_MAIN(TestCommande)
#include "tst_commande.moc"
