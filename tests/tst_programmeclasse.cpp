// The teacher's program as main builds it (ProgrammeClasse): each action taken from the window's
// menus with its dialogs answered, on a free pupil, then against a headless seat playing the
// same pupil in another process: refused with the seat's words, done by itself once she is
// free, or done at once after freeing her; no game lost. tests/smb.sh runs the held-pupil
// tests again on a Samba share (ctest -R programmeclasse_smb).

#include "classe/fenetre/fenetreclasse.h"
#include "classe/fenetre/modeleclasse.h"
#include "classe/programmeclasse.h"
#include "journaux_de_test.h"
#include "octets.h"
#include "players/fiche.h"
#include "players/sauvegarde.h"
#include "players/verrou.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace std::chrono_literals;
using Action = FenetreClasse::Action;

namespace {

// The bytes c3 a0 are UTF-8 for "à"; the space after them ends the hex escape, which would take in
// a digit that followed directly. The words "point(s)" are what partiesDe() counts, so Ana starts
// with one game.
const QByteArray kPartie = "05/03/2009 -> Niveau 2. Nombres 20 \xc3\xa0 59 : 7 point(s).";
// Name of Ana's backup, in UTC. The restore row expects 09-35-00Z to be listed as 10:35:00, so it
// passes in a zone one hour ahead of UTC on that date.
const QString kVersion = QStringLiteral("000001_2009-03-04T09-35-00-123Z");

// How one modal window is answered; it notes what it saw.
using Reponse = std::function<void(QWidget*, QStringList&)>;

// A QVERIFY that fails in an answer leaves only the lambda. The dialog then stays open, and the
// next tick of Repondeur hands it to the next answer, or rejects it when none is left.
Reponse entier(int valeur)
{
    return [valeur](QWidget* w, QStringList&) {
        auto* d = qobject_cast<QInputDialog*>(w);
        QVERIFY(d);
        d->setIntValue(valeur);
        d->accept();
    };
}

// One answer serves a note, the name of an archived pupil and a pasted list of several lines. Like
// entier() it adds nothing to `vus`, which matters to tests that read the notes by index.
Reponse texte(const QString& valeur)
{
    return [valeur](QWidget* w, QStringList&) {
        auto* d = qobject_cast<QInputDialog*>(w);
        QVERIFY(d);
        d->setTextValue(valeur);
        d->accept();
    };
}

// Clicks the message box's button whose text, without its shortcut mark, is `libelle`.
Reponse bouton(const QString& libelle)
{
    return [libelle](QWidget* w, QStringList& vus) {
        auto* boite = qobject_cast<QMessageBox*>(w);
        QVERIFY(boite);
        // Noted before the click, and before the button is looked for, so the box's words are
        // there to read even when no button matches.
        vus.append(boite->text() + u'\n' + boite->informativeText());
        for (QAbstractButton* b : boite->buttons())
            if (b->text().remove(u'&') == libelle) {
                // The return matters: running off the end of the loop is what reports a missing
                // button.
                b->click();
                return;
            }
        QFAIL(qPrintable(QStringLiteral("pas de bouton %1 : %2").arg(libelle, boite->text())));
    };
}

const Reponse kAnnuler = bouton(QStringLiteral("Annuler"));
const Reponse kOk = bouton(QStringLiteral("OK"));

// Chooses the version at `rang` in the versions dialog, noting what it says restoring changes.
Reponse version(int rang)
{
    // Adds two notes, the row's text and then the preview, so the box that follows is the third.
    // item() gives null past the end of the list: `rang` must be a row that exists.
    return [rang](QWidget* w, QStringList& vus) {
        QCOMPARE(w->objectName(), QStringLiteral("dialogueVersions"));
        auto* liste = w->findChild<QListWidget*>(QStringLiteral("versions"));
        QVERIFY(liste);
        vus.append(liste->item(rang)->text());
        liste->setCurrentRow(rang);
        // Read after the row is chosen, since the preview has to speak of that row.
        vus.append(w->findChild<QLabel*>(QStringLiteral("apercu"))->text());
        qobject_cast<QDialog*>(w)->accept();
    };
}

Reponse fichier(const QString& chemin)
{
    // The path is resolved when the dialog is answered, not when the data row is built: the
    // temporary folder does not exist yet at that time. The test must have set the current folder
    // before the action.
    return [chemin](QWidget* w, QStringList&) {
        auto* d = qobject_cast<QFileDialog*>(w);
        QVERIFY(d);
        // Relative to the test's working folder.
        d->selectFile(QDir::current().absoluteFilePath(chemin));
        // QFileDialog makes accept() protected; it is public in QDialog, and being virtual the
        // call still reaches the file dialog's own version.
        static_cast<QDialog*>(d)->accept();
    };
}

// Answers each modal window as it opens, in order; one too many is closed and noted.
class Repondeur : public QObject {
    Q_OBJECT
public:
    explicit Repondeur(QList<Reponse> reponses) : m_reponses(std::move(reponses))
    {
        m_veille.setInterval(5);
        // trigger() does not return while a modal dialog runs its own event loop. This timer fires
        // inside that loop, which is how the answers get in; a Repondeur therefore has to exist
        // before the action is triggered.
        connect(&m_veille, &QTimer::timeout, this, [this] {
            // The window can already be the active modal one without being shown yet; it is then
            // left for a later tick.
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            // Without an answer the dialog's loop would never end and the test would hang, so the
            // window is rejected. The "(de trop)" mark is what the tests search for afterwards.
            if (m_reponses.isEmpty()) {
                auto* boite = qobject_cast<QMessageBox*>(w);
                vus.append(QStringLiteral("(de trop) ") +
                           (boite ? boite->text() : w->objectName()));
                qobject_cast<QDialog*>(w)->reject();
                return;
            }
            // The answer leaves the list before it runs, so toutesDonnees() tells that the last
            // answer was handed over, not that the action behind it has finished. Tests wait on
            // the result separately where it can come later.
            m_reponses.takeFirst()(w, vus);
        });
        m_veille.start();
        // The handler is set for the whole process: an openUrl() of a file goes to ouvrir()
        // instead of the desktop. The destructor has to remove it, or Qt would keep pointing at a
        // dead object.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "ouvrir");
    }
    ~Repondeur() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    bool toutesDonnees() const { return m_reponses.isEmpty(); }
    // What the windows said, in order: one entry for a message box, two for the versions dialog,
    // none for input or file dialogs. After {entier(6), bouton(...)} the box is thus entry 0. Read
    // it with value(), which gives an empty string when the entry is missing.
    QStringList vus;
    QList<QUrl> ouvertes;

public slots:
    // The browser, for the class report.
    void ouvrir(const QUrl& url) { ouvertes.append(url); }

private:
    QList<Reponse> m_reponses;
    QTimer m_veille;
};

// A class folder: Ana (level 2, one game, one backup at level 1 with none), Bob (level 1),
// Cléo frozen, and Dan in the archive; the program on it with short periods.
// tests/smb.sh names a folder on a mounted Samba share; else a local folder.
QString dossierDuPartage()
{
    return qEnvironmentVariable("COMPLEMENTS_DOSSIER_RESEAU");
}

// The order of the members counts: `dossier` is built from `racine`, and `programme`, declared
// last, is destroyed first, so the program is gone before its folder is removed.
struct Classe {
    QTemporaryDir racine{dossierDuPartage().isEmpty()
                             ? QDir::tempPath() + QStringLiteral("/classe-XXXXXX")
                             : dossierDuPartage() + QStringLiteral("/classe-XXXXXX")};
    // Keeps its final slash, because paths are made by appending the name directly: dossier +
    // "Ana".
    QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    std::unique_ptr<ProgrammeClasse> programme;

    Classe()
    {
        // smb.sh checks, after the run, that the server saw the files.
        racine.setAutoRemove(dossierDuPartage().isEmpty());
        QDir().mkpath(dossier + QStringLiteral(".archives"));
        ecrireOctets(dossier + "Ana", fiche(2, {kEntete, kPartie}));
        ecrireOctets(dossier + "Bob", fiche(1));
        // Written first, then made read-only just below: frozen here means that the file has lost
        // its write permission, which is also what the geler and dégeler rows look at.
        ecrireOctets(dossier + QStringLiteral("Cléo"), fiche(3));
        ::chmod(QFile::encodeName(dossier + QStringLiteral("Cléo")).constData(), 0444);
        ecrireOctets(dossier + ".archives/Dan", fiche(4));
        QDir().mkpath(dossierSauvegardes(dossier, QStringLiteral("Ana")));
        ecrireOctets(dossierSauvegardes(dossier, QStringLiteral("Ana")) + kVersion, fiche(1));
        // The clock is fixed at 5 March 2009, 10:30, the day of kPartie and the day after the
        // backup, so what the program takes from it does not change with the day of the run.
        programme = std::make_unique<ProgrammeClasse>(
            ReglagesClasse{dossier, donneesDuPoste(), 20ms, 20ms, PosteVerrou{},
                           [] { return QDateTime(QDate(2009, 3, 5), QTime(10, 30)); }});
        // Started once the files are in place. The table may still fill a little later, which is
        // why choisir() waits for the row.
        programme->demarrer();
    }

    FenetreClasse& fenetre() { return programme->fenetre(); }

    // Selects `nom`'s row as a click would.
    bool choisir(const QString& nom)
    {
        // Waits for the row up to qWaitFor()'s default of five seconds, and returns false if it
        // never comes. Callers wrap it in QVERIFY so that no action is taken on the wrong pupil.
        QTableView* table = fenetre().table();
        if (!QTest::qWaitFor([&] {
                return !table->model()
                            ->match(table->model()->index(0, 0), Qt::DisplayRole, nom, 1,
                                    Qt::MatchExactly)
                            .isEmpty();
            }))
            return false;
        // Looked up again after the wait instead of being carried out of it, so the index is taken
        // from the model as it stands now.
        const QModelIndex ligne =
            table->model()
                ->match(table->model()->index(0, 0), Qt::DisplayRole, nom, 1, Qt::MatchExactly)
                .first();
        table->selectRow(ligne.row());
        // Asks the window, not the table, whom it holds as chosen: that is the pupil an action
        // works on. It gives the name as file-name bytes, hence encodeName().
        return fenetre().eleveChoisi() == QFile::encodeName(nom);
    }

    QString annonce() { return fenetre().annonce()->text(); }
};

qsizetype partiesDe(const QString& dossier, const QString& nom)
{
    // Counts the text and does not parse lines: a note containing "point(s)" would count as a
    // game.
    return lireOctets(dossier + nom).count("point(s)");
}

using Constat = std::function<bool(const QString& dossier, const Repondeur&)>;

} // namespace

// Every test builds its own Classe, so none depends on another's files. Two kinds of seat hold
// Ana: a process that plays a given number of games and then ends by itself, and a Verrou in this
// process that holds her until liberer(), when the test must decide the moment.
class TestProgrammeClasse : public QObject {
    Q_OBJECT

private slots:
    void actionSurUneEleveLibre_data();
    void actionSurUneEleveLibre();
    void actionsSelonLeChoix();
    void tenueFaiteDesQueLibre_data();
    void tenueFaiteDesQueLibre();
    void attenteRelanceTantQueTenue();
    void attenteAnnulee();
    void fermerPendantUneAttente();
    void tenueLibereePuisFaite();
    void libererUnPosteEnMarche();
};

void TestProgrammeClasse::actionSurUneEleveLibre_data()
{
    QTest::addColumn<QString>("eleve");
    QTest::addColumn<int>("action");
    QTest::addColumn<QList<Reponse>>("reponses");
    QTest::addColumn<QString>("annonce"); // a part of the status line
    QTest::addColumn<Constat>("fait");

    // The column is an int, so the action is cast here and cast back in the test's body.
    const auto a = [](Action action) { return static_cast<int>(action); };
    // The game count is checked too: changing the level has to leave her earlier game in place.
    QTest::newRow("niveau") << "Ana" << a(Action::Niveau) << QList<Reponse>{entier(6)}
                            << "Ana : niveau 6." << Constat([](const QString& d, const Repondeur&) {
                                   return lireFiche(d, QStringLiteral("Ana")).niveau == 6 &&
                                          partiesDe(d, QStringLiteral("Ana")) == 1;
                               });
    QTest::newRow("note")
        << "Bob" << a(Action::Note) << QList<Reponse>{texte(QStringLiteral("revoir les dizaines"))}
        << "Note ajoutée à la fiche de Bob." << Constat([](const QString& d, const Repondeur&) {
               // Bob starts as fiche(1) with no header; his first note has to bring kEntete with
               // it.
               return lireOctets(d + "Bob") == fiche(1, {kEntete, "Note : revoir les dizaines"});
           });
    // The notes are, in order, the list's row, the preview and the question. The preview must
    // quote kPartie, the game that restoring takes away. Backups go from one to two, so the
    // restore itself has to add one.
    QTest::newRow("restaurer, ce qui change dit avant")
        << "Ana" << a(Action::Versions)
        << QList<Reponse>{version(0), bouton(QStringLiteral("Restaurer"))}
        << "Fiche de Ana restaurée : niveau 1, 0 partie(s)."
        << Constat([](const QString& d, const Repondeur& r) {
               // The list gives the local date and time; the change is told twice, in the list
               // and in the box that asks, before anything is written.
               return r.vus.value(0).startsWith(QStringLiteral("04/03/2009 à 10:35:00 — niveau "
                                                               "1 — 0 partie")) &&
                      r.vus.value(1).contains(QString::fromUtf8(kPartie)) &&
                      r.vus.value(2).contains(QStringLiteral("niveau 2 maintenant, 1 après")) &&
                      lireOctets(d + "Ana") == fiche(1) &&
                      sauvegardes(d, QStringLiteral("Ana")).size() == 2;
           });
    QTest::newRow("restaurer, refusé à la question")
        << "Ana" << a(Action::Versions) << QList<Reponse>{version(0), kAnnuler} << ""
        << Constat([](const QString& d, const Repondeur&) {
               return lireOctets(d + "Ana") == fiche(2, {kEntete, kPartie});
           });
    QTest::newRow("geler") << "Bob" << a(Action::Geler) << QList<Reponse>{}
                           << "La fiche de Bob est gelée"
                           << Constat([](const QString& d, const Repondeur&) {
                                  return !(QFile::permissions(d + "Bob") & QFile::WriteOwner);
                              });
    QTest::newRow("dégeler") << "Cléo" << a(Action::Degeler) << QList<Reponse>{}
                             << "La fiche de Cléo est dégelée."
                             << Constat([](const QString& d, const Repondeur&) {
                                    return (QFile::permissions(d + QStringLiteral("Cléo")) &
                                            QFile::WriteOwner) != 0;
                                });
    // Two answers, because the level is asked before the refusal is shown. entier() notes nothing,
    // so entry 0 is already the refusal.
    QTest::newRow("niveau d'une fiche gelée: refusé, dit pourquoi")
        << "Cléo" << a(Action::Niveau) << QList<Reponse>{entier(5), kOk}
        << "La fiche de Cléo est gelée (lecture seule)"
        << Constat([](const QString& d, const Repondeur& r) {
               return lireFiche(d, QStringLiteral("Cléo")).niveau == 3 &&
                      r.vus.value(0).startsWith(QStringLiteral("La fiche de Cléo est gelée"));
           });
    // Nothing on disk is looked at; the status line alone decides this row.
    QTest::newRow("libérer une élève libre")
        << "Bob" << a(Action::Liberer) << QList<Reponse>{} << "Bob n'est retenue par aucun poste."
        << Constat([](const QString&, const Repondeur&) { return true; });
    QTest::newRow("archiver") << "Bob" << a(Action::Archiver)
                              << QList<Reponse>{bouton(QStringLiteral("Archiver"))}
                              << "Bob est archivée"
                              << Constat([](const QString& d, const Repondeur&) {
                                     return !QFileInfo::exists(d + "Bob") &&
                                            QFileInfo::exists(d + ".archives/Bob");
                                 });
    QTest::newRow("ramener une archivée")
        << "" << a(Action::Desarchiver) << QList<Reponse>{texte(QStringLiteral("Dan"))}
        << "Dan est de retour dans la classe." << Constat([](const QString& d, const Repondeur&) {
               return lireOctets(d + "Dan") == fiche(4) && !QFileInfo::exists(d + ".archives/Dan");
           });
    // Five lines are pasted: Léa and Tom are enrolled, Tom without his spaces, the blank line
    // counts neither way, and two are refused. bob differs from Bob only by case, which Windows
    // file names do not tell apart, and CON is a name Windows reserves.
    QTest::newRow("inscrire une liste collée")
        << "" << a(Action::Inscrire)
        << QList<Reponse>{texte(QStringLiteral("Léa\r\n  Tom \r\n\r\nbob\r\nCON\r\n")), kOk}
        << "2 inscrits, 2 refusés." << Constat([](const QString& d, const Repondeur& r) {
               // The refused names are listed with their reason.
               const QString dit = r.vus.value(0);
               return dit.contains(QStringLiteral("Inscrit : Léa")) &&
                      dit.contains(QStringLiteral("Inscrit : Tom")) &&
                      dit.contains(QStringLiteral("Refusé : bob : ")) &&
                      dit.contains(QStringLiteral("Refusé : CON : ")) &&
                      lireOctets(d + QStringLiteral("Léa")) == fiche(1);
           });
    QTest::newRow("bilan: le CSV enregistré, la page ouverte")
        << "" << a(Action::Bilan) << QList<Reponse>{fichier(QStringLiteral("BILAN/ce1.csv"))}
        << "Bilan écrit" << Constat([](const QString& d, const Repondeur& r) {
               // `d` ends in KAVRO/, so "../BILAN" is the folder beside it that the test creates.
               // The page takes the CSV's base name, and comparing the whole list of addresses
               // proves that it was opened exactly once.
               const QString html = QFileInfo(d + "../BILAN/ce1.html").absoluteFilePath();
               return lireOctets(d + "../BILAN/ce1.csv").contains("Ana") &&
                      lireOctets(html).contains("Ana") &&
                      r.ouvertes == QList<QUrl>{QUrl::fromLocalFile(html)};
           });
}

void TestProgrammeClasse::actionSurUneEleveLibre()
{
    QFETCH(QString, eleve);
    QFETCH(int, action);
    QFETCH(QList<Reponse>, reponses);
    QFETCH(QString, annonce);
    QFETCH(Constat, fait);
    Classe c;
    QDir().mkpath(c.racine.path() + QStringLiteral("/BILAN"));
    // fichier() resolves its relative path against this folder, so it has to be set before the
    // action runs.
    QDir::setCurrent(c.racine.path());
    // Rows for the whole class name no pupil; Ana is chosen all the same, so they run with a
    // selection present.
    QVERIFY(c.choisir(eleve.isEmpty() ? QStringLiteral("Ana") : eleve));
    Repondeur repondeur(reponses);
    QAction* geste = c.fenetre().action(static_cast<Action>(action));
    // An action that was disabled ignores trigger(): without this check the failure would show up
    // later as answers never used.
    QVERIFY(geste->isEnabled());
    geste->trigger();
    QTRY_VERIFY(repondeur.toutesDonnees());
    QVERIFY2(c.annonce().contains(annonce), qPrintable(c.annonce()));
    QVERIFY2(fait(c.dossier, repondeur), qPrintable(repondeur.vus.join(u'|')));
    // Nothing asked that the row did not expect.
    QVERIFY2(!repondeur.vus.join(u'|').contains(QStringLiteral("(de trop)")),
             qPrintable(repondeur.vus.join(u'|')));
    // The window shows the change at once.
    QCOMPARE(c.fenetre().attente()->isVisible(), false);
}

void TestProgrammeClasse::actionsSelonLeChoix()
{
    Classe c;
    // Ana, Bob and Cléo: neither Dan nor the .archives folder may appear as a row.
    QTRY_VERIFY(c.fenetre().table()->model()->rowCount() == 3);
    // Nothing chosen: only the class's actions.
    QCOMPARE(c.fenetre().action(Action::Niveau)->isEnabled(), false);
    QCOMPARE(c.fenetre().action(Action::Inscrire)->isEnabled(), true);
    QCOMPARE(c.fenetre().action(Action::Bilan)->isEnabled(), true);
    QVERIFY(c.choisir(QStringLiteral("Bob")));
    // Bob is neither held nor frozen, yet Liberer and Degeler are enabled: the menus follow the
    // selection, not the pupil's state.
    for (const Action a : {Action::Niveau, Action::Note, Action::Versions, Action::Liberer,
                           Action::Geler, Action::Degeler, Action::Archiver})
        QVERIFY(c.fenetre().action(a)->isEnabled());
}

void TestProgrammeClasse::tenueFaiteDesQueLibre_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QList<Reponse>>("avant"); // the action's own dialogs
    // Also called while the change is still waiting, and must be false then: a row has to aim at
    // something Ana does not have yet, such as level 6 when she is at 2.
    QTest::addColumn<Constat>("fait");

    const auto a = [](Action action) { return static_cast<int>(action); };
    QTest::newRow("niveau") << a(Action::Niveau) << QList<Reponse>{entier(6)}
                            << Constat([](const QString& d, const Repondeur&) {
                                   return lireFiche(d, QStringLiteral("Ana")).niveau == 6;
                               });
    QTest::newRow("note") << a(Action::Note) << QList<Reponse>{texte(QStringLiteral("bravo"))}
                          << Constat([](const QString& d, const Repondeur&) {
                                 // endsWith() asks for more than presence: the note must come
                                 // after the games the seat wrote.
                                 return lireOctets(d + "Ana").endsWith("Note : bravo\r\n");
                             });
    QTest::newRow("geler") << a(Action::Geler) << QList<Reponse>{}
                           << Constat([](const QString& d, const Repondeur&) {
                                  return !(QFile::permissions(d + "Ana") & QFile::WriteOwner);
                              });
}

void TestProgrammeClasse::tenueFaiteDesQueLibre()
{
    QFETCH(int, action);
    QFETCH(QList<Reponse>, avant);
    QFETCH(Constat, fait);
    Classe c;
    QVERIFY(c.choisir(QStringLiteral("Ana")));
    // A seat of its own, as another process, plays Ana.
    QProcess poste;
    // The third argument is the number of games the seat plays, as the final count of 1 + 6 shows.
    poste.start(QStringLiteral(COMPLEMENTS_POSTE), {c.dossier, "Ana", "6", "2"});
    // The action must not start before the lock is seen alive, or it would find Ana free and be
    // done at once. ligneChoisie() can be null, so it is tested first.
    QTRY_VERIFY_WITH_TIMEOUT(c.fenetre().ligneChoisie() &&
                                 c.fenetre().ligneChoisie()->lieu.etat == EtatVerrou::Vivant,
                             20000);
    const QByteArray pendant = lireOctets(c.dossier + "Ana");
    Repondeur repondeur(avant + QList<Reponse>{bouton(QStringLiteral("Dès qu'elle est libre"))});
    c.fenetre().action(static_cast<Action>(action))->trigger();
    QTRY_VERIFY(repondeur.toutesDonnees());
    // Refused with the seat's words, and waiting: the status line says so.
    QVERIFY2(repondeur.vus.value(0).startsWith(
                 QStringLiteral("Ana joue sur %1 depuis ").arg(QSysInfo::machineHostName())),
             qPrintable(repondeur.vus.value(0)));
    QVERIFY(c.fenetre().attente()->isVisible());
    QVERIFY2(c.fenetre().attente()->text().startsWith(QStringLiteral("En attente : ")),
             qPrintable(c.fenetre().attente()->text()));
    QVERIFY(!fait(c.dossier, repondeur));
    // Only the first line is compared, since the seat may add games between the two readings.
    QVERIFY(lireOctets(c.dossier + "Ana").startsWith(pendant.left(pendant.indexOf("\r\n"))));

    // waitForFinished() blocks this thread without running its event loop, so the window's timers
    // stand still until the QTRY below lets them fire.
    QVERIFY(poste.waitForFinished(60000));
    QVERIFY2(poste.exitCode() == 0, poste.readAllStandardError().constData());
    // Done by itself once she is free, and no game lost.
    QTRY_VERIFY_WITH_TIMEOUT(fait(c.dossier, repondeur), 10000);
    QTRY_VERIFY(!c.fenetre().attente()->isVisible());
    QCOMPARE(partiesDe(c.dossier, QStringLiteral("Ana")), 1 + 6);
    QVERIFY(!repondeur.vus.join(u'|').contains(QStringLiteral("(de trop)")));
}

void TestProgrammeClasse::attenteRelanceTantQueTenue()
{
    Classe c;
    QVERIFY(c.choisir(QStringLiteral("Ana")));
    // Another machine's seat, in this process, holds her until it lets her go.
    Verrou siege(PosteVerrou{QStringLiteral("poste07")});
    // No wait for the table to show the lock: the refusal has to come when the action is tried,
    // whatever the row says.
    siege.prendre(c.dossier, QStringLiteral("Ana"));
    Repondeur repondeur({entier(6), bouton(QStringLiteral("Dès qu'elle est libre"))});
    c.fenetre().action(Action::Niveau)->trigger();
    QTRY_VERIFY(repondeur.toutesDonnees());
    // Tried again and refused again, the line says by whom; nothing written meanwhile.
    QTRY_VERIFY(c.fenetre().attente()->text().contains(QStringLiteral("Ana joue sur poste07")));
    // Five times the 20 ms periods set in Classe, time enough for a wrong write to show. qWait()
    // keeps the event loop running; a plain sleep would stop the timers and prove nothing.
    QTest::qWait(100);
    QCOMPARE(lireFiche(c.dossier, QStringLiteral("Ana")).niveau, 2);
    QVERIFY(c.fenetre().attente()->isVisible());
    siege.liberer();
    QTRY_COMPARE(lireFiche(c.dossier, QStringLiteral("Ana")).niveau, 6);
    QTRY_VERIFY(!c.fenetre().attente()->isVisible());
    QCOMPARE(c.annonce(), QStringLiteral("Ana : niveau 6."));
}

void TestProgrammeClasse::attenteAnnulee()
{
    Classe c;
    QVERIFY(c.choisir(QStringLiteral("Ana")));
    QProcess poste;
    poste.start(QStringLiteral(COMPLEMENTS_POSTE), {c.dossier, "Ana", "4", "2"});
    QTRY_VERIFY_WITH_TIMEOUT(c.fenetre().ligneChoisie() &&
                                 c.fenetre().ligneChoisie()->lieu.etat == EtatVerrou::Vivant,
                             20000);
    Repondeur repondeur({entier(6), bouton(QStringLiteral("Dès qu'elle est libre"))});
    c.fenetre().action(Action::Niveau)->trigger();
    QTRY_VERIFY(c.fenetre().attente()->isVisible());
    // Checked just after without a QTRY: cancelling has to take effect within the click.
    c.fenetre().annulerAttente()->click();
    QVERIFY(!c.fenetre().attente()->isVisible());
    QVERIFY2(c.annonce().startsWith(QStringLiteral("Annulé : mettre Ana au niveau 6")),
             qPrintable(c.annonce()));
    // The seat must end first: with Ana free, a change that was not really cancelled would now go
    // through and put her at 6.
    QVERIFY(poste.waitForFinished(60000));
    QCOMPARE(poste.exitCode(), 0);
    // Given time to do it, nothing comes.
    QTest::qWait(200);
    QCOMPARE(lireFiche(c.dossier, QStringLiteral("Ana")).niveau, 2);
    QCOMPARE(partiesDe(c.dossier, QStringLiteral("Ana")), 1 + 4);
}

// Closing the window while a change waits for a pupil asks first; kept open, the wait goes on;
// closed, nothing is done behind the teacher's back.
void TestProgrammeClasse::fermerPendantUneAttente()
{
    Classe c;
    QVERIFY(c.choisir(QStringLiteral("Ana")));
    Verrou siege(PosteVerrou{QStringLiteral("poste07")});
    siege.prendre(c.dossier, QStringLiteral("Ana"));
    // Four answers over three calls: the level and the refusal for trigger(), then one for each
    // close(). The first close() is refused, the second goes through.
    Repondeur repondeur({entier(6), bouton(QStringLiteral("Dès qu'elle est libre")), kAnnuler,
                         bouton(QStringLiteral("Fermer quand même"))});
    c.fenetre().action(Action::Niveau)->trigger();
    QTRY_VERIFY(c.fenetre().attente()->isVisible());
    QVERIFY(!c.fenetre().close());
    QVERIFY(c.fenetre().isVisible());
    QVERIFY(c.fenetre().attente()->isVisible());
    // Has to be read before the second close(), whose question would become the last note.
    QVERIFY2(repondeur.vus.constLast().contains(QStringLiteral("mettre Ana au niveau 6")),
             qPrintable(repondeur.vus.constLast()));
    QVERIFY(c.fenetre().close());
    QVERIFY(repondeur.toutesDonnees());
    // Released only after the window is closed: from here the lock no longer stops the change, so
    // level 2 after the wait shows that it was dropped.
    siege.liberer();
    QTest::qWait(200);
    QCOMPARE(lireFiche(c.dossier, QStringLiteral("Ana")).niveau, 2);
}

void TestProgrammeClasse::tenueLibereePuisFaite()
{
    Classe c;
    QVERIFY(c.choisir(QStringLiteral("Ana")));
    QProcess poste;
    poste.start(QStringLiteral(COMPLEMENTS_POSTE), {c.dossier, "Ana", "6", "2"});
    QTRY_VERIFY_WITH_TIMEOUT(c.fenetre().ligneChoisie() &&
                                 c.fenetre().ligneChoisie()->lieu.etat == EtatVerrou::Vivant,
                             20000);
    // The refusal offers to free her, and a second box asks to confirm; that one is entry 1 of the
    // notes.
    Repondeur repondeur(
        {entier(7), bouton(QStringLiteral("La libérer")), bouton(QStringLiteral("Libérer"))});
    c.fenetre().action(Action::Niveau)->trigger();
    QTRY_VERIFY(repondeur.toutesDonnees());
    // Freeing a running seat is asked first, saying its game waits in its journal.
    QVERIFY2(repondeur.vus.value(1).contains(QStringLiteral("journal")),
             qPrintable(repondeur.vus.value(1)));
    // Checked before waiting for the seat's process to end: the level must not depend on the seat
    // being done.
    QTRY_COMPARE(lireFiche(c.dossier, QStringLiteral("Ana")).niveau, 7);
    QVERIFY(poste.waitForFinished(60000));
    QVERIFY2(poste.exitCode() == 0, poste.readAllStandardError().constData());
    // Every game of the seat reaches her record, at once or through its journal.
    QTRY_COMPARE_WITH_TIMEOUT(partiesDe(c.dossier, QStringLiteral("Ana")), 1 + 6, 10000);
}

void TestProgrammeClasse::libererUnPosteEnMarche()
{
    Classe c;
    QVERIFY(c.choisir(QStringLiteral("Ana")));
    QProcess poste;
    poste.start(QStringLiteral(COMPLEMENTS_POSTE), {c.dossier, "Ana", "6", "2"});
    QTRY_VERIFY_WITH_TIMEOUT(c.fenetre().ligneChoisie() &&
                                 c.fenetre().ligneChoisie()->lieu.etat == EtatVerrou::Vivant,
                             20000);
    // Said no: the seat keeps her.
    {
        // The braces destroy this Repondeur before the next one is made. Two at once would both
        // poll the same window, and the first one's end would remove the other's file handler.
        Repondeur repondeur({kAnnuler});
        c.fenetre().action(Action::Liberer)->trigger();
        QTRY_VERIFY(repondeur.toutesDonnees());
        QVERIFY2(repondeur.vus.value(0).startsWith(QStringLiteral("Ana joue sur ")),
                 qPrintable(repondeur.vus.value(0)));
        // One lock file, Ana's, is still there after the refusal.
        QVERIFY(QDir(c.dossier + ".verrous").entryList(QDir::Files).size() == 1);
    }
    Repondeur repondeur({bouton(QStringLiteral("Libérer"))});
    c.fenetre().action(Action::Liberer)->trigger();
    QTRY_VERIFY(repondeur.toutesDonnees());
    QVERIFY2(c.annonce().startsWith(QStringLiteral("Ana est libérée ; %1 garde sa partie")
                                        .arg(QSysInfo::machineHostName())),
             qPrintable(c.annonce()));
    QVERIFY(poste.waitForFinished(60000));
    QVERIFY2(poste.exitCode() == 0, poste.readAllStandardError().constData());
    // The games kept aside can be added after the seat has ended, hence a wait of up to ten
    // seconds for 1 + 6.
    QTRY_COMPARE_WITH_TIMEOUT(partiesDe(c.dossier, QStringLiteral("Ana")), 1 + 6, 10000);
}

// Creates a QApplication, which the windows and dialogs need; the guiless variant would not do
// here.
QTEST_MAIN(TestProgrammeClasse)
#include "tst_programmeclasse.moc"
