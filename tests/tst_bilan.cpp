#include "bilan/classe.h"
#include "bilan/commande.h"
#include "bilan/csv.h"
#include "bilan/html.h"
#include "octets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QDate kJour(2025, 3, 1);
const QByteArray kEnteteCsv =
    "\xEF\xBB\xBF" +
    u"Élève,Date,Niveau joué,Plus petit nombre,Plus grand nombre,Points\r\n"_s.toUtf8();

bool copierDossier(const QString& source, const QString& cible)
{
    if (!QDir().mkpath(cible))
        return false;
    QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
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
    const qsizetype debut = html.indexOf(u"<tbody>"_s);
    const qsizetype fin = html.indexOf(u"</tbody>"_s);
    const QString corps = html.sliced(debut, fin - debut);
    static const QRegularExpression ligne(u"<tr>(.*?)</tr>"_s);
    static const QRegularExpression cellule(u"<t[hd][^>]*>(.*?)</t[hd]>"_s);
    static const QRegularExpression balise(u"<[^>]*>"_s);
    QList<QStringList> lignes;
    for (const auto& l : ligne.globalMatch(corps)) {
        QStringList cellules;
        const QString texte = l.captured(1);
        for (const auto& c : cellule.globalMatch(texte))
            cellules.append(c.captured(1).remove(balise));
        lignes.append(cellules);
    }
    return lignes;
}

Classe unePartie(const QString& nom, const QString& date)
{
    Eleve eleve{nom, 2, {}};
    eleve.parties.append({LigneResultat{date, 2, 40, 99, 11}, std::nullopt, 0});
    return Classe{{eleve}, {}};
}

struct Lancement {
    int code = -1;
    QString sortie;
    QString erreurs;
};

Lancement lancer(const QStringList& arguments, const QLocale& locale = QLocale(QLocale::French))
{
    Lancement l;
    QTextStream sortie(&l.sortie);
    QTextStream erreurs(&l.erreurs);
    l.code = lancerBilan(QStringList{u"complements-bilan"_s} + arguments, locale, kJour, sortie,
                         erreurs);
    sortie.flush();
    erreurs.flush();
    return l;
}

} // namespace

class TestBilan : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void classeDeReference_data();
    void classeDeReference();
    void pageDeLaClasse();
    void dates_data();
    void dates();
    void champsCsv_data();
    void champsCsv();
    void nomsDansLaPage_data();
    void nomsDansLaPage();
    void commande_data();
    void commande();

private:
    // A copy of the reference class, with the folder that git cannot keep.
    QString preparerClasse();

    std::optional<QTemporaryDir> m_racine;
    QString m_dossierAvant;
};

void TestBilan::init()
{
    m_racine.emplace();
    QVERIFY(m_racine->isValid());
    m_dossierAvant = QDir::currentPath();
}

void TestBilan::cleanup()
{
    QDir::setCurrent(m_dossierAvant);
    m_racine.reset();
}

QString TestBilan::preparerClasse()
{
    const QString donnees = m_racine->filePath(u"Eleve/KAVRO"_s);
    const QString source = QFINDTESTDATA("fixtures/classe/Eleve/KAVRO");
    if (source.isEmpty() || !copierDossier(source, donnees))
        return {};
    const QString sousDossier = donnees + u"/ancienne classe"_s;
    if (!QDir().mkpath(sousDossier) ||
        !ecrireOctets(sousDossier + u"/Paul"_s,
                      "*_*\r\n1\r\nTes résultats :\r\n"
                      "05/02/2025 -> Niveau 1. Nombres 20 à 59 : 9 point(s).\r\n"))
        return {};
    return donnees;
}

// The same CSV whatever the machine's locale: French dates read everywhere, names in French
// order, games by date with the undated one last.
void TestBilan::classeDeReference_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France);
    QTest::newRow("American") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("C") << QLocale::c();
}

void TestBilan::classeDeReference()
{
    QFETCH(QLocale, locale);
    const QString donnees = preparerClasse();
    QVERIFY(!donnees.isEmpty());
    const QString sortie = m_racine->filePath(u"bilan"_s);
    const auto avant = contenu(donnees);

    const Lancement l = lancer({donnees, u"--output"_s, sortie}, locale);
    QCOMPARE(l.erreurs, QString());
    QCOMPARE(l.code, kSortieReussie);
    QCOMPARE(lireOctets(sortie + u"/bilan.csv"_s),
             lireOctets(QFINDTESTDATA("fixtures/classe/bilan.csv")));
    QCOMPARE(contenu(donnees), avant);
    QVERIFY2(l.sortie.startsWith(u"Bilan de la classe : 4 élèves, 10 parties enregistrées.\n"
                                 u"Date non reconnue, gardée telle quelle et placée après les "
                                 u"autres parties de l'élève : 1 partie.\n"
                                 u"1 fichier non lu :\n"
                                 u"  - Le niveau inscrit dans le fichier de Noé n'est pas un "
                                 u"nombre entier : « abc ».\n"_s),
             qPrintable(l.sortie));
}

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
    QCOMPARE(html.count(u"<svg "_s), 3);
    QCOMPARE(html.count(u"Aucune partie enregistrée."_s), 1);
    QVERIFY(html.contains(u"<li><strong>Noé</strong> : Le niveau inscrit dans le fichier de Noé "
                          u"n&#39;est pas un nombre entier : « abc ».</li>"_s));
    QVERIFY(!html.contains(u"Paul"_s));
    // Émile's chart: 4 games on 3 bands (levels 1, 2, then 1 for the undated game at the end).
    const qsizetype carte = html.indexOf(u"<h3>Émile</h3>"_s);
    const QString graphique = html.sliced(carte, html.indexOf(u"</svg>"_s, carte) - carte);
    QCOMPARE(graphique.count(u"<circle "_s), 4);
    QCOMPARE(graphique.count(u"<rect class=\"n"_s), 3);
}

void TestBilan::dates_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("date");

    const QLocale fr(QLocale::French, QLocale::France);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale se(QLocale::Swedish, QLocale::Sweden);
    QTest::newRow("French under French") << u"05/03/2009"_s << fr << QDate(2009, 3, 5);
    QTest::newRow("French under American") << u"05/03/2009"_s << us << QDate(2009, 3, 5);
    QTest::newRow("French under Swedish") << u"28/12/2024"_s << se << QDate(2024, 12, 28);
    QTest::newRow("American, two-digit year") << u"3/5/09"_s << us << QDate(2009, 3, 5);
    QTest::newRow("American, last year of the century")
        << u"12/31/99"_s << us << QDate(2099, 12, 31);
    QTest::newRow("German, two-digit year") << u"05.03.24"_s << de << QDate(2024, 3, 5);
    QTest::newRow("Swedish") << u"2009-03-05"_s << se << QDate(2009, 3, 5);
    QTest::newRow("C locale") << u"5 Mar 2009"_s << QLocale::c() << QDate(2009, 3, 5);
    QTest::newRow("American under French") << u"3/5/09"_s << fr << QDate();
    QTest::newRow("German under American") << u"05.03.24"_s << us << QDate();
    QTest::newRow("no such day") << u"31/02/2009"_s << fr << QDate();
    QTest::newRow("no such month") << u"05/13/2009"_s << fr << QDate();
    QTest::newRow("blank before") << u" 05/03/2009"_s << fr << QDate();
    QTest::newRow("two-digit year in French") << u"05/03/09"_s << fr << QDate();
    QTest::newRow("word") << u"hier"_s << us << QDate();
    QTest::newRow("empty") << QString() << fr << QDate();
    QTest::newRow("Arabic-Indic digits") << u"\u0660\u0665/03/2009"_s << fr << QDate();
}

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
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QByteArray>("ligne");

    QTest::newRow("plain") << u"Zoé"_s << u"05/03/2009"_s
                           << u"Zoé,05/03/2009,2,40,99,11"_s.toUtf8();
    QTest::newRow("comma") << u"Léa, Tom"_s << u"05/03/2009"_s
                           << u"\"Léa, Tom\",05/03/2009,2,40,99,11"_s.toUtf8();
    QTest::newRow("quotes") << u"Léo \"le grand\""_s << u"05/03/2009"_s
                            << u"\"Léo \"\"le grand\"\"\",05/03/2009,2,40,99,11"_s.toUtf8();
    QTest::newRow("line break") << u"Ana\nBel"_s << u"05/03/2009"_s
                                << QByteArray("\"Ana\nBel\",05/03/2009,2,40,99,11");
    QTest::newRow("semicolon and apostrophe")
        << u"l'élève; 2"_s << u"05/03/2009"_s << u"l'élève; 2,05/03/2009,2,40,99,11"_s.toUtf8();
    QTest::newRow("blank around") << u" Zoé "_s << u"05/03/2009"_s
                                  << u"\" Zoé \",05/03/2009,2,40,99,11"_s.toUtf8();
    QTest::newRow("formula as name")
        << u"=1+1"_s << u"05/03/2009"_s << QByteArray("'=1+1,05/03/2009,2,40,99,11");
    QTest::newRow("formula with comma") << u"=SOMME(1,2)"_s << u"05/03/2009"_s
                                        << QByteArray("\"'=SOMME(1,2)\",05/03/2009,2,40,99,11");
    QTest::newRow("formula as date")
        << u"Zoé"_s << u"@lien"_s << u"Zoé,'@lien,2,40,99,11"_s.toUtf8();
    QTest::newRow("leading minus and plus")
        << u"-Zoé"_s << u"+1"_s << u"'-Zoé,'+1,2,40,99,11"_s.toUtf8();
    QTest::newRow("date with comma")
        << u"Zoé"_s << u"5 mars, 2009"_s << u"Zoé,\"5 mars, 2009\",2,40,99,11"_s.toUtf8();
}

void TestBilan::champsCsv()
{
    QFETCH(QString, nom);
    QFETCH(QString, date);
    QFETCH(QByteArray, ligne);
    QCOMPARE(bilanCsv(unePartie(nom, date)), kEnteteCsv + ligne + "\r\n");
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
    QTest::newRow("entity as text") << u"&amp;"_s << u"&amp;amp;"_s;
    QTest::newRow("control character") << u"Zo\u0007é"_s << u"Zo\uFFFDé"_s;
}

void TestBilan::nomsDansLaPage()
{
    QFETCH(QString, nom);
    QFETCH(QString, echappe);
    const QString html =
        QString::fromUtf8(bilanHtml(unePartie(nom, u"<hier>"_s), u"<dossier>"_s, kJour));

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
    for (const QString& lien :
         {u"http:"_s, u"https:"_s, u"//"_s, u"src="_s, u"url("_s, u"@import"_s, u"<link"_s})
        QVERIFY2(!html.contains(lien), qPrintable(lien));
}

// "{donnees}" stands for the copy of the reference class, "{racine}" for the folder above it.
void TestBilan::commande_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("dansLeDossier"); // the working directory
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // in the output for 0, in the errors otherwise
    QTest::addColumn<QString>("bilan");   // where the report lands, empty when nowhere

    const QString racine = u"{racine}"_s;
    const QString ok = u"Bilan écrit : "_s;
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
    QTest::newRow("version") << QStringList{u"--version"_s} << racine << 0
                             << u"complements-bilan 1."_s << QString();
    QTest::newRow("unknown option") << QStringList{u"--couleur"_s} << racine << 2
                                    << u"option inconnue : couleur"_s << QString();
    QTest::newRow("output without a folder")
        << QStringList{u"--output"_s} << racine << 2
        << u"l'option --output attend le nom d'un dossier."_s << QString();
    QTest::newRow("two folders") << QStringList{u"{donnees}"_s, u"{donnees}"_s} << racine << 2
                                 << u"un seul dossier de fiches à la fois"_s << QString();
    QTest::newRow("empty output") << QStringList{u"--output="_s} << racine << 2
                                  << u"un nom de dossier est vide."_s << QString();
    QTest::newRow("output is the data folder")
        << QStringList{u"{donnees}"_s, u"-o"_s, u"{racine}/Eleve/../Eleve/KAVRO/"_s} << racine << 2
        << u"le bilan ne s'écrit pas dans le dossier des fiches"_s << QString();
    QTest::newRow("run from inside the data folder")
        << QStringList{u"."_s} << u"{donnees}"_s << 2
        << u"le bilan ne s'écrit pas dans le dossier des fiches (.)"_s << QString();
    QTest::newRow("output below the data folder")
        << QStringList{u"{donnees}"_s, u"-o"_s, u"{donnees}/nouveau/bilan"_s} << racine << 2
        << u"choisissez-en un autre avec --output."_s << QString();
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
    QTest::newRow("damaged records only")
        << QStringList{u"{racine}/abimees"_s} << racine << 1
        << u"1 fichier non lu :\n  - Le niveau inscrit dans le fichier de Noé"_s << QString();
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
    const auto avant = contenu(donnees);

    QVERIFY(QDir::setCurrent(remplacer(dansLeDossier)));
    const Lancement l = lancer(arguments);
    QVERIFY(QDir::setCurrent(m_dossierAvant));

    QCOMPARE(l.code, code);
    QVERIFY2((code == kSortieReussie ? l.sortie : l.erreurs).contains(remplacer(message)),
             qPrintable(l.sortie + l.erreurs));
    if (code == kSortieReussie)
        QCOMPARE(l.erreurs, QString());
    if (code == kSortieUsage)
        QVERIFY(l.erreurs.endsWith(u"Pour l'aide : complements-bilan --help\n"_s));
    QCOMPARE(contenu(donnees), avant);
    if (!bilan.isEmpty()) {
        QCOMPARE(lireOctets(remplacer(bilan) + u"/bilan.csv"_s),
                 lireOctets(QFINDTESTDATA("fixtures/classe/bilan.csv")));
        QVERIFY(QFile::exists(remplacer(bilan) + u"/bilan.html"_s));
    } else {
        QVERIFY(!QFile::exists(racine + u"/bilan.csv"_s));
    }
}

QTEST_GUILESS_MAIN(TestBilan)
#include "tst_bilan.moc"
