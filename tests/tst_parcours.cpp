/*
 * Plays whole games through the real window and compares the step of the Seance, the widgets and
 * the record files on disk. A Fenetre starts with the records it is given; choisir loads a pupil,
 * BitBtn1 prepares a game, commence starts it, marquer scores points and finirPartie ends it. The
 * order matters, since the buttons answer only in the right step. Other tests put a fault in the
 * way of the recording, check that the points are kept, then lift the fault and try again.
 */
#include "fenetre.h"
#include "octets.h"

#include <QListWidget>
#include <QRegularExpression>

#include <csignal>
#include <sys/resource.h>

// Each test makes its own Fenetre with its own records, so none relies on what another one
// recorded.
class TestParcours : public QObject {
    Q_OBJECT
private slots:
    void routeEntiereDeDeuxParties();
    void promotionAuDernierNiveau();
    void commandeDeNiveauPendantUneBonnePartie_data();
    void commandeDeNiveauPendantUneBonnePartie();
    void commandesIgnoreesSousGarde();
    void etatInactif();
    void uneLigneParPartie();
    void enregistrementRateGardeTout_data();
    void enregistrementRateGardeTout();
    void rechargementMontreLeJoueurEcrit();
    void frappeChargeChaquePrefixe();
    void nomTapeDansUneAutreCasse_data();
    void nomTapeDansUneAutreCasse();
    void reprendreLeNomAffiche();
    void fermetureAvecUnNomDansLaListe();
    void ligneDeNiveauAbimee();
    void joueurNull();
    void commandeDeNiveauArreteLaPause();
    void quitterEnregistreLaPartie();
    void texteDuMemoReecrit();
    void inscription_data();
    void inscription();
    void listeDansLOrdreDuDossier();
};

namespace {

// Drops the one empty piece that follows the final line end, and only that one, so a blank last
// line of a record still counts. A new record, "*_*", "1" and the heading, splits into four pieces
// and gives three lines.
QStringList lignes(const QByteArray& contenu)
{
    QStringList l = QString::fromUtf8(contenu).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// The title is spelled out here instead of being asked of the program, so a change in its wording
// makes the tests fail.
QString titre(const QString& joueur, int niveau)
{
    return QStringLiteral(" Trouver la différence par compléments successifs. Tu es %1 et tu "
                          "joues au niveau %2.")
        .arg(joueur)
        .arg(niveau);
}

// Autre is a mix of widgets that fits no step, such as two panels shown at once. No known step
// maps to it, so a half-finished change of panel fails the comparison.
enum class Ecran { Entry, Ready, Playing, Finished, Idle, Autre };

// The panel the window shows at each step of the Seance.
Ecran ecranDe(Seance::Etat etape)
{
    // There is no default branch, so a compiler can warn when a step is added to the Seance and
    // not here.
    switch (etape) {
    case Seance::Etat::Accueil:
        return Ecran::Entry;
    case Seance::Etat::Prete:
        return Ecran::Ready;
    case Seance::Etat::EnJeu:
        return Ecran::Playing;
    case Seance::Etat::Fin:
        return Ecran::Finished;
    case Seance::Etat::Vide:
        return Ecran::Idle;
    }
    return Ecran::Autre;
}

// The Seance's step, and the window showing that step's panel.
#define QCOMPARE_ETAPE(w, attendue)                                                                \
    do {                                                                                           \
        QCOMPARE((w).programme->seance.etape(), attendue);                                         \
        QCOMPARE(ecran(*(w).f), ecranDe(attendue));                                                \
    } while (false)

// Works out the panel from the widgets alone, without asking the Seance. Each branch names the
// panels that must be hidden as well as the one that shows, so no two branches can both match.
Ecran ecran(const TForm1& f)
{
    // isHidden reads the widget's own flag; isVisible would also depend on whether the window
    // around it is shown.
    const bool e = !f.Entree->isHidden(), c = !f.commence->isHidden(), fi = !f.Fini->isHidden();
    const bool t = f.Timer2->isActive();
    if (e && !c && !fi && !t && !f.Edit1->isEnabled() && !f.BitBtn5->isEnabled())
        return Ecran::Entry;
    if (!e && c && !fi && !t && f.Edit1->isEnabled() && !f.BitBtn5->isEnabled())
        return Ecran::Ready;
    // A running Timer2 and an enabled BitBtn5 mark this step. It is the one branch that does not
    // look at Edit1.
    if (!e && !c && !fi && t && f.BitBtn5->isEnabled())
        return Ecran::Playing;
    if (!e && !c && fi && !t && !f.Edit1->isEnabled() && !f.BitBtn5->isEnabled())
        return Ecran::Finished;
    // Differs from the end of a game only by the Fini panel being hidden.
    if (!e && !c && !fi && !t && !f.Edit1->isEnabled() && !f.BitBtn5->isEnabled())
        return Ecran::Idle;
    return Ecran::Autre;
}

using Geste = void (*)(const QByteArray& ancien);
using Relister = void (*)(Fenetre& w);

// What a gesture that ignores SIGXFSZ for a while gives back.
void (*g_signalAvant)(int) = SIG_DFL;

} // namespace

// Both function pointer types serve as test columns, which need a type known to the meta-type
// system.
Q_DECLARE_METATYPE(Geste)
Q_DECLARE_METATYPE(Relister)

void TestParcours::routeEntiereDeDeuxParties()
{
    Fenetre w;
    w.inscrire(QStringLiteral("Zoé"));
    QCOMPARE(Fenetre::lire(QStringLiteral("Zoé")), fiche(1));
    QCOMPARE(w.f->ComboBox1->currentText(), QStringLiteral("Qui joue ?"));
    QCOMPARE(w.etat->joueur, QStringLiteral("null")); // registering does not load
    QVERIFY(!w.f->BitBtn1->isEnabled());

    w.choisir(QStringLiteral("Zoé"));
    QCOMPARE(w.etat->joueur, QStringLiteral("Zoé"));
    QCOMPARE(w.f->Memo1->toPlainText(), QStringLiteral("Tes résultats :"));
    QVERIFY(w.f->BitBtn1->isEnabled());
    QCOMPARE(w.f->windowTitle(), titre(QStringLiteral("Zoé"), 1));

    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QCOMPARE_ETAPE(w, Seance::Etat::Prete);
    QVERIFY(!w.f->BitBtn1->isEnabled());
    QTest::keyClick(w.f, Qt::Key_Return); // "Commencer" is the default button
    QCOMPARE_ETAPE(w, Seance::Etat::EnJeu);
    // The period that the level table gives for level 1.
    QCOMPARE(w.f->Timer2->interval(), 3000);

    // Ten points are enough to move up; the second game below stops at nine and stays at its
    // level.
    w.marquer(10);
    w.finirPartie();
    QCOMPARE_ETAPE(w, Seance::Etat::Fin);
    // The level line already says 2, while the result line keeps the level and the range that were
    // played.
    QCOMPARE(
        lignes(Fenetre::lire(QStringLiteral("Zoé"))),
        (QStringList{"*_*", "2", "Tes résultats :",
                     QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 10 point(s).")}));
    QCOMPARE(w.f->Label4->text(), QStringLiteral("Bravo !\nTu passes au niveau 2."));
    // The text sets the label's width, so the label must be centred again after each change: its
    // left edge is half of what its width leaves of 363.
    QCOMPARE(w.f->Label4->x(), (363 - w.f->Label4->width()) / 2);
    // Recording empties the score and sets dejaSauve, which keeps the same game from being written
    // twice.
    QCOMPARE(w.etat->points, 0);
    QCOMPARE(w.etat->dejaSauve, 1);
    QCOMPARE(w.f->windowTitle(), titre(QStringLiteral("Zoé"), 2));

    QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton); // "Continuer"
    QCOMPARE_ETAPE(w, Seance::Etat::Prete);
    QCOMPARE(w.etat->nombreMin, 40);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(9);
    w.finirPartie();
    QCOMPARE(w.f->Label4->text(), QStringLiteral("Pas assez de points.\nTu restes au niveau 2."));
    QCOMPARE(
        lignes(Fenetre::lire(QStringLiteral("Zoé"))),
        (QStringList{"*_*", "2", "Tes résultats :",
                     QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 10 point(s)."),
                     QStringLiteral("05/03/2009 -> Niveau 2. Nombres 40 à 99 : 9 point(s).")}));
    QVERIFY(QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 10 point(s).")
                .contains(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} -> "))));

    QTest::mouseClick(w.f->BitBtn3, Qt::LeftButton); // "Autre joueur"
    QCOMPARE_ETAPE(w, Seance::Etat::Accueil);
    QVERIFY(w.f->BitBtn1->isEnabled()); // the recorded game reloaded the record

    // Set up before the last game, so that the count starts from zero and the click on "Quitter"
    // alone makes it 1.
    QSignalSpy quitter(w.f, &TForm1::quitterDemande);
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.finirPartie(); // 0 points: nothing written, and the panel says so
    QCOMPARE(w.f->Label4->text(),
             QStringLiteral("Pas de point cette fois :\nta fiche ne change pas."));
    QCOMPARE(w.f->Label4->x(), (363 - w.f->Label4->width()) / 2);
    // The marker, the level, the heading and two games make five lines; the game without points
    // added none.
    QCOMPARE(lignes(Fenetre::lire(QStringLiteral("Zoé"))).size(), 5);
    QTest::mouseClick(w.f->BitBtn4, Qt::LeftButton); // "Quitter"
    QCOMPARE(quitter.size(), 1);
    QCOMPARE(lignes(Fenetre::lire(QStringLiteral("Zoé"))).size(), 5);
    // One box for the end of each of the three games and no other, so no recording complained.
    QVERIFY(w.boites.textes().size() == 3 &&
            w.boites.textes().count(QStringLiteral("C'est fini pour cette fois.")) == 3);
}

void TestParcours::promotionAuDernierNiveau()
{
    Fenetre w({{QStringLiteral("Léo"), fiche(8)}});
    w.choisir(QStringLiteral("Léo"));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(10);
    w.finirPartie();
    // The record goes up to 9 although the table ends at 8. The cap comes in only when the next
    // game is prepared, which is why the message says 9 while the title and the numbers below are
    // those of level 8.
    QCOMPARE(lignes(Fenetre::lire(QStringLiteral("Léo"))).value(1), QStringLiteral("9"));
    QCOMPARE(lignes(Fenetre::lire(QStringLiteral("Léo"))).value(3),
             QStringLiteral("05/03/2009 -> Niveau 8. Nombres 99 à 199 : 10 point(s)."));
    QCOMPARE(w.f->Label4->text(), QStringLiteral("Bravo !\nTu passes au niveau 9."));
    QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton);
    QCOMPARE(w.etat->niveau, 8);
    QCOMPARE(w.f->windowTitle(), titre(QStringLiteral("Léo"), 8));
    QCOMPARE(w.etat->nombreMin, 99);
}

// Two changes of level meet here. The ten points first move the record up by one, then the command
// moves one level from there.
void TestParcours::commandeDeNiveauPendantUneBonnePartie_data()
{
    QTest::addColumn<int>("niveau");
    QTest::addColumn<bool>("suivant");
    QTest::addColumn<int>("fichier"); // level the record file says
    QTest::addColumn<int>("prepare"); // level of the game prepared
    QTest::addColumn<QString>("ligne");
    // Played at 5, the record says 6 after the ten points, and the next level after that is 7.
    QTest::newRow("next at 5") << 5 << true << 6 << 7
                               << QStringLiteral(
                                      "05/03/2009 -> Niveau 5. Nombres 60 à 139 : 10 point(s).");
    // The record says 8, and the next level would be 9, which the cap brings back to 8.
    QTest::newRow("next at 7, capped at 8")
        << 7 << true << 8 << 8
        << QStringLiteral("05/03/2009 -> Niveau 7. Nombres 50 à 199 : 10 point(s).");
    // The record says 5, and the level before it is 4: the pupil plays again at the level just
    // finished.
    QTest::newRow("previous at 4")
        << 4 << false << 5 << 4
        << QStringLiteral("05/03/2009 -> Niveau 4. Nombres 50 à 119 : 10 point(s).");
}

void TestParcours::commandeDeNiveauPendantUneBonnePartie()
{
    QFETCH(int, niveau);
    QFETCH(bool, suivant);
    Fenetre w({{QStringLiteral("Ana"), fiche(niveau)}});
    w.choisir(QStringLiteral("Ana"));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(10);
    (suivant ? w.f->MenuItem7 : w.f->MenuItem5)->trigger();
    // The command records the game and goes straight to the next one, without the end-of-game
    // panel.
    QCOMPARE_ETAPE(w, Seance::Etat::Prete);
    const QStringList l = lignes(Fenetre::lire(QStringLiteral("Ana")));
    // Three lines of a new record and a single result: the command did not record the game twice.
    QCOMPARE(l.size(), 4);
    QTEST(l[1].toInt(), "fichier");
    QTEST(l[3], "ligne");
    w.f->commenceClick();
    // Read after the start, so this also shows that starting the game leaves the prepared level
    // alone.
    QTEST(w.etat->niveau, "prepare");
}

void TestParcours::commandesIgnoreesSousGarde()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(1)}});
    // On the entry panel the level commands do nothing.
    w.choisir(QStringLiteral("Ana"));
    // Level 1 has a next level, so it is the step that blocks this command, not the lack of a
    // level to go to.
    w.f->MenuItem7->trigger();
    w.f->MenuItem5->trigger();
    QCOMPARE_ETAPE(w, Seance::Etat::Accueil);
    QCOMPARE(w.etat->niveau, 1);
    // At level 1 "Niveau précédent" leaves the game running, nothing recorded.
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(2);
    w.f->MenuItem5->trigger();
    QCOMPARE_ETAPE(w, Seance::Etat::EnJeu);
    QCOMPARE(w.etat->points, 2);
    QCOMPARE(lignes(Fenetre::lire(QStringLiteral("Ana"))).size(), 3);
    // On the end-of-game panel "Changer de joueur" does nothing.
    w.finirPartie();
    w.f->MenuItem6->trigger();
    QCOMPARE_ETAPE(w, Seance::Etat::Fin);
    // From "Ready", "Changer de joueur" goes back to the entry panel.
    QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton);
    w.f->MenuItem6->trigger();
    QCOMPARE_ETAPE(w, Seance::Etat::Accueil);
}

// Follows the level commands from the end-of-game panel into the step where no panel shows, and
// out of it again.
void TestParcours::etatInactif()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(1)}});
    w.choisir(QStringLiteral("Ana"));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.finirPartie();
    w.f->MenuItem5->trigger(); // no level below 1: only the panel goes
    QCOMPARE_ETAPE(w, Seance::Etat::Vide);
    // A second try at level 1 changes nothing, since the panel has already gone.
    w.f->MenuItem5->trigger();
    QCOMPARE_ETAPE(w, Seance::Etat::Vide);
    // From the empty step a command that finds a level prepares a game as usual, here at level 2.
    w.f->MenuItem7->trigger();
    QCOMPARE_ETAPE(w, Seance::Etat::Prete);
    QCOMPARE(w.etat->niveau, 2);
    w.finirPartie(); // not started: the clock is off, but ticks still end a game
    // This time there is a level below: 2 becomes 1, and a game is prepared instead of the screen
    // being left empty.
    w.f->MenuItem5->trigger();
    QCOMPARE_ETAPE(w, Seance::Etat::Prete);
    QCOMPARE(w.etat->niveau, 1);
    w.f->MenuItem6->trigger();
    QCOMPARE_ETAPE(w, Seance::Etat::Accueil);
}

void TestParcours::uneLigneParPartie()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(3)}});
    w.choisir(QStringLiteral("Ana"));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(4);
    w.finirPartie();
    // The game is already recorded when it ends. This direct call and the closing after it are two
    // more chances to write it again, and the record must still hold three lines and one result.
    w.f->sauveResultat();
    QCloseEvent fermeture;
    QApplication::sendEvent(w.f, &fermeture);
    QVERIFY(fermeture.isAccepted());
    QCOMPARE(lignes(Fenetre::lire(QStringLiteral("Ana"))).size(), 4);
}

void TestParcours::enregistrementRateGardeTout_data()
{
    // Puts the fault in place, then takes it away again; the record's old bytes are given.
    QTest::addColumn<Geste>("poser");
    QTest::addColumn<Geste>("lever");
    QTest::addColumn<bool>("ficheIntacte"); // else a folder stands in its place
    // Only a game that not even the journal of pending results takes keeps its points for a
    // retry. Past a few bytes every write fails (EFBIG), root's and the journal's too; a file
    // planted at the writing folder's place no longer stops a recording: the seat writes
    // through its own folder.
    QTest::newRow("no room for the new file") << Geste([](const QByteArray&) {
        // By default SIGXFSZ kills the process at the first write past the limit; ignored, it lets
        // the write fail with an error. The old handler goes into a global, because a function
        // without captures has no other way to pass it on to the one that lifts the fault.
        g_signalAvant = std::signal(SIGXFSZ, SIG_IGN);
        rlimit reduite{};
        ::getrlimit(RLIMIT_FSIZE, &reduite);
        // Only the soft limit goes down. The hard one stays where it was, since an ordinary
        // process could not raise it again.
        reduite.rlim_cur = 8;
        ::setrlimit(RLIMIT_FSIZE, &reduite);
    }) << Geste([](const QByteArray&) {
        rlimit limite{};
        ::getrlimit(RLIMIT_FSIZE, &limite);
        // The former soft limit is not known here, so the limit goes up to the hard one.
        limite.rlim_cur = limite.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &limite);
        // Comes last: while the limit is in force, a write past it would kill the process again.
        std::signal(SIGXFSZ, g_signalAvant);
    }) << true;
    QTest::newRow("a folder where the file goes, both journals blocked")
        << Geste([](const QByteArray&) {
               QFile::remove(Fenetre::chemin(QStringLiteral("Ana")));
               QDir().mkdir(Fenetre::chemin(QStringLiteral("Ana")));
               // Without this a journal would take the game and the points would leave the screen.
               // QVERIFY returns only from this lambda, so after a failure the test still goes on.
               QVERIFY(bloquerLesJournaux(kDossierEleves));
           })
        << Geste([](const QByteArray& ancien) {
               debloquerLesJournaux(kDossierEleves);
               // rmdir takes away only an empty folder, so the record can be written back only if
               // nothing was put inside.
               QDir().rmdir(Fenetre::chemin(QStringLiteral("Ana")));
               Fenetre::ecrire(QStringLiteral("Ana"), ancien);
           })
        << false;
}

void TestParcours::enregistrementRateGardeTout()
{
    QFETCH(Geste, poser);
    QFETCH(Geste, lever);
    QFETCH(bool, ficheIntacte);
    // The record already holds a game, so losing old lines during the failed attempts would show.
    const QByteArray ancien = fiche(2, {kEntete, "01/02/2026 -> Niveau 2. Nombres 40 à 99 : 3 "
                                                 "point(s)."});
    Fenetre w({{QStringLiteral("Ana"), ancien}});
    w.choisir(QStringLiteral("Ana"));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(12);
    // Read before the end of the game: as nothing gets recorded, the panel must keep this text and
    // announce no new level.
    const QString message = w.f->Label4->text();
    poser(ancien);

    w.finirPartie();
    // The first box is the end of the game, the second the failed recording.
    QCOMPARE(w.boites.vues.size(), 2);
    QVERIFY2(w.boites.vues[1].texte.contains(QStringLiteral("Ana")),
             qPrintable(w.boites.vues[1].texte));
    QCOMPARE(w.boites.vues[1].icone, QMessageBox::Critical);
    QCOMPARE(w.etat->points, 12);
    QCOMPARE(w.etat->niveau, 2); // nobody moves up for a game that was not recorded
    QCOMPARE(w.etat->dejaSauve, 0);
    QCOMPARE(w.f->Label4->text(), message);
    // In the row with a folder in the record's place nothing can be read as the old bytes, so the
    // comparison has to come out false there.
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")) == ancien, ficheIntacte);
    QCOMPARE(QFileInfo(Fenetre::chemin(QStringLiteral("Ana"))).isDir(), !ficheIntacte);

    // Leaving the end-of-game panel tries again first: the points are not thrown away.
    QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton);
    QTest::mouseClick(w.f->BitBtn3, Qt::LeftButton);
    // Each of the two clicks tried to record again and brought its own message, so two boxes
    // became four.
    QCOMPARE(w.boites.vues.size(), 4);
    QCOMPARE_ETAPE(w, Seance::Etat::Fin);
    QCOMPARE(w.etat->points, 12);

    // The window stays open: closing it tries again, and once the fault is gone it succeeds.
    QCloseEvent fermeture;
    // A close event starts out accepted, so a refusal seen here is the window's own decision.
    QApplication::sendEvent(w.f, &fermeture);
    QVERIFY(!fermeture.isAccepted());
    QCOMPARE(w.etat->niveau, 2);
    lever(ancien);
    QCloseEvent encore;
    // The fifth attempt is the first to succeed. Five lines, that is the marker, the level, the
    // heading, the old game and this one, show that the four failures left no copies behind.
    QApplication::sendEvent(w.f, &encore);
    QVERIFY(encore.isAccepted());
    const QStringList l = lignes(Fenetre::lire(QStringLiteral("Ana")));
    QCOMPARE(l.value(1), QStringLiteral("3"));
    QCOMPARE(l.size(), 5);
    QCOMPARE(l.last(), QStringLiteral("05/03/2009 -> Niveau 2. Nombres 40 à 99 : 12 point(s)."));
}

// Registering someone changes the text of the box but not the pupil who is loaded. The games must
// go to that pupil, never to the name or the prompt the box shows.
void TestParcours::rechargementMontreLeJoueurEcrit()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(1)}});
    w.choisir(QStringLiteral("Ana"));
    w.inscrire(QStringLiteral("Bob")); // the roster box now reads "Qui joue ?"
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QCOMPARE_ETAPE(w, Seance::Etat::Prete);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(1);
    w.finirPartie();
    QCOMPARE(w.etat->joueur, QStringLiteral("Ana"));
    QVERIFY(w.f->Memo1->toPlainText().endsWith(
        QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 1 point(s).")));
    QCOMPARE(w.f->windowTitle(), titre(QStringLiteral("Ana"), 1));
    QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(1);
    w.finirPartie();
    // Three lines and two games: the reload after the first one kept Ana as the player for the
    // second.
    QCOMPARE(lignes(Fenetre::lire(QStringLiteral("Ana"))).size(), 5);
    QCOMPARE(Fenetre::lire(QStringLiteral("Bob")), fiche(1));
    QVERIFY(!QFile::exists(Fenetre::chemin(QStringLiteral("Qui joue ?"))));
}

void TestParcours::frappeChargeChaquePrefixe()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(4)}});
    // Focus and an empty box are needed first, since typed keys add to the text already there.
    w.f->ComboBox1->lineEdit()->setFocus();
    w.f->ComboBox1->lineEdit()->clear();
    // Each key loads what is typed so far: "A", "An", then "Ana". Only the last has a record, and
    // its level is the one seen below.
    taper(w.f->ComboBox1->lineEdit(), QStringLiteral("Ana"));
    QCOMPARE(w.etat->niveau, 4);
    QCOMPARE(w.f->Memo1->toPlainText(), QStringLiteral("Tes résultats :"));
    QVERIFY(w.f->BitBtn1->isEnabled());
    // One letter more names somebody without a record, so the results of the pupil before must
    // leave the screen.
    taper(w.f->ComboBox1->lineEdit(), QStringLiteral("ï"));
    QCOMPARE(w.etat->joueur, QStringLiteral("Anaï"));
    QCOMPARE(w.f->Memo1->toPlainText(), QString());
    QVERIFY(!w.f->BitBtn1->isEnabled()); // nobody is loaded any more
    w.f->BitBtn1->setEnabled(true);
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton); // even forced on, it plays nobody's game
    QCOMPARE_ETAPE(w, Seance::Etat::Accueil);
    // Picking from the list loads too.
    w.f->ComboBox1->setCurrentIndex(0);
    // Setting the index from code does not send textActivated, which Qt keeps for a choice by the
    // user, so the test sends it.
    emit w.f->ComboBox1->textActivated(w.f->ComboBox1->currentText());
    QCOMPARE(w.etat->joueur, QStringLiteral("Ana"));
    QCOMPARE(w.f->Memo1->toPlainText(), QStringLiteral("Tes résultats :"));
}

// "ana" typed, and no record of that spelling: Ana's record is loaded and played, under its own
// spelling, as a server that ignores case would open it; no second record is made. Whether the
// seat listed her at start or she was registered on another seat since.
void TestParcours::nomTapeDansUneAutreCasse_data()
{
    QTest::addColumn<QString>("saisi");
    QTest::addColumn<Relister>("relister"); // what the seat does once Ana's record is there
    // Two situations for the same typed name: the window lists the folder again and knows Ana, or
    // does nothing and still knows only Bob.
    const Relister auDebut = [](Fenetre& w) { w.f->Toutdebut(); };
    const Relister ailleurs = [](Fenetre&) {};
    QTest::newRow("lower case") << "ana" << auDebut;
    QTest::newRow("upper case") << "ANA" << auDebut;
    QTest::newRow("mixed") << "aNA" << auDebut;
    QTest::newRow("lower case, registered since") << "ana" << ailleurs;
    QTest::newRow("upper case, registered since") << "ANA" << ailleurs;
}

void TestParcours::nomTapeDansUneAutreCasse()
{
    QFETCH(QString, saisi);
    QFETCH(Relister, relister);
    Fenetre w({{QStringLiteral("Bob"), fiche(2)}});
    // Written after the window was built, so its first listing cannot contain her.
    Fenetre::ecrire(QStringLiteral("Ana"), fiche(1));
    relister(w);
    w.choisir(saisi);
    QCOMPARE(w.etat->joueur, QStringLiteral("Ana"));
    QVERIFY(w.f->BitBtn1->isEnabled());
    QCOMPARE(w.f->windowTitle(), titre(QStringLiteral("Ana"), 1));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(1);
    w.finirPartie();
    QCOMPARE(
        lignes(Fenetre::lire(QStringLiteral("Ana"))).mid(2),
        (QStringList{"Tes résultats :",
                     QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 1 point(s).")}));
    // Still two files: the typed spelling did not get a record of its own.
    QCOMPARE(QDir(QStringLiteral("Eleve/KAVRO")).entryList(QDir::Files),
             (QStringList{QStringLiteral("Ana"), QStringLiteral("Bob")}));
}

void TestParcours::reprendreLeNomAffiche()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(2)}});
    w.choisir(QStringLiteral("Ana"));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.finirPartie(); // nothing scored: nothing reloaded, "Jouer" stays off
    QTest::mouseClick(w.f->BitBtn3, Qt::LeftButton);
    QVERIFY(!w.f->BitBtn1->isEnabled());
    w.f->ComboBox1->setCurrentIndex(0);
    emit w.f->ComboBox1->textActivated(QStringLiteral("Ana"));
    QVERIFY(w.f->BitBtn1->isEnabled());
    // Leaving the box after typing a name does not load it a second time.
    w.choisir(QStringLiteral("Ana"));
    // A mark that lives only in the memo. A second load would put the record's text in its place
    // and the mark would be gone.
    w.f->Memo1->appendPlainText(QStringLiteral("note"));
    // Moving the focus away makes the box lose it, the moment at which it could report its name
    // once more.
    w.f->Edit2->setFocus();
    QVERIFY(w.f->Memo1->toPlainText().endsWith(QStringLiteral("note")));
}

void TestParcours::fermetureAvecUnNomDansLaListe()
{
    // The box reports the typed name as picked when it loses the focus, even while the window
    // is being destroyed: that must reach nothing.
    auto w = std::make_unique<Fenetre>(
        QList<std::pair<QString, QByteArray>>{{QStringLiteral("Ana"), fiche(1)}});
    w->choisir(QStringLiteral("An"));
    // Set from code, so the box now shows a listed name that was never typed or picked and is
    // ready to be reported on losing the focus.
    w->f->ComboBox1->lineEdit()->setText(QStringLiteral("Ana"));
    // The box must have the focus, or destroying the window would not bring about the case under
    // test.
    QCOMPARE(QApplication::focusWidget(), w->f->ComboBox1);
    // There is nothing left to compare: the test passes if the destruction ends normally.
    w.reset();
}

void TestParcours::ligneDeNiveauAbimee()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(3)}, {QStringLiteral("Eve"), "*_*\r\nabc\r\n"}});
    w.choisir(QStringLiteral("Ana"));
    w.choisir(QStringLiteral("Eve"));
    // The single message names the pupil and quotes the text that is not a level.
    QCOMPARE(w.boites.vues.size(), 1);
    QVERIFY(w.boites.vues[0].texte.contains(QStringLiteral("Eve")));
    QVERIFY(w.boites.vues[0].texte.contains(QStringLiteral("abc")));
    // Eve's name is taken before her level is found unreadable. The level and the title therefore
    // remain those of Ana, loaded just before, while the memo is empty.
    QCOMPARE(w.etat->joueur, QStringLiteral("Eve"));
    QCOMPARE(w.etat->niveau, 3);
    QCOMPARE(w.f->Memo1->toPlainText(), QString());
    QCOMPARE(w.f->windowTitle(), titre(QStringLiteral("Ana"), 3));
    // A record that cannot be read is left byte for byte as it was.
    QCOMPARE(Fenetre::lire(QStringLiteral("Eve")), QByteArray("*_*\r\nabc\r\n"));
}

// The word "null" is also what joueur holds when nobody is loaded. A record with that name can be
// loaded and played, but its game is not written: the file keeps level 2 although the panel
// announces level 3.
void TestParcours::joueurNull()
{
    Fenetre w({{QStringLiteral("null"), fiche(2)}});
    w.inscrire(QStringLiteral("null"));
    w.choisir(QStringLiteral("null"));
    QCOMPARE(w.etat->niveau, 2);
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(10);
    w.finirPartie();
    QCOMPARE(Fenetre::lire(QStringLiteral("null")), fiche(2));
    QCOMPARE(w.f->Label4->text(), QStringLiteral("Bravo !\nTu passes au niveau 3."));
}

void TestParcours::commandeDeNiveauArreteLaPause()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(3)}});
    w.choisir(QStringLiteral("Ana"));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    // A right answer starts the pause that Timer3 measures.
    w.repondre();
    QVERIFY(w.f->Timer3->isActive());
    w.f->MenuItem7->trigger();
    QCOMPARE_ETAPE(w, Seance::Etat::Prete);
    // Left running, the pause would end in the game that has just been prepared.
    QVERIFY(!w.f->Timer3->isActive());
    QCOMPARE(w.etat->reponseJuste, 1);
}

void TestParcours::quitterEnregistreLaPartie()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(1)}});
    QSignalSpy quitter(w.f, &TForm1::quitterDemande);
    // A real exit with no loop running would end every box's loop at once afterwards.
    QObject::disconnect(w.f, &TForm1::quitterDemande, w.f, nullptr);
    // Nobody is loaded yet, so there is nothing to record and the request to quit goes out at
    // once.
    w.f->MenuItem4->trigger(); // nothing to record
    QCOMPARE(quitter.size(), 1);
    w.choisir(QStringLiteral("Ana"));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(3);
    w.f->MenuItem4->trigger();
    // The request goes out only after the recording, whose line is checked next.
    QCOMPARE(quitter.size(), 2);
    QCOMPARE(lignes(Fenetre::lire(QStringLiteral("Ana"))).value(3),
             QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 3 point(s)."));
    // A game neither the record nor the journal of pending results takes keeps the program
    // open, to keep the game.
    w.f->commenceClick();
    w.marquer(1);
    // Takes away both places a game can go: a folder stands where the record was, and the journals
    // are blocked.
    QFile::remove(Fenetre::chemin(QStringLiteral("Ana")));
    QDir().mkdir(Fenetre::chemin(QStringLiteral("Ana")));
    QVERIFY(bloquerLesJournaux(kDossierEleves));
    w.f->MenuItem4->trigger();
    // No new request was sent, and the point is still on the screen.
    QCOMPARE(quitter.size(), 2);
    QCOMPARE(w.boites.vues.size(), 1);
    QCOMPARE(w.boites.vues[0].icone, QMessageBox::Critical);
    QCOMPARE(w.etat->points, 1);
    // Once the journal takes it, the pupil is told once and the program ends as asked.
    debloquerLesJournaux(kDossierEleves);
    // The folder still stands in the record's place, so this time the game goes into the journal.
    // The message is for information, not an error, and the program may quit.
    w.f->MenuItem4->trigger();
    QCOMPARE(quitter.size(), 3);
    QCOMPARE(w.boites.vues.size(), 2);
    QCOMPARE(w.boites.vues[1].icone, QMessageBox::Information);
    QCOMPARE(attenteDe(kDossierEleves, QStringLiteral("Ana")),
             QStringList{QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 1 point(s).")});
}

void TestParcours::texteDuMemoReecrit()
{
    // The last line of the record is blank, to see that it survives both loading and rewriting.
    Fenetre w({{QStringLiteral("Ana"), fiche(1, {kEntete, "ligne", ""})}});
    w.choisir(QStringLiteral("Ana"));
    QCOMPARE(w.f->Memo1->toPlainText(), QStringLiteral("Tes résultats :\nligne\n"));
    // Text added in the memo belongs to the record: the recording writes the memo's lines back and
    // puts the result after them, so the added words end up in the file.
    w.f->Memo1->appendPlainText(QStringLiteral("mot du maître"));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(1);
    w.finirPartie();
    QCOMPARE(
        lignes(Fenetre::lire(QStringLiteral("Ana"))),
        (QStringList{"*_*", "1", "Tes résultats :", "ligne", "", "mot du maître",
                     QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 1 point(s).")}));
}

void TestParcours::inscription_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("inscrit");
    QTest::addColumn<bool>("dit"); // the refusal says why
    const QString dossier = QStringLiteral("./Eleve/KAVRO/");
    // The limit counts the bytes of folder and name together. The folder takes 14, so 241 letters
    // are left: they make a path of 255, which is accepted, and one more makes 256, which is
    // refused.
    const int place = 255 - int(dossier.toUtf8().size());
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("one blank") << " " << false << false;
    QTest::newRow("two blanks") << "  " << false << true; // ends with a blank
    QTest::newRow("the prompt") << "Inscrire nouveau joueur ici." << false << false;
    // Only the exact prompt is turned away without a word; this spelling, which also lacks the
    // final full stop, is a name like another.
    QTest::newRow("the prompt in another case") << "INSCRIRE NOUVEAU JOUEUR ICI" << true << false;
    // Typing after the prompt without clearing it is probably a slip, so it is refused with a
    // message, unlike the bare prompt.
    QTest::newRow("the prompt with a name after")
        << "Inscrire nouveau joueur ici.Tom" << false << true;
    QTest::newRow("null") << "null" << false << false;
    QTest::newRow("dot") << "." << false << true;
    QTest::newRow("dot dot") << ".." << false << true;
    QTest::newRow("slash") << "a/b" << false << true;
    QTest::newRow("backslash") << "a\\b" << false << true;
    QTest::newRow("going up") << "../x" << false << true;
    QTest::newRow("accents") << "Zoé Noël" << true << false;
    QTest::newRow("path of 255 bytes") << QString(place, u'x') << true << false;
    QTest::newRow("path of 256 bytes") << QString(place + 1, u'x') << false << true;
    QTest::newRow("already registered") << "Ana" << false << true;
}

void TestParcours::inscription()
{
    QFETCH(QString, nom);
    QFETCH(bool, inscrit);
    QFETCH(bool, dit);
    Fenetre w({{QStringLiteral("Ana"), fiche(5)}});
    // A marker text: it stays after a refusal and gives way to the prompt after a registration.
    w.f->ComboBox1->setEditText(QStringLiteral("texte"));
    w.inscrire(nom);
    // Refusals are silent only for what names nobody: empty, a blank, the prompt, "null".
    QCOMPARE(w.boites.vues.size(), dit ? 1 : 0);
    const QStringList fichiers =
        QDir(QStringLiteral("Eleve/KAVRO")).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are listed too, so a refused name must leave nothing behind, not even a file
    // that starts with a dot.
    QCOMPARE(fichiers.size(), inscrit ? 2 : 1);
    // Matters most in the row that registers "Ana" again: her level 5 must not fall back to that
    // of a new record.
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")), fiche(5));
    QCOMPARE(w.f->ComboBox1->currentText(),
             inscrit ? QStringLiteral("Qui joue ?") : QStringLiteral("texte"));
    if (inscrit) {
        QCOMPARE(Fenetre::lire(nom), fiche(1));
        QVERIFY(w.f->ComboBox1->findText(nom) >= 0);
        QCOMPARE(w.f->Edit2->text(), nom);
    }
    // Nothing ever lands outside the data folder.
    QCOMPARE(QDir(QStringLiteral("Eleve")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"KAVRO"});
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Eleve"});
}

void TestParcours::listeDansLOrdreDuDossier()
{
    QTemporaryDir d;
    Fenetre w({{QStringLiteral("Ana"), fiche(1)},
               {QStringLiteral("Bob"), fiche(1)},
               {QStringLiteral("Chloé"), fiche(1)}});
    // Made after the window's first listing, so Toutdebut has to be called for it to be seen.
    QDir().mkdir(Fenetre::chemin(QStringLiteral("Classe A")));
    w.f->Toutdebut();
    // The order of a folder depends on the file system, so the expected list comes from the
    // program's own listing and not from fixed names.
    const Liste attendu = listerDossier(QStringLiteral("./Eleve/KAVRO/"));
    QStringList roster;
    for (int i = 0; i < w.f->ComboBox1->count(); ++i)
        roster << w.f->ComboBox1->itemText(i);
    QCOMPARE(roster, attendu.joueurs);
    QCOMPARE(roster.size(), 3);
    // Folders go to the other list, which also holds "." and ".." and stays hidden.
    QVERIFY(!roster.contains(QStringLiteral("Classe A")));
    QStringList dossiers;
    for (int i = 0; i < w.f->ListBox1->count(); ++i)
        dossiers << w.f->ListBox1->item(i)->text();
    QVERIFY(dossiers.contains(QStringLiteral("Classe A")));
    QVERIFY(dossiers.contains(QStringLiteral(".")));
    QVERIFY(dossiers.contains(QStringLiteral("..")));
    QVERIFY(w.f->ListBox1->isHidden());
    QCOMPARE(w.f->ComboBox1->currentText(), QStringLiteral("Qui joue ?"));
}

QTEST_MAIN(TestParcours)
#include "tst_parcours.moc"
