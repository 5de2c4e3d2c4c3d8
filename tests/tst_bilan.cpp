/*
 * Checks the class report from end to end: the reading of a folder of pupils' records, the CSV and
 * HTML made from it, and the command that ties them together. Tests either call lireClasse(),
 * bilanCsv() and bilanHtml() directly or run the whole command in this process through lancer().
 * init() gives each run a new temporary folder, and tests that need a real class have
 * preparerClasse() copy the reference one into it. The working directory and the system settings
 * path belong to the process, so init() and cleanup() must frame each test. Several tests compare
 * snapshots of the data folder to prove that the report writes nothing there.
 */
#include "bilan/classe.h"
#include "bilan/commande.h"
#include "bilan/csv.h"
#include "bilan/html.h"
#include "octets.h"
#include "players/attente.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Passed to the report as its day in place of the clock's, so that the expected output doesn't
// change from one run to the next.
const QDate kJour(2025, 3, 1);
// Both fixtures hold the expected bilan.csv of the reference class, byte for byte, one for each
// separator. The paths are relative and go through QFINDTESTDATA() before they are read.
const QString kCsvVirgules = u"fixtures/classe/bilan.csv"_s;
const QString kCsvPointsVirgules = u"fixtures/classe/bilan-point-virgule.csv"_s;

// The labels hold no comma of their own, so replacing each comma changes separators and nothing
// else: ';' gives "Élève;Date;Niveau joué" and so on. The byte order mark stands in front because
// the report is compared byte for byte.
QByteArray enteteCsv(char separateur)
{
    return "\xEF\xBB\xBF" +
           u"Élève,Date,Niveau joué,Plus petit nombre,Plus grand nombre,Points,État\r\n"_s.toUtf8()
               .replace(',', separateur);
}

// Copies the content of `source` into `cible`, creating it if needed. The first failure ends the
// copy and leaves what was already copied. QFile::copy() refuses to overwrite, so the target must
// not already hold files of the same names.
bool copierDossier(const QString& source, const QString& cible)
{
    if (!QDir().mkpath(cible))
        return false;
    // Without Hidden, entries whose name starts with a dot would be missing from the copy with no
    // error to show it.
    QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The path relative to `source` is put back under `cible`, so a file in a subfolder keeps
        // its place in the tree.
        const QString chemin = cible + u'/' + QDir(source).relativeFilePath(it.filePath());
        const bool ok =
            it.fileInfo().isDir() ? QDir().mkpath(chemin) : QFile::copy(it.filePath(), chemin);
        if (!ok)
            return false;
    }
    return true;
}

// Every entry under `racine` with its bytes, so that any write in it shows.
QMap<QString, QByteArray> contenu(const QString& racine)
{
    // A map sorts by path, so two snapshots compare equal whatever order the file system lists its
    // entries in. Folders get a fixed marker as their value, which makes an empty folder added or
    // removed show as well. Times and permissions are not part of the snapshot.
    QMap<QString, QByteArray> entrees;
    QDirIterator it(racine, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entrees.insert(QDir(racine).relativeFilePath(it.filePath()),
                       it.fileInfo().isDir() ? QByteArrayLiteral("<dossier>")
                                             : lireOctets(it.filePath()));
    }
    return entrees;
}

// The cells of each row of the class table, as the page writes them.
QList<QStringList> lignesDuTableau(const QString& html)
{
    // Only the first table body is read, and the page must have one: sliced() doesn't accept the
    // -1 that indexOf() returns for a missing text.
    const qsizetype debut = html.indexOf(u"<tbody>"_s);
    const qsizetype fin = html.indexOf(u"</tbody>"_s);
    const QString corps = html.sliced(debut, fin - debut);
    // The dot doesn't match a line break here, so a row is found only if the page writes it on a
    // single line, with no attribute on its opening tag. The lazy quantifier stops at the first
    // closing tag instead of swallowing the rows that follow.
    static const QRegularExpression ligne(u"<tr>(.*?)</tr>"_s);
    static const QRegularExpression cellule(u"<t[hd][^>]*>(.*?)</t[hd]>"_s);
    static const QRegularExpression balise(u"<[^>]*>"_s);
    QList<QStringList> lignes;
    for (const auto& l : ligne.globalMatch(corps)) {
        QStringList cellules;
        const QString texte = l.captured(1);
        // Tags inside a cell, such as a link around the name, are dropped but entities stay as
        // written. Expected names must therefore be given in their escaped form.
        for (const auto& c : cellule.globalMatch(texte))
            cellules.append(c.captured(1).remove(balise));
        lignes.append(cellules);
    }
    return lignes;
}

// A class of one pupil with one game at level 2, numbers 40 to 99. The game has its date as text
// but no parsed date, which lets a test put any text there and see how it is written out.
Classe unePartie(const QString& nom, const QString& date, int points = 11)
{
    Eleve eleve{nom, nom.toUtf8(), false, true, 2, {}, {}};
    eleve.parties.append({LigneResultat{date, 2, 40, 99, points}, std::nullopt, 0});
    return Classe{{eleve}, {}};
}

// A pupil's `parties` games, six a day from 2 September 2024, points 0 to 9 in turn, levels
// 1 to 8 in eight equal stretches.
Classe joueuseAssidue(qsizetype parties)
{
    Eleve eleve{u"Zoé"_s, "Zo\xC3\xA9", false, true, 8, {}, {}};
    for (qsizetype i = 0; i < parties; ++i) {
        // Integer division puts games 0 to 5 on 2 September, 6 to 11 on the 3rd, and game 39 on
        // the 8th, since 39 / 6 is 6. The expected chart titles rest on this.
        const QDate jour = QDate(2024, 9, 2).addDays(i / 6);
        // Multiplying before dividing is what spreads the levels: of 2000 games, 0 to 249 give
        // level 1 and 1999 gives 1 + 15992 / 2000 = 8. The result can't pass 8, because i stays
        // below `parties`. With a single game only level 1 appears.
        const int niveau = static_cast<int>(1 + i * 8 / parties);
        eleve.parties.append({LigneResultat{jour.toString(u"dd/MM/yyyy"_s), niveau, 20, 59,
                                            static_cast<int>(i % 10)},
                              jour, i});
    }
    return Classe{{eleve}, {}};
}

// A file whose name is given as bytes, which QFile cannot do for bytes that are not UTF-8.
bool ecrireFichierBrut(const QByteArray& chemin, const QByteArray& octets)
{
    // O_EXCL makes the call fail if the file exists, so a test can't quietly reuse one. The name
    // goes to the system as it is, with no conversion from QString.
    const int fd = ::open(chemin.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure. The file is closed before that result is looked at, so
    // the descriptor is released either way, and an error reported only on closing counts too.
    const bool ecrit = ::write(fd, octets.constData(), static_cast<size_t>(octets.size())) ==
                       static_cast<ssize_t>(octets.size());
    return ::close(fd) == 0 && ecrit;
}

// A line of the waiting journal: the pupil's name, a tab, then the same result line as in a
// record, ended by CR LF. The tests derive damaged lines from these two, so changing their dates,
// numbers or length changes what several rows expect.
const QByteArray kLigneAttente1 = "Ana\xC3\xAFs\t03/03/2025 -> Niveau 3. Nombres 20 \xC3\xA0 109 : "
                                  "10 point(s).\r\n";
const QByteArray kLigneAttente2 = "Ana\xC3\xAFs\t04/03/2025 -> Niveau 4. Nombres 30 \xC3\xA0 139 : "
                                  "7 point(s).\r\n";

using Preparation = std::function<bool(const QString& donnees, const QString& ailleurs)>;

// What one run of the command left behind. The code starts at -1, which no test expects, so it
// can't pass for a real result.
struct Lancement {
    int code = -1;
    QString sortie;
    QString erreurs;
};

// Runs the command without starting a process. The program name is put first because lancerBilan()
// receives the list as a program receives its arguments. The default locale is French, hence the
// semicolons expected by tests that name no separator.
Lancement lancer(const QStringList& arguments, const QLocale& locale = QLocale(QLocale::French))
{
    Lancement l;
    QTextStream sortie(&l.sortie);
    QTextStream erreurs(&l.erreurs);
    l.code = lancerBilan(QStringList{u"complements-bilan"_s} + arguments, locale, kJour, sortie,
                         erreurs);
    // The streams write into the strings of `l`, so both are flushed before it is returned.
    sortie.flush();
    erreurs.flush();
    return l;
}

} // namespace

// Lets a function be a column of a test table, which addColumn() and QFETCH() allow only for types
// known to the meta-type system. The macro has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Preparation)

class TestBilan : public QObject {
    Q_OBJECT

private slots:
    // Qt Test knows these two by name and calls them around each test function, and around each
    // row when the function has a table.
    void init();
    void cleanup();

    // A slot ending in _data fills the table of the slot with the same name, which then runs once
    // for each row. The names must stay paired: a renamed test would run without its rows.
    void classeDeReference_data();
    void classeDeReference();
    void pageDeLaClasse();
    void dates_data();
    void dates();
    void champsCsv_data();
    void champsCsv();
    void noteEnLatin1_data();
    void noteEnLatin1();
    void nomsDansLaPage_data();
    void nomsDansLaPage();
    void graphiqueLisible_data();
    void graphiqueLisible();
    void nomsHorsUtf8_data();
    void nomsHorsUtf8();
    void journalEnAttente_data();
    void journalEnAttente();
    void journalSansDanger_data();
    void journalSansDanger();
    void attenteDansLeBilan();
    void commande_data();
    void commande();
    void dossierDeLAdministrateur_data();
    void dossierDeLAdministrateur();

private:
    // A copy of the reference class, with the folder that git cannot keep.
    QString preparerClasse();

    // Optional so that one test object can have a new folder for each run: emplace() creates it,
    // and reset() destroys it along with its content on disk.
    std::optional<QTemporaryDir> m_racine;
    // The working directory as the test found it. Tests that move elsewhere go back to it, and
    // cleanup() does so again for those that stop halfway.
    QString m_dossierAvant;
};

// Runs before each test and each row, so nothing a previous run wrote can be seen by the next. The
// folder for settings is only named here; the test that needs a settings file creates it under
// that path.
void TestBilan::init()
{
    m_racine.emplace();
    QVERIFY(m_racine->isValid());
    m_dossierAvant = QDir::currentPath();
    // The administrator's settings of this test only, never the machine's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                       m_racine->filePath(u"xdg"_s));
}

// A failing QVERIFY() returns from the test at once, perhaps while the process is still inside the
// temporary folder. The working directory is therefore put back first, and only then is the folder
// deleted.
void TestBilan::cleanup()
{
    QDir::setCurrent(m_dossierAvant);
    m_racine.reset();
}

// Returns the path of the copied data folder, or an empty string if the fixture isn't found or a
// write fails. Callers must check this, since an empty path would not stop the report from being
// run.
QString TestBilan::preparerClasse()
{
    // The same relative path, Eleve/KAVRO, is where the command looks by default. Run from the
    // temporary root with no argument, it therefore finds this copy.
    const QString donnees = m_racine->filePath(u"Eleve/KAVRO"_s);
    const QString source = QFINDTESTDATA("fixtures/classe/Eleve/KAVRO");
    if (source.isEmpty() || !copierDossier(source, donnees))
        return {};
    // A readable record one level down. It must stay out of the report, which covers only the
    // records directly in the data folder: the class counts 4 pupils and Paul is not among them.
    const QString sousDossier = donnees + u"/ancienne classe"_s;
    if (!QDir().mkpath(sousDossier) ||
        !ecrireOctets(sousDossier + u"/Paul"_s,
                      "*_*\r\n1\r\nTes résultats :\r\n"
                      "05/02/2025 -> Niveau 1. Nombres 20 à 59 : 9 point(s).\r\n"))
        return {};
    return donnees;
}

// The same rows whatever the machine's locale: French dates read everywhere, names in French
// order, games by date with the undated one last. Only the separator follows the locale (the
// one its spreadsheet splits on) unless the command names one.
void TestBilan::classeDeReference_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("options");
    // Path of the fixture that holds the expected file, not its content.
    QTest::addColumn<QString>("attendu");

    const QLocale fr(QLocale::French, QLocale::France);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // In French and German the comma is the decimal mark, so lists are split on semicolons;
    // American English and the C locale keep the comma.
    QTest::newRow("French") << fr << QStringList{} << kCsvPointsVirgules;
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QStringList{}
                            << kCsvPointsVirgules;
    QTest::newRow("American") << us << QStringList{} << kCsvVirgules;
    QTest::newRow("C") << QLocale::c() << QStringList{} << kCsvVirgules;
    // From here on the option contradicts the locale, so a row passes only if the option wins. The
    // rows also cover the long and short forms, the value joined by an equals sign, and the
    // separators given by name.
    QTest::newRow("French, commas asked")
        << fr << QStringList{u"--separateur"_s, u","_s} << kCsvVirgules;
    QTest::newRow("French, commas asked by name")
        << fr << QStringList{u"-s"_s, u"virgule"_s} << kCsvVirgules;
    QTest::newRow("American, semicolons asked")
        << us << QStringList{u"--separateur=;"_s} << kCsvPointsVirgules;
    QTest::newRow("C, semicolons asked by name")
        << QLocale::c() << QStringList{u"-s"_s, u"point-virgule"_s} << kCsvPointsVirgules;
}

// Runs the command on the reference class and compares the CSV with its fixture byte for byte, so
// that the byte order mark, line ends and order of rows count as well.
void TestBilan::classeDeReference()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, options);
    QFETCH(QString, attendu);
    const QString donnees = preparerClasse();
    QVERIFY(!donnees.isEmpty());
    const QString sortie = m_racine->filePath(u"bilan"_s);
    // Taken before the run and compared after it: reading a class must not add, remove or alter
    // anything in the data folder.
    const auto avant = contenu(donnees);

    const Lancement l = lancer(QStringList{donnees, u"--output"_s, sortie} + options, locale);
    QCOMPARE(l.erreurs, QString());
    QCOMPARE(l.code, kSortieReussie);
    QCOMPARE(lireOctets(sortie + u"/bilan.csv"_s), lireOctets(QFINDTESTDATA(attendu)));
    QCOMPARE(contenu(donnees), avant);
    // Noé's damaged record is listed but doesn't count among the 4 pupils, nor does it turn the
    // run into a failure. Only the beginning is compared, which leaves the rest of the output
    // free.
    QVERIFY2(l.sortie.startsWith(u"Bilan de la classe : 4 élèves, 10 parties enregistrées.\n"
                                 u"Date non reconnue, gardée telle quelle et placée après les "
                                 u"autres parties de l'élève : 1 partie.\n"
                                 u"1 fichier non lu :\n"
                                 u"  - Le niveau inscrit dans le fichier de Noé n'est pas un "
                                 u"nombre entier : « abc ».\n"_s),
             qPrintable(l.sortie));
}

// Builds the page straight from lireClasse() and bilanHtml(), without the command. The expected
// cells are the name, level, number of games, best score, last score and last date. There is no
// column for waiting games because nobody has one here.
void TestBilan::pageDeLaClasse()
{
    const QString donnees = preparerClasse();
    QVERIFY(!donnees.isEmpty());
    const QString html =
        QString::fromUtf8(bilanHtml(lireClasse(donnees, QLocale(QLocale::French)), donnees, kJour));

    // The last score is the game recorded last, even when its date reads as none.
    const QList<QStringList> attendu{
        {u"Anaïs"_s, u"3"_s, u"5"_s, u"12"_s, u"9"_s, u"02/02/2025"_s},
        {u"Émile"_s, u"2"_s, u"4"_s, u"10"_s, u"5"_s, u"15/01/2025"_s},
        {u"Léa &amp; Tom, &quot;les jumeaux&quot;"_s, u"1"_s, u"1"_s, u"3"_s, u"3"_s,
         u"05/02/2025"_s},
        {u"Zoé"_s, u"1"_s, u"0"_s, u"—"_s, u"—"_s, u"—"_s},
    };
    QCOMPARE(lignesDuTableau(html), attendu);
    // Three charts for four pupils: Zoé has a record but no game, so she gets the sentence counted
    // on the next line instead, and dashes in the table.
    QCOMPARE(html.count(u"<svg "_s), 3);
    QCOMPARE(html.count(u"Aucune partie enregistrée."_s), 1);
    QVERIFY(html.contains(u"<li><strong>Noé</strong> : Le niveau inscrit dans le fichier de Noé "
                          u"n&#39;est pas un nombre entier : « abc ».</li>"_s));
    // Paul exists only in the subfolder, so his name anywhere in the page would mean that the
    // reader went down into it.
    QVERIFY(!html.contains(u"Paul"_s));
    // Émile's chart: 4 games on 3 bands (levels 1, 2, then 1 for the undated game at the end).
    const qsizetype carte = html.indexOf(u"<h3>Émile</h3>"_s);
    // From Émile's heading to the end of the first chart after it, so the circles and bands of the
    // other pupils aren't counted.
    const QString graphique = html.sliced(carte, html.indexOf(u"</svg>"_s, carte) - carte);
    QCOMPARE(graphique.count(u"<circle "_s), 4);
    QCOMPARE(graphique.count(u"<rect class=\"n"_s), 3);
}

void TestBilan::dates_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QLocale>("locale");
    // An invalid QDate stands for a text that must not be read as a date.
    QTest::addColumn<QDate>("date");

    const QLocale fr(QLocale::French, QLocale::France);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale se(QLocale::Swedish, QLocale::Sweden);
    QTest::newRow("French under French") << u"05/03/2009"_s << fr << QDate(2009, 3, 5);
    // The day/month/year form comes before the locale's own: under an American locale this is
    // still 5 March, not May 3rd. Records written in that form thus mean the same day on any
    // machine.
    QTest::newRow("French under American") << u"05/03/2009"_s << us << QDate(2009, 3, 5);
    QTest::newRow("French under Swedish") << u"28/12/2024"_s << se << QDate(2024, 12, 28);
    QTest::newRow("American, two-digit year") << u"3/5/09"_s << us << QDate(2009, 3, 5);
    // Two-digit years fall between 2000 and 2099, so 99 is 2099 and 09, in the row above, is 2009.
    QTest::newRow("American, last year of the century")
        << u"12/31/99"_s << us << QDate(2099, 12, 31);
    QTest::newRow("German, two-digit year") << u"05.03.24"_s << de << QDate(2024, 3, 5);
    QTest::newRow("Swedish") << u"2009-03-05"_s << se << QDate(2009, 3, 5);
    QTest::newRow("C locale") << u"5 Mar 2009"_s << QLocale::c() << QDate(2009, 3, 5);
    // A short date is read only under the locale that writes it so. Guessing here could swap the
    // day and the month without anyone noticing.
    QTest::newRow("American under French") << u"3/5/09"_s << fr << QDate();
    QTest::newRow("German under American") << u"05.03.24"_s << us << QDate();
    QTest::newRow("no such day") << u"31/02/2009"_s << fr << QDate();
    QTest::newRow("no such month") << u"05/13/2009"_s << fr << QDate();
    // The text is not trimmed, nor are short years or digits of another script accepted in the
    // French form. Such a date is kept as written instead of being corrected.
    QTest::newRow("blank before") << u" 05/03/2009"_s << fr << QDate();
    QTest::newRow("two-digit year in French") << u"05/03/09"_s << fr << QDate();
    QTest::newRow("word") << u"hier"_s << us << QDate();
    QTest::newRow("empty") << QString() << fr << QDate();
    QTest::newRow("Arabic-Indic digits") << u"\u0660\u0665/03/2009"_s << fr << QDate();
}

// An unread date comes back as an empty optional. Turning it into an invalid QDate lets one
// comparison serve both kinds of row, as two invalid dates are equal.
void TestBilan::dates()
{
    QFETCH(QString, texte);
    QFETCH(QLocale, locale);
    QFETCH(QDate, date);
    LecteurDates lecteur(locale);
    // Read twice: the second answer comes from what the reader remembers.
    for (int fois = 0; fois < 2; ++fois)
        QCOMPARE(lecteur.lire(texte).value_or(QDate()), date);
}

void TestBilan::champsCsv_data()
{
    QTest::addColumn<char>("separateur");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("points");
    // The expected line stops after the points: champsCsv() adds the separator, the state and the
    // line end, which are the same for all rows.
    QTest::addColumn<QByteArray>("ligne");

    const QString jour = u"05/03/2009"_s;
    QTest::newRow("plain") << ',' << u"Zoé"_s << jour << 11
                           << u"Zoé,05/03/2009,2,40,99,11"_s.toUtf8();
    // A field is put in quotes when it holds the separator, a quote, a line break, or a blank at
    // either end. Quotes inside it are doubled, as the next row shows.
    QTest::newRow("comma") << ',' << u"Léa, Tom"_s << jour << 11
                           << u"\"Léa, Tom\",05/03/2009,2,40,99,11"_s.toUtf8();
    QTest::newRow("quotes") << ',' << u"Léo \"le grand\""_s << jour << 11
                            << u"\"Léo \"\"le grand\"\"\",05/03/2009,2,40,99,11"_s.toUtf8();
    QTest::newRow("line break") << ',' << u"Ana\nBel"_s << jour << 11
                                << QByteArray("\"Ana\nBel\",05/03/2009,2,40,99,11");
    QTest::newRow("semicolon and apostrophe")
        << ',' << u"l'élève; 2"_s << jour << 11 << u"l'élève; 2,05/03/2009,2,40,99,11"_s.toUtf8();
    QTest::newRow("blank around") << ',' << u" Zoé "_s << jour << 11
                                  << u"\" Zoé \",05/03/2009,2,40,99,11"_s.toUtf8();
    // Text starting with =, +, - or @ gets an apostrophe in front, because a spreadsheet would
    // otherwise take it for a formula. When quotes are needed as well, the apostrophe goes inside
    // them.
    QTest::newRow("formula as name")
        << ',' << u"=1+1"_s << jour << 11 << QByteArray("'=1+1,05/03/2009,2,40,99,11");
    QTest::newRow("formula with comma") << ',' << u"=SOMME(1,2)"_s << jour << 11
                                        << QByteArray("\"'=SOMME(1,2)\",05/03/2009,2,40,99,11");
    QTest::newRow("formula as date")
        << ',' << u"Zoé"_s << u"@lien"_s << 11 << u"Zoé,'@lien,2,40,99,11"_s.toUtf8();
    QTest::newRow("leading minus and plus")
        << ',' << u"-Zoé"_s << u"+1"_s << 11 << u"'-Zoé,'+1,2,40,99,11"_s.toUtf8();
    QTest::newRow("date with comma") << ',' << u"Zoé"_s << u"5 mars, 2009"_s << 11
                                     << u"Zoé,\"5 mars, 2009\",2,40,99,11"_s.toUtf8();
    // Numbers are written without grouping: a locale's thousands separator could be a comma and
    // split the field in two.
    QTest::newRow("large number, no thousands separator")
        << ',' << u"Zoé"_s << jour << 1234567 << u"Zoé,05/03/2009,2,40,99,1234567"_s.toUtf8();

    QTest::newRow("semicolons: plain")
        << ';' << u"Zoé"_s << jour << 11 << u"Zoé;05/03/2009;2;40;99;11"_s.toUtf8();
    // Quoting follows the separator in use: with semicolons a comma is ordinary text, and the next
    // row shows a semicolon being quoted.
    QTest::newRow("semicolons: comma needs no quotes")
        << ';' << u"Léa, Tom"_s << u"5 mars, 2009"_s << 11
        << u"Léa, Tom;5 mars, 2009;2;40;99;11"_s.toUtf8();
    QTest::newRow("semicolons: semicolon quoted")
        << ';' << u"l'élève; 2"_s << u"5;3"_s << 11
        << u"\"l'élève; 2\";\"5;3\";2;40;99;11"_s.toUtf8();
    QTest::newRow("semicolons: quotes")
        << ';' << u"Léo \"le grand\""_s << jour << 11
        << u"\"Léo \"\"le grand\"\"\";05/03/2009;2;40;99;11"_s.toUtf8();
    QTest::newRow("semicolons: formula") << ';' << u"=SOMME(1;2)"_s << u"-1"_s << 11
                                         << QByteArray("\"'=SOMME(1;2)\";'-1;2;40;99;11");
    // The smallest int, written as a subtraction because 2147483648 doesn't fit in an int, and the
    // column takes exactly that type. The minus sign of a number gets no apostrophe, unlike the
    // date "-1" in the row above.
    QTest::newRow("semicolons: negative and large numbers")
        << ';' << u"Zoé"_s << jour << -2147483647 - 1
        << u"Zoé;05/03/2009;2;40;99;-2147483648"_s.toUtf8();
}

void TestBilan::champsCsv()
{
    QFETCH(char, separateur);
    QFETCH(QString, nom);
    QFETCH(QString, date);
    QFETCH(int, points);
    QFETCH(QByteArray, ligne);
    // The whole output is compared, so a single game must give the header and one row, with
    // nothing after the last line end.
    QCOMPARE(bilanCsv(unePartie(nom, date, points), separateur),
             enteteCsv(separateur) + ligne + separateur + u"enregistrée\r\n"_s.toUtf8());
}

void TestBilan::noteEnLatin1_data()
{
    QTest::addColumn<QByteArray>("note");
    QTest::newRow("UTF-8") << QByteArray("vu par la ma\xc3\xaetresse");
    // The byte EE is î in Latin-1, but followed by a plain letter it isn't valid UTF-8. The row
    // above holds the same word in UTF-8 as a reference.
    QTest::newRow("Latin-1, from an older machine") << QByteArray("vu par la ma\xeetresse");
}

// A note in another encoding in one line of a record hides none of its games from the report.
void TestBilan::noteEnLatin1()
{
    QFETCH(QByteArray, note);
    const QString donnees = m_racine->filePath(u"Eleve/KAVRO"_s);
    QVERIFY(QDir().mkpath(donnees));
    // The note stands between the two games, so a reader that gave up at the bad line would find 1
    // game instead of 2, and one that refused the file would list it as unreadable.
    QVERIFY(ecrireOctets(donnees + u"/Zoé"_s,
                         "*_*\r\n2\r\nTes r\xc3\xa9sultats :\r\n"
                         "03/02/2025 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 10 point(s).\r\n" +
                             note +
                             "\r\n"
                             "04/02/2025 -> Niveau 2. Nombres 40 \xc3\xa0 99 : 6 point(s).\r\n"));

    const Classe classe = lireClasse(donnees, QLocale(QLocale::French));
    QCOMPARE(classe.illisibles.size(), 0);
    QCOMPARE(classe.eleves.size(), 1);
    QCOMPARE(classe.eleves.first().nom, u"Zoé"_s);
    QCOMPARE(classe.eleves.first().parties.size(), 2);
}

void TestBilan::nomsDansLaPage_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("echappe");

    QTest::newRow("markup") << u"<b>Zoé</b>"_s << u"&lt;b&gt;Zoé&lt;/b&gt;"_s;
    QTest::newRow("script") << u"<script>alert(1)</script>"_s
                            << u"&lt;script&gt;alert(1)&lt;/script&gt;"_s;
    QTest::newRow("ampersand and quotes")
        << u"Tom & \"Léa\" l'a"_s << u"Tom &amp; &quot;Léa&quot; l&#39;a"_s;
    // A name that already looks like an entity is still plain text: its ampersand is escaped
    // again, so the reader of the page sees exactly what the name holds.
    QTest::newRow("entity as text") << u"&amp;"_s << u"&amp;amp;"_s;
    // HTML doesn't allow this control character even when escaped, so it is replaced by U+FFFD.
    QTest::newRow("control character") << u"Zo\u0007é"_s << u"Zo\uFFFDé"_s;
}

void TestBilan::nomsDansLaPage()
{
    QFETCH(QString, nom);
    QFETCH(QString, echappe);
    // The date and the folder name carry angle brackets too, so this one page checks the escaping
    // of all three texts that come from outside.
    const QString html =
        QString::fromUtf8(bilanHtml(unePartie(nom, u"<hier>"_s), u"<dossier>"_s, kJour));

    // The angle brackets around the name tie the search to the full text of an element. Without
    // them, a raw name could be found inside its own escaped form.
    QVERIFY(!html.contains(u'>' + nom + u'<'));
    QCOMPARE(html.count(u'>' + echappe + u'<'), 2); // table, card title
    QVERIFY(html.contains(u"<title>Points par partie de "_s + echappe + u"</title>"_s));
    QVERIFY(html.contains(u"aria-label=\"Points par partie de "_s + echappe + u'"'));
    QVERIFY(html.contains(u"&lt;hier&gt;"_s));
    QVERIFY(html.contains(u"<code>&lt;dossier&gt;</code>"_s));
    // Self-contained and without script: nothing to fetch, nothing to run.
    QVERIFY(html.startsWith(
        u"<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">"_s));
    QVERIFY(!html.contains(u"<script"_s));
    // These are searched for anywhere in the page, text included. A chart written inside HTML
    // needs no namespace address, so even that common use of "http:" has no place here.
    for (const QString& lien :
         {u"http:"_s, u"https:"_s, u"//"_s, u"src="_s, u"url("_s, u"@import"_s, u"<link"_s})
        QVERIFY2(!html.contains(lien), qPrintable(lien));
}

// A dot per game as long as dots can be told apart; past that, runs of games share a dot and
// the chart keeps to 50 dots, however many games a year brings.
void TestBilan::graphiqueLisible_data()
{
    QTest::addColumn<qsizetype>("parties");
    QTest::addColumn<qsizetype>("points");
    QTest::addColumn<QString>("premierTitre");

    // The casts matter: a value must have exactly the type its column was declared with, and a
    // plain 1 would be an int.
    QTest::newRow("one game") << qsizetype(1) << qsizetype(1)
                              << u"02/09/2024 : 0 points, niveau 1"_s;
    QTest::newRow("30 games") << qsizetype(30) << qsizetype(30)
                              << u"02/09/2024 : 0 points, niveau 1"_s;
    QTest::newRow("60 games") << qsizetype(60) << qsizetype(60)
                              << u"02/09/2024 : 0 points, niveau 1"_s;
    // The first size at which games are grouped: 61 games taken by twos make 30 pairs and a single
    // one, so 31 dots. The first pair scored 0 and 1 on the same day, hence the average of 0,5 and
    // a single date in the title.
    QTest::newRow("61 games: two a dot")
        << qsizetype(61) << qsizetype(31)
        << u"le 02/09/2024 : 2 parties, 0,5 points en moyenne (de 0 à 1), niveau 1"_s;
    // 2000 games on 50 dots is 40 a dot. Games 0 to 39 go through the scores 0 to 9 four times,
    // averaging 4,5, and the last of them falls on day 39 / 6 = 6 after 2 September, which is the
    // 8th.
    QTest::newRow("a year of 2,000 games")
        << qsizetype(2000) << qsizetype(50)
        << u"du 02/09/2024 au 08/09/2024 : 40 parties, 4,5 points en moyenne (de 0 à 9), "
           u"niveau 1"_s;
}

void TestBilan::graphiqueLisible()
{
    QFETCH(qsizetype, parties);
    QFETCH(qsizetype, points);
    QFETCH(QString, premierTitre);
    const QString html = QString::fromUtf8(bilanHtml(joueuseAssidue(parties), u"classe"_s, kJour));
    // The class has one pupil, so there is one chart, and cutting from its start to the end of the
    // page is enough.
    const QString graphique = html.sliced(html.indexOf(u"<svg "_s));

    QCOMPARE(graphique.count(u"<circle "_s), points);
    static const QRegularExpression titre(u"<circle [^>]*><title>([^<]*)</title>"_s);
    QCOMPARE(titre.match(graphique).captured(1), premierTitre);
    // The line joins the dots, no more.
    static const QRegularExpression courbe(u"<polyline class=\"courbe\" points=\"([^\"]*)\""_s);
    const QString sommets = courbe.match(graphique).captured(1);
    // The points are separated by spaces, so their number is the spaces plus one. A single game
    // has no line to draw: the pattern then finds nothing, the capture is empty and the count is
    // 0.
    QCOMPARE(sommets.isEmpty() ? 0 : sommets.count(u' ') + 1, points > 1 ? points : 0);
    // One band per level, whatever the number of games.
    QCOMPARE(graphique.count(u"<rect class=\"n"_s), qMin(parties, qsizetype(8)));
}

// A record brought from a machine that wrote names in another encoding is read and named.
void TestBilan::nomsHorsUtf8_data()
{
    QTest::addColumn<QByteArray>("fichier");
    QTest::addColumn<QString>("nom");

    // A byte that doesn't belong to valid UTF-8 is shown as \x and its two hexadecimal digits,
    // while the valid characters around it are decoded as usual. The name stays readable and the
    // faulty bytes remain visible.
    QTest::newRow("Latin-1 é") << QByteArray("Zo\xE9") << u"Zo\\xE9"_s;
    QTest::newRow("UTF-8 cut short") << QByteArray("L\xC3\xA9o\xC3") << u"Léo\\xC3"_s;
    // The literal is cut before the b because a hexadecimal escape takes in as many digits as
    // follow, and b is one. C0 AF is an overlong form of the slash, which UTF-8 forbids, so both
    // bytes are shown escaped.
    QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF"
                                                  "b")
                                    << u"a\\xC0\\xAFb"_s;
    // ED A0 80 would encode a surrogate, which has no place in UTF-8, so all three bytes are
    // escaped.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80x") << u"\\xED\\xA0\\x80x"_s;
    QTest::newRow("lone continuation byte") << QByteArray("\x80\xC3\xA9") << u"\\x80é"_s;
}

void TestBilan::nomsHorsUtf8()
{
    QFETCH(QByteArray, fichier);
    QFETCH(QString, nom);
    // Kept as bytes and with its final slash, so that the raw file name can be appended to it
    // without passing through a QString.
    const QByteArray dossier = QFile::encodeName(m_racine->filePath(u"classe/"_s));
    QVERIFY(QDir().mkpath(QString::fromUtf8(dossier)));
    QVERIFY(ecrireFichierBrut(dossier + fichier,
                              fiche(4, {kEntete, "05/02/2025 -> Niveau 4. Nombres 30 \xC3\xA0 "
                                                 "139 : 8 point(s)."})));
    // A pupil with an ordinary name, so that the marks checked below can be seen to apply to the
    // other one alone.
    QVERIFY(ecrireOctets(QString::fromUtf8(dossier) + u"Ana"_s, fiche(2)));

    const Classe classe = lireClasse(QString::fromUtf8(dossier), QLocale(QLocale::French));
    QCOMPARE(classe.illisibles.size(), 0);
    QCOMPARE(classe.eleves.size(), 2);
    // Picked by the bytes of the file name, which are kept as they are, because the place in the
    // class depends on how the names sort.
    const Eleve& eleve = classe.eleves[0].fichier == fichier ? classe.eleves[0] : classe.eleves[1];
    QCOMPARE(eleve.nom, nom);
    QCOMPARE(eleve.niveau, 4);
    QCOMPARE(eleve.parties.size(), 1);
    const QString html = QString::fromUtf8(bilanHtml(classe, u"classe"_s, kJour));
    QVERIFY(html.contains(u">"_s + echapperHtml(nom) +
                          u"</a> <span class=\"note\">(nom mal encodé)</span>"_s));
    // The explanation appears once in the page, for the one pupil concerned.
    QCOMPARE(html.count(u"n'est pas écrit en UTF-8"_s), 1);
}

// Anaïs's record is the reference class's; only lines written whole for her count.
void TestBilan::journalEnAttente_data()
{
    QTest::addColumn<QByteArray>("journal");
    // A first line that says a seat was adding the first game to her record: 0 none, 1 with the
    // record as it was then, 2 with the record holding that game, 3 and a game recorded since.
    QTest::addColumn<int>("ajout");
    QTest::addColumn<QStringList>("dates"); // of her waiting games
    QTest::addColumn<QString>("probleme");  // what the report says of the rest

    const QString aucun;
    QTest::newRow("two games") << kLigneAttente1 + kLigneAttente2 << 0
                               << QStringList{u"03/03/2025"_s, u"04/03/2025"_s} << aucun;
    QTest::newRow("two games, the first being added")
        << kLigneAttente1 + kLigneAttente2 << 1 << QStringList{u"03/03/2025"_s, u"04/03/2025"_s}
        << aucun;
    QTest::newRow("two games, the first already added")
        << kLigneAttente1 + kLigneAttente2 << 2 << QStringList{u"04/03/2025"_s} << aucun;
    QTest::newRow("two games, the first already added, a game recorded since")
        << kLigneAttente1 + kLigneAttente2 << 3 << QStringList{u"04/03/2025"_s} << aucun;
    // A mark counts only on the first line. Further down it is an unreadable line like another,
    // even in the right form: the 64 letters have the length of a SHA-256 digest in hexadecimal.
    QTest::newRow("a mark below the first line")
        << kLigneAttente1 + "Ana\xC3\xAFs\t\tajout 1 0 " + QByteArray(64, 'a') + "\r\n" +
               kLigneAttente2
        << 0 << QStringList{u"03/03/2025"_s, u"04/03/2025"_s}
        << u"Parties en attente de Anaïs : 1 ligne illisible laissée de côté."_s;
    QTest::newRow("empty") << QByteArray() << 0 << QStringList{} << aucun;
    // Dropping the final CR LF leaves a text that looks complete, but without its line end nothing
    // proves that the writing was finished, so the game isn't counted.
    QTest::newRow("last line cut short")
        << kLigneAttente1 + kLigneAttente2.chopped(2) << 0 << QStringList{u"03/03/2025"_s}
        << u"Parties en attente de Anaïs : 1 ligne illisible laissée de côté."_s;
    // The first line ends with a bare line feed and is refused, yet the following one must still
    // be read. The copy is needed because replace() changes the array it is called on, and the
    // constant can't be changed.
    QTest::newRow("line feeds only")
        << QByteArray(kLigneAttente1).replace("\r\n", "\n") + kLigneAttente2 << 0
        << QStringList{u"04/03/2025"_s}
        << u"Parties en attente de Anaïs : 1 ligne illisible laissée de côté."_s;
    // The name at the start of a line must be that of the journal's file. A line for Zoé in
    // Anaïs's journal is given to neither of them.
    QTest::newRow("another pupil's name")
        << QByteArray(kLigneAttente1).replace("Ana\xC3\xAFs", "Zo\xC3\xA9") + kLigneAttente2 << 0
        << QStringList{u"04/03/2025"_s}
        << u"Parties en attente de Anaïs : 1 ligne illisible laissée de côté."_s;
    // Three faults in a row, then a good line: the count must be 3, in the plural form of the
    // message, and the good game must be kept.
    QTest::newRow("no tab, not UTF-8, not a result line")
        << QByteArray(kLigneAttente1).replace('\t', ' ') +
               QByteArray(kLigneAttente1).replace("\xC3\xA0", "\xE0") +
               "Ana\xC3\xAFs\tbonjour\r\n" + kLigneAttente2
        << 0 << QStringList{u"04/03/2025"_s}
        << u"Parties en attente de Anaïs : 3 lignes illisibles laissées de côté."_s;
}

void TestBilan::journalEnAttente()
{
    QFETCH(QByteArray, journal);
    QFETCH(int, ajout);
    QFETCH(QStringList, dates);
    QFETCH(QString, probleme);
    const QString donnees = preparerClasse();
    QVERIFY(!donnees.isEmpty());
    if (ajout > 0) {
        // The history her record has once the first game is in.
        const QString fiche = donnees + u"/Anaïs"_s;
        // What follows the tab, line end included, is exactly what would be added to the record.
        const QByteArray partie = kLigneAttente1.sliced(kLigneAttente1.indexOf('\t') + 1);
        const QByteArray avant = lireOctets(fiche);
        // The history starts after the record's second line end, which leaves out the mark and the
        // level. Adding the game gives the history as it stands once the addition is done.
        const QByteArray historique =
            avant.sliced(avant.indexOf("\r\n", avant.indexOf("\r\n") + 2) + 2) + partie;
        // With 3 the same line is written twice, the second copy playing the part of the game
        // recorded since.
        if (ajout >= 2)
            QVERIFY(ecrireOctets(fiche, avant + partie + (ajout == 3 ? partie : QByteArray())));
        // The mark holds the size and digest of the history with the first game in. For 2 the
        // record matches it in full, for 3 over that many bytes from its start, and for 1 it is
        // still too short. This is how an addition cut off midway can be told from a finished one.
        journal.prepend("Ana\xC3\xAFs\t\tajout 1 " + QByteArray::number(historique.size()) + ' ' +
                        QCryptographicHash::hash(historique, QCryptographicHash::Sha256).toHex() +
                        "\r\n");
    }
    QVERIFY(QDir(donnees).mkdir(QLatin1String(kDossierAttente)));
    QVERIFY(ecrireOctets(donnees + u'/' + QLatin1String(kDossierAttente) + u"/Anaïs"_s, journal));

    const Classe classe = lireClasse(donnees, QLocale(QLocale::French));
    QCOMPARE(classe.eleves.size(), 4);
    const Eleve& anais = classe.eleves[0];
    QCOMPARE(anais.nom, u"Anaïs"_s);
    // The reference record has 5 games. An `ajout` of 0 or 1 leaves them at 5, 2 makes 6 and 3
    // makes 7, so a game already in the record is counted there and not among the waiting ones.
    QCOMPARE(anais.parties.size(), 5 + std::max(ajout - 1, 0));
    QStringList attendues;
    for (const Partie& partie : anais.enAttente)
        attendues.append(partie.ligne.date);
    QCOMPARE(attendues, dates);
    QStringList problemes;
    // Noé's damaged record is in this list in every row. Keeping only the names that start with
    // the journal's folder sets it apart.
    for (const FicheIllisible& illisible : classe.illisibles)
        if (illisible.nom.startsWith(QLatin1String(kDossierAttente)))
            problemes.append(illisible.raison);
    QCOMPARE(problemes, probleme.isEmpty() ? QStringList{} : QStringList{probleme});
}

// Another account may put anything in the journal's folder: the report reads no link, waits on
// no pipe, reads no file without bound, and says what it left aside.
void TestBilan::journalSansDanger_data()
{
    QTest::addColumn<Preparation>("preparer");
    QTest::addColumn<QString>("raison");

    // The lambdas below take this helper by value, because they run long after this function has
    // returned.
    const auto journal = [](const QString& donnees) {
        return donnees + u'/' + QLatin1String(kDossierAttente);
    };
    QTest::newRow("link to a journal elsewhere")
        << Preparation([=](const QString& donnees, const QString& ailleurs) {
               return QDir().mkpath(journal(donnees)) &&
                      ecrireOctets(ailleurs + u"/Anaïs"_s, kLigneAttente1) &&
                      QFile::link(ailleurs + u"/Anaïs"_s, journal(donnees) + u"/Anaïs"_s);
           })
        << u"Parties en attente, .en-attente/Anaïs : lien symbolique, laissé de côté."_s;
    // Opening a pipe that nobody writes to would block, so the reader has to look at the kind of
    // file before it opens it. If it didn't, this row would hang instead of failing.
    QTest::newRow("named pipe")
        << Preparation([=](const QString& donnees, const QString&) {
               return QDir().mkpath(journal(donnees)) &&
                      ::mkfifo(QFile::encodeName(journal(donnees) + u"/Anaïs"_s).constData(),
                               0600) == 0;
           })
        << u"Parties en attente, .en-attente/Anaïs : ce n'est pas un fichier ordinaire, laissé "
           u"de côté."_s;
    QTest::newRow("folder") << Preparation([=](const QString& donnees, const QString&) {
        return QDir().mkpath(journal(donnees) + u"/Anaïs"_s);
    }) << u"Parties en attente, .en-attente/Anaïs : dossier, laissé de côté."_s;
    // The division gives the number of whole lines that fit, and one more goes past the limit:
    // 16131 lines of 65 bytes make 1048515, and the next brings 1048580, just above 1048576. All
    // the lines are valid, so size is the sole reason for refusing the journal.
    QTest::newRow("too big") << Preparation([=](const QString& donnees, const QString&) {
        QByteArray gros = kLigneAttente1.repeated(kTailleJournalMax / kLigneAttente1.size());
        gros += kLigneAttente1;
        return QDir().mkpath(journal(donnees)) &&
               ecrireOctets(journal(donnees) + u"/Anaïs"_s, gros);
    }) << u"Parties en attente, .en-attente/Anaïs : plus de 1048576 octets, laissé de côté."_s;
    // The link leads to a folder holding a valid journal, so following it would show up as a
    // waiting game for Anaïs.
    QTest::newRow("journal folder is a link")
        << Preparation([=](const QString& donnees, const QString& ailleurs) {
               return ecrireOctets(ailleurs + u"/Anaïs"_s, kLigneAttente1) &&
                      QFile::link(ailleurs, journal(donnees));
           })
        << u"Parties en attente, .en-attente : lien symbolique, laissé de côté."_s;
    QTest::newRow("journal folder is a file")
        << Preparation([=](const QString& donnees, const QString&) {
               return ecrireOctets(journal(donnees), kLigneAttente1);
           })
        << u"Parties en attente, .en-attente : ce n'est pas un dossier, laissé de côté."_s;
}

void TestBilan::journalSansDanger()
{
    QFETCH(Preparation, preparer);
    QFETCH(QString, raison);
    const QString donnees = preparerClasse();
    QVERIFY(!donnees.isEmpty());
    // Beside the data folder and not in it, so that a journal placed there can be reached only
    // through a link.
    const QString ailleurs = m_racine->filePath(u"ailleurs"_s);
    QVERIFY(QDir().mkpath(ailleurs));
    QVERIFY(preparer(donnees, ailleurs));

    const Classe classe = lireClasse(donnees, QLocale(QLocale::French));
    // The class itself is still read: what is wrong in the journal's folder costs the waiting
    // games and adds one message, no more.
    for (const Eleve& eleve : classe.eleves)
        QCOMPARE(eleve.enAttente.size(), 0);
    QStringList problemes;
    for (const FicheIllisible& illisible : classe.illisibles)
        if (illisible.nom.startsWith(QLatin1String(kDossierAttente)))
            problemes.append(illisible.raison);
    QCOMPARE(problemes, QStringList{raison});
}

// Waiting games are shown as such, never as recorded ones: Anaïs has two, and Paul, whose
// record is gone, one.
void TestBilan::attenteDansLeBilan()
{
    const QString donnees = preparerClasse();
    QVERIFY(!donnees.isEmpty());
    const QString journal = donnees + u'/' + QLatin1String(kDossierAttente);
    QVERIFY(QDir().mkpath(journal));
    // Two waiting games for Anaïs, whose record can be read, and below one for Paul, whose only
    // record lies in the subfolder. He thus enters the report through his journal alone and brings
    // the class to 5 pupils.
    QVERIFY(ecrireOctets(journal + u"/Anaïs"_s, kLigneAttente1 + kLigneAttente2));
    QVERIFY(ecrireOctets(journal + u"/Paul"_s,
                         "Paul\t05/03/2025 -> Niveau 1. Nombres 20 \xC3\xA0 59 : 4 point(s).\r\n"));
    // The teacher froze Anaïs's record: the report says that is why hers wait.
    QVERIFY(QFile::setPermissions(donnees + u"/Anaïs"_s,
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString sortie = m_racine->filePath(u"bilan"_s);

    // Commas are asked for because the rows expected below are written with them, while the French
    // locale would give semicolons.
    const Lancement l = lancer({donnees, u"-o"_s, sortie, u"-s"_s, u","_s});
    QCOMPARE(l.code, kSortieReussie);
    QVERIFY2(l.sortie.startsWith(u"Bilan de la classe : 5 élèves, 10 parties enregistrées.\n"
                                 u"Jouées mais pas encore inscrites dans la fiche de l'élève "
                                 u"(fiche protégée ou serveur injoignable), marquées « en "
                                 u"attente » : 3 parties.\n"_s),
             qPrintable(l.sortie));

    const QByteArray csv = lireOctets(sortie + u"/bilan.csv"_s);
    // Waiting games come after the recorded ones of the same pupil and before the next pupil, each
    // with its state in the last column.
    QVERIFY(csv.contains(u"Anaïs,02/02/2025,3,20,109,9,enregistrée\r\n"
                         u"Anaïs,03/03/2025,3,20,109,10,en attente\r\n"
                         u"Anaïs,04/03/2025,4,30,139,7,en attente\r\n"
                         u"Émile,"_s.toUtf8()));
    // Paul's row ends the file although Zoé sorts after him: she has no game, so she has no row.
    QVERIFY(csv.endsWith("Paul,05/03/2025,1,20,59,4,en attente\r\n"));
    QCOMPARE(csv.count("en attente"), 3);

    const QString html = QString::fromUtf8(lireOctets(sortie + u"/bilan.html"_s));
    QVERIFY(html.contains(u"<p>5 élèves · 10 parties enregistrées · 3 parties en attente ·"_s));
    const QList<QStringList> lignes = lignesDuTableau(html);
    QCOMPARE(lignes.size(), 5);
    // Counted apart, and neither her best nor her last score.
    QCOMPARE(lignes[0],
             (QStringList{u"Anaïs"_s, u"3"_s, u"5"_s, u"2"_s, u"12"_s, u"9"_s, u"02/02/2025"_s}));
    QCOMPARE(lignes[1][3], u"—"_s);
    // Without a record, Paul has no level, no score and no last date, only his waiting game.
    QCOMPARE(lignes[3], (QStringList{u"Paul"_s, u"—"_s, u"0"_s, u"1"_s, u"—"_s, u"—"_s, u"—"_s}));
    QVERIFY(html.contains(u"<th scope=\"col\" class=\"n\">En attente</th>"_s));
    QCOMPARE(html.count(u"<li>03/03/2025 : 10 points, niveau 3</li>"_s), 1);
    QVERIFY(html.contains(u"Niveau actuel : inconnu (pas de fiche lisible)"_s));
    // The reason is chosen pupil by pupil: the read-only record explains Anaïs's games, and the
    // unreachable server is given once, for the other case.
    QCOMPARE(html.count(u"(la fiche est gelée : elle est en lecture seule)"_s), 1);
    QCOMPARE(html.count(u"(serveur de l'école injoignable à ce moment-là"_s), 1);
}

// "{donnees}" stands for the copy of the reference class, "{racine}" for the folder above it.
void TestBilan::commande_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("dansLeDossier"); // the working directory
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // in the output for 0, in the errors otherwise
    QTest::addColumn<QString>("bilan");   // where the report lands, empty when nowhere

    // The rows are filled in before init() creates the folder they will run in, so paths are
    // written with placeholders that commande() replaces.
    const QString racine = u"{racine}"_s;
    const QString ok = u"Bilan écrit : "_s;
    // Without options the report goes into the working directory, and the records are looked for
    // in Eleve/KAVRO below it.
    QTest::newRow("default folder and output") << QStringList{} << racine << 0 << ok << racine;
    QTest::newRow("folder and output given")
        << QStringList{u"{donnees}"_s, u"--output"_s, u"{racine}/sortie/bilan"_s} << u"/"_s << 0
        << ok << u"{racine}/sortie/bilan"_s;
    QTest::newRow("short option, folder after it")
        << QStringList{u"-o"_s, u"{racine}/x"_s, u"{donnees}"_s} << u"/"_s << 0 << ok
        << u"{racine}/x"_s;
    QTest::newRow("help") << QStringList{u"--help"_s} << racine << 0
                          << u"Utilisation : complements-bilan [options] [dossier]"_s << QString();
    QTest::newRow("short help") << QStringList{u"-h"_s} << racine << 0
                                << u"Codes de retour : 0 bilan écrit"_s << QString();
    QTest::newRow("version and licence")
        << QStringList{u"--version"_s} << racine << 0
        << u"complements-bilan 1.0.0\nCopyright © 2026 L'équipe de Compléments.\nLicence GPL "
           u"version 3 ou ultérieure (GPL-3.0-or-later)"_s
        << QString();
    // Code 2 is for a command line that is refused, and 1, further down, for a valid one that
    // can't be carried out.
    QTest::newRow("unknown option") << QStringList{u"--couleur"_s} << racine << 2
                                    << u"option inconnue : couleur"_s << QString();
    QTest::newRow("output without a folder")
        << QStringList{u"--output"_s} << racine << 2
        << u"l'option --output attend le nom d'un dossier."_s << QString();
    QTest::newRow("separator without a value")
        << QStringList{u"{donnees}"_s, u"-s"_s} << racine << 2
        << u"l'option --separateur attend « ; » (point-virgule) ou « , » (virgule)."_s << QString();
    QTest::newRow("separator not offered")
        << QStringList{u"--separateur"_s, u"tab"_s, u"{donnees}"_s} << racine << 2
        << u"l'option --separateur attend « ; » (point-virgule) ou « , » (virgule)."_s << QString();
    QTest::newRow("two folders") << QStringList{u"{donnees}"_s, u"{donnees}"_s} << racine << 2
                                 << u"un seul dossier de fiches à la fois"_s << QString();
    QTest::newRow("empty output") << QStringList{u"--output="_s} << racine << 2
                                  << u"un nom de dossier est vide."_s << QString();
    // The same folder written in a roundabout way, with a step up and a final slash. Comparing the
    // two paths as plain text would miss it.
    QTest::newRow("output is the data folder")
        << QStringList{u"{donnees}"_s, u"-o"_s, u"{racine}/Eleve/../Eleve/KAVRO/"_s} << racine << 2
        << u"le bilan ne s'écrit pas dans le dossier des fiches"_s << QString();
    // No output is named, so it is the working directory, which is here the data folder itself.
    QTest::newRow("run from inside the data folder")
        << QStringList{u"."_s} << u"{donnees}"_s << 2
        << u"le bilan ne s'écrit pas dans le dossier des fiches (.)"_s << QString();
    QTest::newRow("output below the data folder")
        << QStringList{u"{donnees}"_s, u"-o"_s, u"{donnees}/nouveau/bilan"_s} << racine << 2
        << u"choisissez-en un autre avec --output."_s << QString();
    // The link leads to the data folder, so this path is inside it although its text doesn't say
    // so, and the last part doesn't exist yet. Links must be resolved on the part that does.
    QTest::newRow("output below the data folder, through a link")
        << QStringList{u"{donnees}"_s, u"-o"_s, u"{racine}/lien/bilan"_s} << racine << 2
        << u"choisissez-en un autre avec --output."_s << QString();
    QTest::newRow("no data folder") << QStringList{u"{racine}/rien"_s} << racine << 1
                                    << u"Impossible de lire le dossier {racine}/rien/ : dossier "
                                       u"introuvable."_s
                                    << QString();
    QTest::newRow("data folder is a file")
        << QStringList{u"{donnees}/Zoé"_s} << racine << 1
        << u"Impossible de lire le dossier {donnees}/Zoé/ : ce n'est pas un dossier."_s
        << QString();
    QTest::newRow("no record at all") << QStringList{u"{racine}/vide"_s} << racine << 1
                                      << u"aucune fiche d'élève lisible"_s << QString();
    // Not the same as an empty folder: the files that couldn't be read are still named, so the
    // teacher knows why there is no report.
    QTest::newRow("damaged records only")
        << QStringList{u"{racine}/abimees"_s} << racine << 1
        << u"1 fichier non lu :\n  - Le niveau inscrit dans le fichier de Noé"_s << QString();
    // {racine}/fichier is a regular file, so no folder can be created below it.
    QTest::newRow("output cannot be created")
        << QStringList{u"{donnees}"_s, u"-o"_s, u"{racine}/fichier/bilan"_s} << racine << 1
        << u"impossible de créer le dossier {racine}/fichier/bilan."_s << QString();
    QTest::newRow("a folder named like the page")
        << QStringList{u"{donnees}"_s, u"-o"_s, u"{racine}/occupe"_s} << racine << 1
        << u"impossible d'écrire {racine}/occupe/bilan.html : un dossier porte ce nom."_s
        << QString();
}

void TestBilan::commande()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, dansLeDossier);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, bilan);

    const QString donnees = preparerClasse();
    QVERIFY(!donnees.isEmpty());
    const QString racine = m_racine->path();
    // The places named in the table are made for all rows, whether or not a row uses them: an
    // empty folder, one with only Noé's damaged record, a plain file, a folder in the way of the
    // page, and a link to the data.
    QVERIFY(QDir().mkpath(racine + u"/vide"_s));
    QVERIFY(QDir().mkpath(racine + u"/abimees"_s));
    QVERIFY(QFile::copy(donnees + u"/Noé"_s, racine + u"/abimees/Noé"_s));
    QVERIFY(ecrireOctets(racine + u"/fichier"_s, "pas un dossier"));
    QVERIFY(QDir().mkpath(racine + u"/occupe/bilan.html"_s));
    QVERIFY(QFile::link(donnees, racine + u"/lien"_s));
    const auto remplacer = [&](QString texte) {
        return texte.replace(u"{donnees}"_s, donnees).replace(u"{racine}"_s, racine);
    };
    for (QString& argument : arguments)
        argument = remplacer(argument);
    // Taken once everything is in place, so that only the command's own writes could make a
    // difference.
    const auto avant = contenu(donnees);

    QVERIFY(QDir::setCurrent(remplacer(dansLeDossier)));
    const Lancement l = lancer(arguments);
    // Back before the checks, so that a failing one doesn't leave the process in the temporary
    // folder, and the fixture is looked up from the usual working directory.
    QVERIFY(QDir::setCurrent(m_dossierAvant));

    QCOMPARE(l.code, code);
    QVERIFY2((code == kSortieReussie ? l.sortie : l.erreurs).contains(remplacer(message)),
             qPrintable(l.sortie + l.erreurs));
    if (code == kSortieReussie)
        QCOMPARE(l.erreurs, QString());
    // Only a refused command line ends with the reminder about help; other failures have nothing
    // to do with how the command was typed.
    if (code == kSortieUsage)
        QVERIFY(l.erreurs.endsWith(u"Pour l'aide : complements-bilan --help\n"_s));
    QCOMPARE(contenu(donnees), avant);
    if (!bilan.isEmpty()) {
        // The command ran under the French locale with no separator named, hence the fixture with
        // semicolons.
        QCOMPARE(lireOctets(remplacer(bilan) + u"/bilan.csv"_s),
                 lireOctets(QFINDTESTDATA(kCsvPointsVirgules)));
        QVERIFY(QFile::exists(remplacer(bilan) + u"/bilan.html"_s));
    } else {
        // The rows without a report run from {racine} or {donnees}. This covers the first, and the
        // comparison above the second.
        QVERIFY(!QFile::exists(racine + u"/bilan.csv"_s));
    }
}

// The folder an administrator set for the game is the report's default too; the command line
// still wins. "{racine}" stands for the folder above the copy of the reference class.
void TestBilan::dossierDeLAdministrateur_data()
{
    QTest::addColumn<QByteArray>("reglages"); // /etc/xdg/complements/complements.conf
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // The number of pupils tells which folder was read: 4 for the copy of the reference class, 1
    // for the small class in the working folder.
    const QString lu = u"Bilan de la classe : 4 élèves"_s;
    QTest::newRow("no settings: ./Eleve/KAVRO/")
        << QByteArray() << QStringList{} << 0 << u"Bilan de la classe : 1 élève,"_s;
    QTest::newRow("folder set") << QByteArray("[General]\ndossier={racine}/Eleve/KAVRO\n")
                                << QStringList{} << 0 << lu;
    QTest::newRow("other keys only") << QByteArray("[General]\nautre=1\n") << QStringList{} << 0
                                     << u"Bilan de la classe : 1 élève,"_s;
    // The message must name the setting and its file, because the user never typed this folder.
    // There is no falling back on the working folder, whose class would give a plausible but wrong
    // report.
    QTest::newRow("folder set but missing")
        << QByteArray("[General]\ndossier={racine}/ailleurs\n") << QStringList{} << 1
        << u"Impossible de lire le dossier {racine}/ailleurs/ : dossier introuvable. Ce dossier "
           u"est celui du réglage de l'administrateur (clé dossier de "
           u"{racine}/xdg/complements/complements.conf)."_s;
    // The setting points to a missing folder, so success proves that it wasn't used.
    QTest::newRow("command line wins") << QByteArray("[General]\ndossier={racine}/ailleurs\n")
                                       << QStringList{u"{racine}/Eleve/KAVRO"_s} << 0 << lu;
}

void TestBilan::dossierDeLAdministrateur()
{
    QFETCH(QByteArray, reglages);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);

    QVERIFY(!preparerClasse().isEmpty());
    const QString racine = m_racine->path();
    const auto remplacer = [&](QString texte) { return texte.replace(u"{racine}"_s, racine); };
    // A class of one in the working folder, where the game would keep it by default.
    const QString ici = m_racine->filePath(u"ici"_s);
    // This class sits beside the copied one and holds a single record, so the two can't be taken
    // for each other.
    QVERIFY(QDir().mkpath(ici + u"/Eleve/KAVRO"_s));
    QVERIFY(ecrireOctets(ici + u"/Eleve/KAVRO/Paul"_s,
                         "*_*\r\n1\r\nTes résultats :\r\n"
                         "05/02/2025 -> Niveau 1. Nombres 20 à 59 : 9 point(s).\r\n"));
    // An empty value means no settings file at all. The path below is the one that QSettings
    // derives from the folder given to it in init(), so the two must change together.
    if (!reglages.isEmpty()) {
        QVERIFY(QDir().mkpath(racine + u"/xdg/complements"_s));
        QVERIFY(ecrireOctets(racine + u"/xdg/complements/complements.conf"_s,
                             remplacer(QString::fromUtf8(reglages)).toUtf8()));
    }
    for (QString& argument : arguments)
        argument = remplacer(argument);

    QVERIFY(QDir::setCurrent(ici));
    // The output is given as an absolute path, so it doesn't depend on the folder that the command
    // is run from.
    const Lancement l = lancer(arguments + QStringList{u"-o"_s, racine + u"/sortie"_s});
    QVERIFY(QDir::setCurrent(m_dossierAvant));

    QCOMPARE(l.code, code);
    QVERIFY2((code == kSortieReussie ? l.sortie : l.erreurs).contains(remplacer(message)),
             qPrintable(l.sortie + l.erreurs));
}

// Starts the tests with a core application only, so they need no display. The included moc file is
// required because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestBilan)
#include "tst_bilan.moc"
