#include "classe/fenetre/etat.h"
#include "classe/fenetre/fenetreclasse.h"
#include "classe/fenetre/modeleclasse.h"
#include "journaux_de_test.h"
#include "players/fiche.h"
#include "players/ligneresultat.h"
#include "players/verrou.h"
#include "seance/suiviclasse.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QSysInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Thursday 5 March 2009, 10:30: the teacher's clock.
QDateTime maintenant()
{
    return {QDate(2009, 3, 5), QTime(10, 30)};
}

void ecrire(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(chemin));
    QCOMPARE(f.write(octets), octets.size());
}

// A record at `niveau` with `parties` games, the last one scoring `points`: the first on the
// Sunday before the teacher's week, the second on its Monday, the others on its Thursday.
QByteArray fiche(int niveau, int parties, int points = 7)
{
    static const char* const kJours[] = {"01/03/2009", "02/03/2009", "05/03/2009"};
    QByteArray octets = "*_*\r\n" + QByteArray::number(niveau) + "\r\nTes r\xc3\xa9sultats :\r\n";
    for (int i = 0; i < parties; ++i)
        octets += ligneFichier(ligneResultat(QString::fromLatin1(kJours[std::min(i, 2)]), niveau,
                                             20, 59, i + 1 == parties ? points : 3));
    return octets;
}

// The window as the program wires it, on a class folder, refreshed every few milliseconds.
struct Classe {
    QTemporaryDir racine;
    QString dossier = racine.path() + "/Eleve/";
    FenetreClasse fenetre;
    std::unique_ptr<SuiviClasse> suivi;

    Classe()
    {
        QDir().mkpath(dossier);
        ecrire(dossier + "Ana", fiche(3, 4, 9));
        ecrire(dossier + "Léo", fiche(1, 2));
        ecrire(dossier + "Zoé", fiche(5, 7));
        QFile::setPermissions(dossier + "Zoé", QFile::ReadOwner);
    }
    void demarrer()
    {
        suivi = std::make_unique<SuiviClasse>(dossier, donneesDuPoste(), 10ms, maintenant);
        relierSuivi(fenetre, *suivi);
        suivi->demarrer();
        fenetre.show();
    }
    QAbstractItemModel* vue() const { return fenetre.table()->model(); }
    // The text shown at `ligne`, `colonne` of the view, as sorted.
    QString texte(int ligne, int colonne) const
    {
        return vue()->index(ligne, colonne).data().toString();
    }
    QStringList noms() const
    {
        QStringList noms;
        for (int i = 0; i < vue()->rowCount(); ++i)
            noms.append(texte(i, ModeleClasse::Nom));
        return noms;
    }
};

QString texteLieuDe(const Classe& c, const QString& nom)
{
    const int ligne = static_cast<int>(c.noms().indexOf(nom));
    return ligne < 0 ? QStringLiteral("(absente)") : c.texte(ligne, ModeleClasse::Lieu);
}

} // namespace

class TestFenetreClasse : public QObject {
    Q_OBJECT

private slots:
    void afficheLaClasse();
    void gardeLeTriEtLeChoixAuRafraichissement();
    void auClavierEtAuLecteurDEcran();
    void tientSurUnPetitEcranEtGrossit();
    void dossierPerduPuisRetrouve();
    void uneEleveQuiJoueSurUnAutrePoste();
    void commandeEtatPourLesScripts();
};

void TestFenetreClasse::afficheLaClasse()
{
    Classe c;
    c.demarrer();
    QTRY_COMPARE(c.vue()->rowCount(), 3);
    QCOMPARE(c.fenetre.windowTitle(), QStringLiteral("La classe"));
    QCOMPARE(c.noms(), (QStringList{"Ana", "Léo", "Zoé"}));
    QCOMPARE(c.texte(0, ModeleClasse::Niveau), QStringLiteral("3"));
    QCOMPARE(c.texte(0, ModeleClasse::Parties), QStringLiteral("4"));
    QCOMPARE(c.texte(0, ModeleClasse::Semaine), QStringLiteral("3"));
    QCOMPARE(c.texte(1, ModeleClasse::Semaine), QStringLiteral("1"));
    QCOMPARE(c.texte(0, ModeleClasse::Derniere), QStringLiteral("05/03/2009"));
    QCOMPARE(c.texte(0, ModeleClasse::Points), QStringLiteral("9"));
    QCOMPARE(c.texte(0, ModeleClasse::Etat), QString());
    QCOMPARE(c.texte(2, ModeleClasse::Etat), QStringLiteral("gelée"));
    // The actions wait for the program to wire them.
    for (QAction* action : c.fenetre.menuEleve()->actions())
        QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
}

void TestFenetreClasse::gardeLeTriEtLeChoixAuRafraichissement()
{
    Classe c;
    c.demarrer();
    QTRY_COMPARE(c.vue()->rowCount(), 3);
    // By games, most first: Zoé 7, Ana 4, Léo 2.
    c.fenetre.table()->sortByColumn(ModeleClasse::Parties, Qt::DescendingOrder);
    QCOMPARE(c.noms(), (QStringList{"Zoé", "Ana", "Léo"}));
    c.fenetre.table()->selectRow(2);
    QCOMPARE(c.fenetre.eleveChoisi(), QByteArray("L\xc3\xa9o"));

    // Léo plays eight games more, and Bea joins the class: Léo now comes first.
    ecrire(c.dossier + "Léo", fiche(1, 10));
    ecrire(c.dossier + "Bea", fiche(1, 1));
    QTRY_COMPARE(c.vue()->rowCount(), 4);
    QTRY_COMPARE(c.noms(), (QStringList{"Léo", "Zoé", "Ana", "Bea"}));
    QCOMPARE(c.fenetre.eleveChoisi(), QByteArray("L\xc3\xa9o"));
    QCOMPARE(c.fenetre.table()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(c.fenetre.table()->selectionModel()->selectedRows().first().row(), 0);
    QCOMPARE(c.fenetre.table()->horizontalHeader()->sortIndicatorSection(),
             int{ModeleClasse::Parties});
    QCOMPARE(c.fenetre.table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Another pupil goes: the choice stays on Léo.
    QVERIFY(QFile::remove(c.dossier + "Ana"));
    QTRY_COMPARE(c.vue()->rowCount(), 3);
    QCOMPARE(c.fenetre.eleveChoisi(), QByteArray("L\xc3\xa9o"));
}

void TestFenetreClasse::auClavierEtAuLecteurDEcran()
{
    Classe c;
    c.demarrer();
    QTRY_COMPARE(c.vue()->rowCount(), 3);
    QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));

    // Named for a screen reader: the window, the search box, the table, the actions' bar.
    const auto nom = [](QObject* objet) {
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(objet);
        return interface ? interface->text(QAccessible::Name) : QString();
    };
    QCOMPARE(nom(&c.fenetre), QStringLiteral("La classe"));
    QCOMPARE(nom(c.fenetre.filtre()), QStringLiteral("Chercher un élève"));
    QCOMPARE(nom(c.fenetre.table()), QStringLiteral("Élèves de la classe"));
    QCOMPARE(nom(c.fenetre.findChild<QToolBar*>("actions")),
             QStringLiteral("Actions sur les élèves"));
    // A bare number in a cell is said with what it counts.
    QCOMPARE(c.vue()->index(0, ModeleClasse::Niveau).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("niveau 3"));
    QCOMPARE(c.vue()->index(0, ModeleClasse::Lieu).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("ne joue pas"));

    // Type in the search box, Tab to the table, arrows to choose.
    c.fenetre.filtre()->setFocus();
    QTest::keyClicks(c.fenetre.filtre(), "o");
    QCOMPARE(c.noms(), (QStringList{"Léo", "Zoé"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), c.fenetre.table());
    QTest::keyClick(c.fenetre.table(), Qt::Key_Down);
    QTest::keyClick(c.fenetre.table(), Qt::Key_Down);
    QCOMPARE(c.fenetre.eleveChoisi(), QByteArray("Zo\xc3\xa9"));

    // The sort from the menu, for who has no mouse: by level, then again the other way.
    QMenu* trier = nullptr;
    for (QAction* menu : c.fenetre.menuBar()->actions())
        for (QAction* sous : menu->menu()->actions())
            if (sous->menu() && sous->text() == QStringLiteral("&Trier par"))
                trier = sous->menu();
    QVERIFY(trier);
    trier->actions().at(ModeleClasse::Niveau)->trigger();
    QCOMPARE(c.noms(), (QStringList{"Léo", "Zoé"}));
    trier->actions().at(ModeleClasse::Niveau)->trigger();
    QCOMPARE(c.noms(), (QStringList{"Zoé", "Léo"}));
    QCOMPARE(c.fenetre.eleveChoisi(), QByteArray("Zo\xc3\xa9"));
}

void TestFenetreClasse::tientSurUnPetitEcranEtGrossit()
{
    Classe c;
    c.demarrer();
    QTRY_COMPARE(c.vue()->rowCount(), 3);
    QVERIFY(QTest::qWaitForWindowActive(&c.fenetre));
    // A netbook's 1024 × 600, a panel included.
    QVERIFY(c.fenetre.frameGeometry().width() <= 1024);
    QVERIFY(c.fenetre.frameGeometry().height() <= 570);
    QVERIFY(c.fenetre.minimumSizeHint().width() <= 1024);
    QVERIFY(c.fenetre.minimumSizeHint().height() <= 570);

    // For a projector: Ctrl++ makes the rows larger, Ctrl+0 brings them back.
    const int hauteur = c.fenetre.table()->rowHeight(0);
    const qreal points = c.fenetre.table()->font().pointSizeF();
    QTest::keyClick(&c.fenetre, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(&c.fenetre, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(c.fenetre.facteur(), 1.5);
    QCOMPARE(c.fenetre.table()->font().pointSizeF(), points * 1.5);
    QVERIFY(c.fenetre.table()->rowHeight(0) > hauteur);
    QTest::keyClick(&c.fenetre, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(c.fenetre.table()->font().pointSizeF(), points);
}

void TestFenetreClasse::dossierPerduPuisRetrouve()
{
    Classe c;
    c.demarrer();
    QTRY_COMPARE(c.vue()->rowCount(), 3);
    auto* etat = c.fenetre.findChild<QLabel*>("etat");
    QVERIFY(etat);
    QCOMPARE(etat->text(), QStringLiteral("3 élèves, 0 en jeu."));

    // The server goes away: the rows stay as last read, and the line says why.
    const QString ailleurs = c.racine.path() + "/ailleurs";
    QVERIFY(QDir().rename(c.dossier, ailleurs));
    QTRY_VERIFY(etat->text().startsWith(QStringLiteral("Impossible de lire le dossier ")));
    QCOMPARE(c.noms(), (QStringList{"Ana", "Léo", "Zoé"}));

    // Back, with a pupil more.
    QVERIFY(QDir().rename(ailleurs, c.dossier));
    ecrire(c.dossier + "Bea", fiche(1, 1));
    QTRY_COMPARE(etat->text(), QStringLiteral("4 élèves, 0 en jeu."));
    QCOMPARE(c.noms(), (QStringList{"Ana", "Bea", "Léo", "Zoé"}));
}

void TestFenetreClasse::uneEleveQuiJoueSurUnAutrePoste()
{
    Classe c;
    c.demarrer();
    QTRY_COMPARE(c.vue()->rowCount(), 3);
    QCOMPARE(texteLieuDe(c, "Ana"), QString());

    // A seat of its own, as another process: Ana plays three games there.
    QProcess poste;
    poste.start(QStringLiteral(COMPLEMENTS_POSTE), {c.dossier, "Ana", "3", "2"});
    const QString ici = QSysInfo::machineHostName() + QStringLiteral(" depuis ");
    QTRY_VERIFY_WITH_TIMEOUT(texteLieuDe(c, "Ana").startsWith(ici), 20000);
    QVERIFY(poste.waitForFinished(60000));
    QVERIFY2(poste.exitCode() == 0, poste.readAllStandardError().constData());
    // She is free again, and her games are counted.
    QTRY_COMPARE(texteLieuDe(c, "Ana"), QString());
    QTRY_COMPARE(c.texte(0, ModeleClasse::Parties), QStringLiteral("7"));
}

void TestFenetreClasse::commandeEtatPourLesScripts()
{
    Classe c;
    ecrire(c.dossier + "Tab\tNom", fiche(2, 1));
    // Léo plays on another machine's seat, which touched its lock just now.
    QVERIFY(QDir(c.dossier).mkdir(kDossierVerrous));
    InfosVerrou infos{"Léo",
                      "poste07",
                      4242,
                      1,
                      "00000000-0000-0000-0000-00000000beef",
                      QDateTime(QDate(2009, 3, 5), QTime(9, 2), Qt::UTC)};
    ecrire(Verrou::chemin(c.dossier, "Léo"), contenuVerrou(infos));
    QString sortie;
    QString erreurs;
    QTextStream flotSortie(&sortie);
    QTextStream flotErreurs(&erreurs);
    QCOMPARE(commandeEtat(c.dossier, donneesDuPoste(), QDate(2009, 3, 2), flotSortie, flotErreurs),
             0);
    QCOMPARE(erreurs, QString());
    QCOMPARE(
        sortie.split(u'\n'),
        (QStringList{
            "Ana\t3\t4\t3\t05/03/2009\t9\tlibre\t\t\t0\t0\tordinaire\t",
            "Léo\t1\t2\t1\t02/03/2009\t7\tjoue\tposte07\t2009-03-05T09:02:00Z\t0\t0\tordinaire\t",
            "Tab\\tNom\t2\t1\t0\t01/03/2009\t7\tlibre\t\t\t0\t0\tordinaire\t"
            "une tabulation ne peut pas être dans un nom",
            "Zoé\t5\t7\t6\t05/03/2009\t7\tlibre\t\t\t0\t0\tgelee\t",
            "",
        }));

    sortie.clear();
    QCOMPARE(commandeEtat(c.racine.path() + "/absent/", donneesDuPoste(), flotSortie, flotErreurs),
             1);
    QCOMPARE(sortie, QString());
    QVERIFY2(erreurs.startsWith(QStringLiteral("Impossible de lire le dossier ")),
             qPrintable(erreurs));
}

QTEST_MAIN(TestFenetreClasse)
#include "tst_fenetreclasse.moc"
