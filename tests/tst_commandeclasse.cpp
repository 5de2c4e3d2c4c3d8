// The teacher's command line, complements-classe: each command with what it prints and its exit
// code, in-process on a class folder, then the built program for what only a process shows (a
// pupil held by a seat, --attendre, standard input).

#include "classe/commande.h"
#include "octets.h"
#include "players/actionsclasse.h"
#include "players/fiche.h"
#include "players/sauvegarde.h"
#include "players/verrou.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Serves both as a line of Ana's record and as expected output: its date and 7 points come back in
// the "etat" row, its whole text in the restore test.
const QByteArray kPartie = "05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 7 point(s).";
// A backup's name is a six-digit number, an underscore and a UTC time down to the millisecond,
// with dashes where a time would have colons.
const QString kVersion = QStringLiteral("000001_2026-12-15T09-35-00-123Z");

// The code starts at -1, which none of the tests expects, so a run that never set it cannot pass
// for a success.
struct Lancement {
    int code = -1;
    QString sortie;
    QString erreurs;
};

// A class folder with Ana (level 2, one game, one backup at level 1) and Bob.
struct Salle {
    // Must stay declared before dossier, whose initialiser calls temporaire.path(): members are
    // built in declaration order. Its destructor removes the whole class folder.
    QTemporaryDir temporaire;
    QString dossier = temporaire.path() + QStringLiteral("/KAVRO/");

    // The backup differs from Ana's current record in both level (1 against 2) and games (0
    // against 1), so a restore shows in each.
    Salle()
    {
        QDir().mkpath(dossier);
        ecrireOctets(dossier + "Ana", fiche(2, {kEntete, kPartie}));
        ecrireOctets(dossier + "Bob", fiche(1));
        QDir().mkpath(dossierSauvegardes(dossier, QStringLiteral("Ana")));
        ecrireOctets(dossierSauvegardes(dossier, QStringLiteral("Ana")) + kVersion, fiche(1));
    }

    // Const because the object itself does not change; the command may well change the files in
    // the folder.
    Lancement lancer(const QStringList& arguments, const QString& entree = {}) const
    {
        Lancement l;
        // QTextStream wants a pointer to a modifiable string, hence the copy.
        QString texteEntree = entree;
        QTextStream flotEntree(&texteEntree);
        QTextStream sortie(&l.sortie);
        QTextStream erreurs(&l.erreurs);
        // The class folder goes in front of the row's arguments, so a row can give a second
        // --dossier of its own.
        l.code = lancerClasse(QStringList{QStringLiteral("complements-classe"),
                                          QStringLiteral("--dossier"), dossier} +
                                  arguments,
                              flotEntree, sortie, erreurs);
        // The streams write into l's strings, so they are flushed before l is handed back.
        sortie.flush();
        erreurs.flush();
        return l;
    }
};

using Constat = std::function<bool(const Salle&)>;

// For rows where the exit code and the messages are enough and the folder is not looked at.
const Constat kRien = [](const Salle&) { return true; };

} // namespace

class TestCommandeClasse : public QObject {
    Q_OBJECT

private slots:
    void commande_data();
    void commande();
    void fenetreSansCommande_data();
    void fenetreSansCommande();
    void versionsUneParLigne();
    void restaurerDitCeQuiChange();
    void programmeRefuseUneEleveTenue();
    void programmeAttendQuElleSoitLibre();
    void programmeInscritDepuisLEntree();
};

void TestCommandeClasse::commande_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("entree");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("sortie");  // a part of standard output
    QTest::addColumn<QString>("erreurs"); // a part of standard error
    QTest::addColumn<Constat>("fait");

    // The words are UTF-8 literals, some of them accented, such as Zoé and bientôt.
    const auto l = [](std::initializer_list<const char*> mots) {
        QStringList liste;
        for (const char* mot : mots)
            liste.append(QString::fromUtf8(mot));
        return liste;
    };
    // "ana" finds the record Ana, and the answer uses the record's own spelling.
    QTest::newRow("niveau") << l({"niveau", "ana", "5"}) << QString() << 0
                            << QStringLiteral("Ana : niveau 5.") << QString()
                            << Constat([](const Salle& s) {
                                   return lireFiche(s.dossier, QStringLiteral("Ana")).niveau == 5;
                               });
    // 9 is a well-formed number that the level table refuses, so the code is 1 and the level stays
    // 2. Code 2 is kept for a command line that is itself malformed, as with "trois" in the next
    // row.
    QTest::newRow("niveau hors de la table")
        << l({"niveau", "Ana", "9"}) << QString() << 1 << QString()
        << QStringLiteral("Le niveau va de 1 à 8 (reçu : 9).") << Constat([](const Salle& s) {
               return lireFiche(s.dossier, QStringLiteral("Ana")).niveau == 2;
           });
    QTest::newRow("niveau pas un nombre")
        << l({"niveau", "Ana", "trois"}) << QString() << 2 << QString()
        << QStringLiteral("le niveau est un nombre") << kRien;
    QTest::newRow("niveau d'une inconnue")
        << l({"niveau", "Zoé", "3"}) << QString() << 1 << QString()
        << QStringLiteral("Aucune fiche au nom de Zoé") << kRien;
    // The note becomes the last line of the history, with "Note : " put before it.
    QTest::newRow("note")
        << l({"note", "Ana", "revoir la dizaine"}) << QString() << 0
        << QStringLiteral("Note ajoutée à la fiche de Ana.") << QString()
        << Constat([](const Salle& s) {
               return lireFiche(s.dossier, QStringLiteral("Ana")).historique().last() ==
                      QStringLiteral("Note : revoir la dizaine");
           });
    QTest::newRow("note sur deux lignes")
        << l({"note", "Ana", "a\nb"}) << QString() << 1 << QString()
        << QStringLiteral("Une note tient sur une ligne") << kRien;
    // Releasing a pupil nobody holds counts as a success: the state asked for is already there.
    QTest::newRow("liberer personne")
        << l({"liberer", "Ana"}) << QString() << 0
        << QStringLiteral("Ana n'est retenue par aucun poste.") << QString() << kRien;
    // Freezing clears the write permission for owner, group and others alike, so the check masks
    // the three bits together.
    QTest::newRow("geler") << l({"geler", "Ana"}) << QString() << 0
                           << QStringLiteral("La fiche de Ana est gelée") << QString()
                           << Constat([](const Salle& s) {
                                  return (QFile::permissions(s.dossier + "Ana") &
                                          (QFile::WriteOwner | QFile::WriteGroup |
                                           QFile::WriteOther)) == 0;
                              });
    // Four lines with CRLF ends: Léa and Tom are registered, the blank line is skipped without
    // being counted, and bob clashes with Bob despite the case. That makes 2 and 1, and a single
    // refusal is enough for code 1 although the other two records exist.
    QTest::newRow("inscrire") << l({"inscrire"}) << QStringLiteral("Léa\r\nTom\r\n\r\nbob\r\n") << 1
                              << QStringLiteral("2 inscrits, 1 refusé.")
                              << QStringLiteral("Refusé : bob : Impossible d'inscrire « bob » : "
                                                "ce nom existe déjà (« Bob »).")
                              << Constat([](const Salle& s) {
                                     return QFileInfo::exists(s.dossier + QStringLiteral("Léa")) &&
                                            QFileInfo::exists(s.dossier + "Tom");
                                 });
    // The same summary in the singular, and code 0 since nothing was refused.
    QTest::newRow("inscrire tous acceptés")
        << l({"inscrire"}) << QStringLiteral("Léa\n") << 0
        << QStringLiteral("Inscrit : Léa\n1 inscrit, 0 refusé.") << QString() << kRien;
    // With an argument, the names come from that file instead of standard input.
    QTest::newRow("inscrire un fichier absent")
        << l({"inscrire", "/pas/de/liste.txt"}) << QString() << 1 << QString()
        << QStringLiteral("impossible de lire /pas/de/liste.txt") << kRien;
    // The record is moved, not copied: it must be gone from the class folder and present under the
    // same name in .archives.
    QTest::newRow("archiver") << l({"archiver", "Bob"}) << QString() << 0
                              << QStringLiteral("Bob est rangée dans .archives") << QString()
                              << Constat([](const Salle& s) {
                                     return !QFileInfo::exists(s.dossier + "Bob") &&
                                            QFileInfo::exists(s.dossier + ".archives/Bob");
                                 });
    // Bob has a record in the class, but that does not count: the search is made in the archives,
    // which are empty in a new Salle.
    QTest::newRow("desarchiver ce qui n'y est pas")
        << l({"desarchiver", "Bob"}) << QString() << 1 << QString()
        << QStringLiteral("Aucune fiche au nom de Bob dans les archives.") << kRien;
    // Fields are separated by tabs. The 2 after the name is Ana's level, the date and the 7 come
    // from kPartie, and "libre" says that no seat holds her.
    QTest::newRow("etat") << l({"etat"}) << QString() << 0
                          << QStringLiteral("Ana\t2\t1\t0\t05/03/2009\t7\tlibre\t\t\t0\t")
                          << QString() << kRien;
    // This --dossier comes after the one added by Salle::lancer, and the message shows that the
    // later one wins.
    QTest::newRow("etat d'un dossier absent")
        << l({"--dossier", "/nulle/part/KAVRO/", "etat"}) << QString() << 1 << QString()
        << QStringLiteral("complements-classe : Impossible de lire le dossier /nulle/part/KAVRO/")
        << kRien;
    QTest::newRow("etat avec un argument")
        << l({"etat", "Ana"}) << QString() << 2 << QString()
        << QStringLiteral("etat attend 0 argument (reçu : Ana)") << kRien;
    // For lancerClasse a missing command is an error, with the usage on standard error; --help
    // puts its text on standard output and returns 0.
    QTest::newRow("sans commande") << QStringList() << QString() << 2 << QString()
                                   << QStringLiteral("Utilisation : complements-classe") << kRien;
    QTest::newRow("commande inconnue") << l({"effacer", "Ana"}) << QString() << 2 << QString()
                                       << QStringLiteral("commande inconnue : effacer") << kRien;
    QTest::newRow("un argument de trop")
        << l({"geler", "Ana", "Bob"}) << QString() << 2 << QString()
        << QStringLiteral("geler attend 1 argument") << kRien;
    // The option exists, but for another command; it is refused, not ignored.
    QTest::newRow("--forcer hors de liberer")
        << l({"geler", "Ana", "--forcer"}) << QString() << 2 << QString()
        << QStringLiteral("--forcer ne va qu'avec liberer") << kRien;
    QTest::newRow("preparer sans groupe")
        << l({"preparer", "/srv/x"}) << QString() << 2 << QString()
        << QStringLiteral("preparer attend --groupe GROUPE") << kRien;
    QTest::newRow("--attendre pas un nombre")
        << l({"--attendre", "bientôt", "geler", "Ana"}) << QString() << 2 << QString()
        << QStringLiteral("--attendre attend un nombre de secondes") << kRien;
    QTest::newRow("option inconnue") << l({"--vite", "geler", "Ana"}) << QString() << 2 << QString()
                                     << QStringLiteral("option inconnue : vite") << kRien;
    QTest::newRow("aide") << l({"--help"}) << QString() << 0
                          << QStringLiteral("restaurer NOM VERSION") << QString() << kRien;
    QTest::newRow("aide : la fenêtre sans commande")
        << l({"--help"}) << QString() << 0
        << QStringLiteral("Sans commande, ouvre la fenêtre « La classe »") << QString() << kRien;
    // Just the start is compared, so a new version number does not break the row.
    QTest::newRow("version") << l({"--version"}) << QString() << 0
                             << QStringLiteral("complements-classe ") << QString() << kRien;
}

void TestCommandeClasse::commande()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, entree);
    QFETCH(int, code);
    QFETCH(QString, sortie);
    QFETCH(QString, erreurs);
    QFETCH(Constat, fait);
    // A new class folder per row: one row may freeze, archive or rewrite records without touching
    // the next, and a row can be run alone.
    const Salle salle;
    const Lancement l = salle.lancer(arguments, entree);
    QCOMPARE(l.code, code);
    // An empty expected part is found in any text, so for standard error it is the comparison of
    // isEmpty() with the code that demands silence.
    QVERIFY2(l.sortie.contains(sortie), qPrintable(l.sortie));
    QVERIFY2(l.erreurs.contains(erreurs), qPrintable(l.erreurs));
    // A refusal always says why; a success says nothing on standard error.
    QCOMPARE(l.erreurs.isEmpty(), code == 0);
    // Looks at the files after the command has returned, so that a right message with a wrong
    // effect still fails.
    QVERIFY(fait(salle));
}

void TestCommandeClasse::fenetreSansCommande_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("dossier"); // empty: a command, no window

    // dossierDeLaFenetre takes the full argument list, program name included, whereas
    // Salle::lancer adds that name itself.
    const QString p = QStringLiteral("complements-classe");
    QTest::newRow("rien") << QStringList{p} << QStringLiteral("./Eleve/KAVRO/");
    // As with the game's own option, the folder comes back with a final slash.
    QTest::newRow("--dossier") << QStringList{p, QStringLiteral("--dossier"),
                                              QStringLiteral("/srv/ce1")}
                               << QStringLiteral("/srv/ce1/");
    QTest::newRow("une commande") << QStringList{p, QStringLiteral("etat")} << QString();
    QTest::newRow("--help") << QStringList{p, QStringLiteral("--help")} << QString();
    QTest::newRow("--version") << QStringList{p, QStringLiteral("-v")} << QString();
    // A mistyped option must not open the window: with no folder returned, the line is left to the
    // command side, which refuses it with code 2.
    QTest::newRow("option inconnue") << QStringList{p, QStringLiteral("--vite")} << QString();
    QTest::newRow("--attendre sans commande")
        << QStringList{p, QStringLiteral("--attendre"), QStringLiteral("5")} << QString();
}

void TestCommandeClasse::fenetreSansCommande()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, dossier);
    // No window is a nullopt, turned into an empty string to match the rows; a real folder holds
    // at least its slash, so the two cannot be confused.
    QCOMPARE(dossierDeLaFenetre(arguments).value_or(QString()), dossier);
}

void TestCommandeClasse::versionsUneParLigne()
{
    const Salle salle;
    // Number 2, a day later and with two games, so the expected output also fixes the order:
    // oldest first.
    ecrireOctets(dossierSauvegardes(salle.dossier, QStringLiteral("Ana")) +
                     "000002_2026-12-16T13-05-00-000Z",
                 fiche(2, {kEntete, kPartie, kPartie}));
    const Lancement l = salle.lancer({QStringLiteral("versions"), QStringLiteral("Ana")});
    QCOMPARE(l.code, 0);
    // The names hold UTC and the listing shows local time: 09-35 becomes 10:35 and 13-05 becomes
    // 14:05, so this expects a zone one hour ahead of UTC in December. Zero takes the singular
    // "partie", two the plural.
    QCOMPARE(l.sortie, QStringLiteral("000001_2026-12-15T09-35-00-123Z\t15/12/2026 10:35:00\t"
                                      "niveau 1\t0 partie\n"
                                      "000002_2026-12-16T13-05-00-000Z\t16/12/2026 14:05:00\t"
                                      "niveau 2\t2 parties\n"));
}

void TestCommandeClasse::restaurerDitCeQuiChange()
{
    const Salle salle;
    // Kept as raw bytes, so that the way back can be compared exactly and not just by level and
    // history.
    const QByteArray avant = lireOctets(salle.dossier + "Ana");
    const Lancement l =
        salle.lancer({QStringLiteral("restaurer"), QStringLiteral("Ana"), kVersion});
    QCOMPARE(l.code, 0);
    // Restoring first saves the record it replaces, as a new backup at the end of the list. Its
    // name is known only once the command has run.
    const QString remplacee = sauvegardes(salle.dossier, QStringLiteral("Ana")).last();
    // The current record has one game and the backup none, so kPartie is the single line listed as
    // lost.
    QCOMPARE(l.sortie, QStringLiteral("Ana : version %1 remise.\n"
                                      "Niveau : 2 avant, 1 maintenant.\n"
                                      "Parties : 1 avant, 0 maintenant.\n"
                                      "Ne sont plus dans la fiche :\n"
                                      "  %2\n"
                                      "La fiche remplacée est gardée : complements-classe "
                                      "restaurer Ana %3 revient en arrière.\n")
                           .arg(kVersion, QString::fromUtf8(kPartie), remplacee));
    QCOMPARE(lireOctets(salle.dossier + "Ana"), fiche(1));
    // The command suggested by the output really undoes the restore: the record is byte for byte
    // what it was at the start.
    QCOMPARE(salle.lancer({QStringLiteral("restaurer"), QStringLiteral("Ana"), remplacee}).code, 0);
    QCOMPARE(lireOctets(salle.dossier + "Ana"), avant);
    // A version is looked up by its name among the pupil's backups; a path is answered as an
    // unknown version.
    const Lancement absente = salle.lancer(
        {QStringLiteral("restaurer"), QStringLiteral("Ana"), QStringLiteral("../Bob")});
    QCOMPARE(absente.code, 1);
    QVERIFY2(absente.erreurs.contains(QStringLiteral("n'a pas de version « ../Bob »")),
             qPrintable(absente.erreurs));
}

void TestCommandeClasse::programmeRefuseUneEleveTenue()
{
    const Salle salle;
    // This process plays the part of the seat, under an invented name that the messages can be
    // checked against.
    Verrou siege(PosteVerrou{QStringLiteral("poste07")});
    siege.prendre(salle.dossier, QStringLiteral("Ana"));
    // The quotes keep the middle h as a letter; bare, it would be read as the hour. Five past nine
    // gives "9 h 05".
    const QString heure = QDateTime::currentDateTime().toString(QStringLiteral("H 'h' mm"));
    // A change, a release without --forcer, and a wait of one second that runs out: the three end
    // with the same message and code 1.
    for (const QStringList& commande :
         {QStringList{QStringLiteral("niveau"), QStringLiteral("Ana"), QStringLiteral("4")},
          QStringList{QStringLiteral("liberer"), QStringLiteral("Ana")},
          QStringList{QStringLiteral("--attendre"), QStringLiteral("1"), QStringLiteral("geler"),
                      QStringLiteral("Ana")}}) {
        QProcess programme;
        programme.start(QStringLiteral(COMPLEMENTS_CLASSE),
                        QStringList{QStringLiteral("--dossier"), salle.dossier} + commande);
        QVERIFY(programme.waitForFinished(30000));
        const QString erreurs = QString::fromUtf8(programme.readAllStandardError());
        QCOMPARE(programme.exitCode(), 1);
        QVERIFY2(erreurs.startsWith(QStringLiteral("complements-classe : Ana joue sur poste07 "
                                                   "depuis %1.")
                                        .arg(heure)),
                 qPrintable(erreurs));
    }
    // The record is untouched and the seat still has its lock, so no refused command broke either
    // on its way.
    QCOMPARE(lireOctets(salle.dossier + "Ana"), fiche(2, {kEntete, kPartie}));
    QVERIFY(siege.tient(QStringLiteral("Ana")));
}

void TestCommandeClasse::programmeAttendQuElleSoitLibre()
{
    const Salle salle;
    Verrou siege(PosteVerrou{QStringLiteral("poste07")});
    siege.prendre(salle.dossier, QStringLiteral("Ana"));
    QProcess programme;
    programme.start(QStringLiteral(COMPLEMENTS_CLASSE),
                    {QStringLiteral("--dossier"), salle.dossier, QStringLiteral("--attendre"),
                     QStringLiteral("60"), QStringLiteral("niveau"), QStringLiteral("Ana"),
                     QStringLiteral("6")});
    // Makes sure the program is running; otherwise the failed wait that follows could just mean
    // that it never started.
    QVERIFY(programme.waitForStarted());
    // Still waiting while the seat holds her.
    QVERIFY(!programme.waitForFinished(1500));
    // While it waits, the program has written nothing.
    QCOMPARE(lireFiche(salle.dossier, QStringLiteral("Ana")).niveau, 2);
    siege.liberer();
    // 30 seconds is less than the 60 given to --attendre, so finishing in time means that the
    // release was noticed, not that the wait ran out.
    QVERIFY(programme.waitForFinished(30000));
    QCOMPARE(programme.exitCode(), 0);
    QCOMPARE(lireFiche(salle.dossier, QStringLiteral("Ana")).niveau, 6);
}

void TestCommandeClasse::programmeInscritDepuisLEntree()
{
    const Salle salle;
    QProcess programme;
    programme.start(QStringLiteral(COMPLEMENTS_CLASSE),
                    {QStringLiteral("--dossier"), salle.dossier, QStringLiteral("inscrire")});
    // One name is accepted and one refused, so both streams have something to show.
    programme.write("Zo\xc3\xa9\nCON\n");
    // Sends the end of input; without it the program would go on waiting for more names.
    programme.closeWriteChannel();
    QVERIFY(programme.waitForFinished(30000));
    QCOMPARE(programme.exitCode(), 1);
    // Compared in full: the count includes the refusal, but its explanation goes to standard
    // error.
    QCOMPARE(QString::fromUtf8(programme.readAllStandardOutput()),
             QStringLiteral("Inscrit : Zoé\n1 inscrit, 1 refusé.\n"));
    QVERIFY(QString::fromUtf8(programme.readAllStandardError())
                .startsWith(QStringLiteral("Refusé : CON : ")));
    // A newly registered pupil has the same bytes as the level 1 record that the helper builds.
    QCOMPARE(lireOctets(salle.dossier + QStringLiteral("Zoé")), fiche(1));
}

// No display is needed, since dossierDeLaFenetre returns a folder and opens nothing.
QTEST_GUILESS_MAIN(TestCommandeClasse)
#include "tst_commandeclasse.moc"
