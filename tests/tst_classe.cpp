// A pupil's record in a real classroom, through the real window: the right pupil, two seats
// over one folder, the teacher's edits between a load and a game, old files, failures that must
// leave a game the pupil can go on with, look-alike names and the backups.

#include "fenetre.h"
#include "octets.h"
#include "players/dossiereleves.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"
#include "players/sauvegarde.h"
#include "players/verrou.h"
#include "ui/annonce.h"
#include "ui/resultats.h"

#include <QSysInfo>
#include <QTextBlock>
#include <QTextDocument>

#include <QTemporaryFile>
#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ligne(int niveau, int min, int max, int points)
{
    return ligneDesTests(niveau, min, max, points).toUtf8();
}

// The roster read again, as another seat may have registered the name, then the name picked.
void relirePuisPrendre(TForm1* f, const QString& nom)
{
    f->Toutdebut();
    prendre(f, nom);
}

// What a fresh load of the record would put in the results box.
QString rechargement(const QString& nom)
{
    QPlainTextEdit memo;
    memo.setPlainText(lireFiche(kDossierEleves, nom).historique().join(QLatin1Char('\n')));
    return memo.document()->toRawText();
}

int nombreDeBlocs(const QString& nom)
{
    QPlainTextEdit memo;
    memo.setPlainText(lireFiche(kDossierEleves, nom).historique().join(QLatin1Char('\n')));
    return memo.document()->blockCount();
}

// The entry panel's line of a seat while another window of this machine holds `nom`.
QString retenueIci(const QString& nom)
{
    return QStringLiteral("%1 est déjà ouvert dans une autre fenêtre du jeu, sur cet ordinateur "
                          "(%2). Ferme l'autre fenêtre : %1 s'ouvrira ici tout seul.")
        .arg(nom, QSysInfo::machineHostName());
}

// What seat A does before and once seat B has taken Ana over.
using GesteFenetre = void (*)(Fenetre& w);

} // namespace

Q_DECLARE_METATYPE(GesteFenetre)

class TestClasse : public QObject {
    Q_OBJECT
private slots:
    void seulUnEleveChargeJoue_data();
    void seulUnEleveChargeJoue();
    void ficheAbimeePuisReparee();
    void deuxPostesSansVerrousPartages();
    void unAutrePosteLaPrendPendantQuElleEstChargee_data();
    void unAutrePosteLaPrendPendantQuElleEstChargee();
    void resultatsEnPartieViderQuandUnAutrePosteLaPrend();
    void deuxFenetresSurLeDossierDEcriturePersonnel();
    void posteDAutruiEnTexteBrut();
    void nomDeFichierEnTexteBrut();
    void historiqueReecritCommeLu_data();
    void historiqueReecritCommeLu();
    void historiqueTapeCommeLeFichier_data();
    void historiqueTapeCommeLeFichier();
    void sosieRetapeGardeLaBoiteExacte();
    void historiqueLongDansLaBoite();
    void historiqueLongDessineCommeLigneALigne();
    void ficheEnormeMontreeEnPartie_data();
    void ficheEnormeMontreeEnPartie();
    void windows1252Record();
    void ficheEnLectureSeule_data();
    void ficheEnLectureSeule();
    void dossierDeDonneesImpossibleACreer_data();
    void dossierDeDonneesImpossibleACreer();
    void enregistrementRateDuMenuGardeLaPartie_data();
    void enregistrementRateDuMenuGardeLaPartie();
    void refusDInscriptionDisentPourquoi_data();
    void refusDInscriptionDisentPourquoi();
    void nomsGardesEnNfc();
    void sauvegardesDesDixDernieresVersions();
};

void TestClasse::seulUnEleveChargeJoue_data()
{
    QTest::addColumn<bool>("autreJoueur"); // "Autre joueur" rather than "Changer de joueur"
    QTest::newRow("Changer de joueur") << false;
    QTest::newRow("Autre joueur") << true;
}

void TestClasse::seulUnEleveChargeJoue()
{
    QFETCH(bool, autreJoueur);
    Fenetre w({{QStringLiteral("Bob"), fiche(6)}});
    w.choisir(QStringLiteral("Bob"));
    if (autreJoueur) {
        partie(w.f, *w.etat, 3);
        QTest::mouseClick(w.f->BitBtn3, Qt::LeftButton);
    } else {
        QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
        QTest::mouseClick(w.f->commence, Qt::LeftButton);
        w.marquer(3);
        w.f->MenuItem6->trigger();
    }
    QVERIFY(!w.f->Entree->isHidden());

    // Zoé types her name before she is registered: nothing loads, nobody can play.
    w.choisir(QStringLiteral("Zoe"));
    QVERIFY(!w.f->BitBtn1->isEnabled());
    w.inscrire(QStringLiteral("Zoe"));
    w.f->BitBtn1->setEnabled(true); // even a button forced on plays nobody's game
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QVERIFY(!w.f->Entree->isHidden());
    QCOMPARE(Fenetre::lire(QStringLiteral("Zoe")), fiche(1));

    // Once loaded, she plays at her own level, into her own record.
    relirePuisPrendre(w.f, QStringLiteral("Zoe"));
    QVERIFY(w.f->BitBtn1->isEnabled());
    partie(w.f, *w.etat, 2);
    QCOMPARE(Fenetre::lire(QStringLiteral("Zoe")), fiche(1, {kEntete, ligne(1, 20, 59, 2)}));
    QCOMPARE(Fenetre::lire(QStringLiteral("Bob")), fiche(6, {kEntete, ligne(6, 40, 159, 3)}));
}

void TestClasse::ficheAbimeePuisReparee()
{
    Fenetre w({{QStringLiteral("Bob"), fiche(6)}, {QStringLiteral("Eve"), "*_*\r\nsix\r\n"}});
    w.choisir(QStringLiteral("Bob"));
    partie(w.f, *w.etat, 1);
    QTest::mouseClick(w.f->BitBtn3, Qt::LeftButton);
    QVERIFY(w.f->BitBtn1->isEnabled());

    relirePuisPrendre(w.f, QStringLiteral("Eve"));
    QCOMPARE(w.boites.vues.size(), 2);
    QVERIFY(w.boites.vues.last().texte.contains(QStringLiteral("six")));
    QVERIFY(!w.f->BitBtn1->isEnabled());
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QVERIFY(!w.f->Entree->isHidden());
    QCOMPARE(Fenetre::lire(QStringLiteral("Eve")), QByteArray("*_*\r\nsix\r\n"));

    // The teacher mends the file; picking the same name again loads it.
    Fenetre::ecrire(QStringLiteral("Eve"), fiche(2));
    const int i = w.f->ComboBox1->findText(QStringLiteral("Eve"));
    w.f->ComboBox1->setCurrentIndex(i);
    emit w.f->ComboBox1->textActivated(QStringLiteral("Eve"));
    QVERIFY(w.f->BitBtn1->isEnabled());
    QCOMPARE(w.etat->niveau, 2);
    partie(w.f, *w.etat, 1);
    QCOMPARE(Fenetre::lire(QStringLiteral("Eve")), fiche(2, {kEntete, ligne(2, 40, 99, 1)}));
}

void TestClasse::deuxPostesSansVerrousPartages()
{
    // A file server that does not share locks: both seats load Ana, and both games stay.
    Fenetre w({{QStringLiteral("Ana"), fiche(3)}});
    Programme autre(parametresDesTests());
    autre.demarrer();
    w.choisir(QStringLiteral("Ana"));
    QVERIFY(QFile::remove(Verrou::chemin(kDossierEleves, QStringLiteral("Ana"))));
    choisirDans(&autre.form1, QStringLiteral("Ana"));
    QVERIFY(autre.form1.BitBtn1->isEnabled());

    partie(&autre.form1, autre.etat, 10);
    partie(w.f, *w.etat, 5);
    // The first seat's "Jouer" reads the record the other seat wrote: its game is at level 4.
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")),
             fiche(4, {kEntete, ligne(3, 20, 109, 10), ligne(4, 50, 119, 5)}));
    QCOMPARE(w.f->Memo1->toPlainText(),
             QStringList({QStringLiteral("Tes résultats :"), ligneDesTests(3, 20, 109, 10),
                          ligneDesTests(4, 50, 119, 5)})
                 .join(QLatin1Char('\n')));
    QCOMPARE(w.etat->niveau, 4);
}

void TestClasse::unAutrePosteLaPrendPendantQuElleEstChargee_data()
{
    QTest::addColumn<GesteFenetre>("avant");
    QTest::addColumn<GesteFenetre>("geste");
    QTest::newRow("Jouer") << GesteFenetre([](Fenetre&) {}) << GesteFenetre([](Fenetre& w) {
        QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    });
    QTest::newRow("Commencer") << GesteFenetre([](Fenetre& w) {
        QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    }) << GesteFenetre([](Fenetre& w) { QTest::mouseClick(w.f->commence, Qt::LeftButton); });
    QTest::newRow("Continuer") << GesteFenetre([](Fenetre& w) {
        partie(w.f, *w.etat, 0);
    }) << GesteFenetre([](Fenetre& w) { QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton); });
}

// The teacher frees Ana, loaded on this seat, and a seat of another machine takes her: this
// seat's next game does not start; its entry panel says who has her, as at a pick, and loads
// her by itself once she is free.
void TestClasse::unAutrePosteLaPrendPendantQuElleEstChargee()
{
    QFETCH(GesteFenetre, avant);
    QFETCH(GesteFenetre, geste);
    Fenetre w({{QStringLiteral("Ana"), fiche(2)}});
    w.choisir(QStringLiteral("Ana"));
    QVERIFY(w.f->BitBtn1->isEnabled());
    avant(w);
    const QStringList boites = w.boites.textes();
    QVERIFY(QFile::remove(Verrou::chemin(kDossierEleves, QStringLiteral("Ana"))));
    Seance b(kDossierEleves, donneesDuPoste());
    b.identifierPoste(PosteVerrou{QStringLiteral("poste-B")});
    QVERIFY(b.charger(QStringLiteral("Ana")));

    geste(w);
    QCOMPARE(w.boites.textes(), boites);
    QCOMPARE(w.programme->seance.etape(), Seance::Etat::Accueil);
    QVERIFY(!w.f->Entree->isHidden());
    QVERIFY(w.f->Fini->isHidden());
    QVERIFY(w.f->commence->isHidden());
    QVERIFY(!w.f->BitBtn1->isEnabled());
    QVERIFY(!w.f->Edit1->isEnabled());
    Detenteur chezB{QStringLiteral("poste-B"), {}};
    chezB.reste = Verrou::kVerrouPerime;
    QCOMPARE(w.f->messageInscription->text(), messageRetenu(QStringLiteral("Ana"), chezB));
    QVERIFY(w.f->messageInscription->isVisibleTo(w.f));
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")), fiche(2));

    b.changerJoueur();
    QVERIFY(QTest::qWaitFor([&] { return w.f->BitBtn1->isEnabled(); }, 10000));
    QVERIFY(w.programme->seance.joueur().verrouille());
}

// A record the results box shows only in part, so read only; then another seat takes her: at
// "Jouer" the box is emptied as at the pick of a pupil held elsewhere, and can be edited again.
void TestClasse::resultatsEnPartieViderQuandUnAutrePosteLaPrend()
{
    Fenetre w(
        {{QStringLiteral("Ana"), fiche(1) + QByteArray(kColonnesMontrees + 1, 'x') + "\r\n"}});
    w.choisir(QStringLiteral("Ana"));
    QVERIFY(w.f->Memo1->isReadOnly());
    QVERIFY(QFile::remove(Verrou::chemin(kDossierEleves, QStringLiteral("Ana"))));
    Seance b(kDossierEleves, donneesDuPoste());
    b.identifierPoste(PosteVerrou{QStringLiteral("poste-B")});
    QVERIFY(b.charger(QStringLiteral("Ana")));

    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QCOMPARE(w.programme->seance.etape(), Seance::Etat::Accueil);
    QCOMPARE(w.f->Memo1->toPlainText(), QString());
    QVERIFY(!w.f->Memo1->isReadOnly());
}

// The shared writing folder replaced by a link: this account writes through a folder of its
// own, and its two windows still see each other's lock.
void TestClasse::deuxFenetresSurLeDossierDEcriturePersonnel()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(3)}});
    QTemporaryDir ailleurs;
    QVERIFY(QFile::link(ailleurs.path(), kDossierEleves + QLatin1String(kDossierEcriture)));
    Programme autre(parametresDesTests());
    autre.demarrer();
    w.choisir(QStringLiteral("Ana"));
    QVERIFY(w.f->BitBtn1->isEnabled());
    choisirDans(&autre.form1, QStringLiteral("Ana"));
    QCOMPARE(w.boites.textes(), QStringList());
    QCOMPARE(autre.form1.messageInscription->text(), retenueIci(QStringLiteral("Ana")));
    QVERIFY(!autre.form1.BitBtn1->isEnabled());
    QCOMPARE(QDir(ailleurs.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             true);
}

// A machine's name comes from a file any account can write: shown as it is, cut short.
// Another account named a link "<b>Eve": the error box quotes the name as typed, never as markup.
void TestClasse::nomDeFichierEnTexteBrut()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(3)}});
    QVERIFY(QFile::link(QStringLiteral("/nulle-part"), Fenetre::chemin(QStringLiteral("<b>Eve"))));
    w.f->Toutdebut();
    w.choisir(QStringLiteral("<b>Eve"));
    QCOMPARE(w.boites.vues.size(), 1);
    QVERIFY2(w.boites.vues[0].texte.contains(QStringLiteral("<b>Eve")),
             qPrintable(w.boites.vues[0].texte));
    QCOMPARE(w.boites.vues[0].format, Qt::PlainText);
}

void TestClasse::posteDAutruiEnTexteBrut()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(3)}});
    InfosVerrou infos = infosDeCeProcessus(QStringLiteral("Ana"));
    infos.poste = QStringLiteral("<b>") + QString(300, QLatin1Char('X'));
    const QString chemin = Verrou::chemin(kDossierEleves, QStringLiteral("Ana"));
    QVERIFY(QDir().mkpath(QFileInfo(chemin).path()));
    QVERIFY(ecrireOctets(chemin, contenuVerrou(infos)));
    w.choisir(QStringLiteral("Ana"));
    QCOMPARE(w.boites.vues.size(), 0);
    const QLabel* ligne = w.f->messageInscription;
    QVERIFY2(ligne->text().startsWith(QStringLiteral("Ana joue sur un autre ordinateur (<b>XXX")),
             qPrintable(ligne->text()));
    QVERIFY2(ligne->text().size() < 250, qPrintable(ligne->text()));
    QVERIFY(!w.f->BitBtn1->isEnabled());
    // Shown as typed in the lock: a tag there is text, never markup.
    QVERIFY2(ligne->textFormat() == Qt::PlainText || !Qt::mightBeRichText(ligne->text()),
             "balise rendue dans la ligne");
}

void TestClasse::historiqueReecritCommeLu_data()
{
    QTest::addColumn<QByteArray>("historique"); // lines 3 to n as the file holds them
    QTest::addColumn<QByteArray>("ecrit");      // what comes back before the new line
    QTest::newRow("no-break space")
        << QByteArray("Tes r\xc3\xa9sultats :\r\nZo\xc3\xa9\xc2\xa0!\r\n")
        << QByteArray("Tes r\xc3\xa9sultats :\r\nZo\xc3\xa9\xc2\xa0!\r\n");
    QTest::newRow("line separator")
        << QByteArray("a\xe2\x80\xa8z\r\n") << QByteArray("a\xe2\x80\xa8z\r\n");
    QTest::newRow("paragraph separator")
        << QByteArray("a\xe2\x80\xa9z\r\n") << QByteArray("a\xe2\x80\xa9z\r\n");
    QTest::newRow("one empty line") << QByteArray("\r\n") << QByteArray("\r\n");
    QTest::newRow("empty lines at the end")
        << QByteArray("x\r\n\r\n\r\n") << QByteArray("x\r\n\r\n\r\n");
    QTest::newRow("frame marks and a tab") << QByteArray("\xef\xb7\x90\tz\xef\xb7\x91\r\n")
                                           << QByteArray("\xef\xb7\x90\tz\xef\xb7\x91\r\n");
    QTest::newRow("LF and CR line ends") << QByteArray("a\nb\rc") << QByteArray("a\r\nb\r\nc\r\n");
    QTest::newRow("byte-order mark inside")
        << QByteArray("\xef\xbb\xbfx\r\n") << QByteArray("\xef\xbb\xbfx\r\n");
}

void TestClasse::historiqueReecritCommeLu()
{
    QFETCH(QByteArray, historique);
    QFETCH(QByteArray, ecrit);
    Fenetre w({{QStringLiteral("Ana"), "*_*\r\n1\r\n" + historique}});
    w.choisir(QStringLiteral("Ana"));
    w.f->Memo1->setFocus(); // looking is not editing
    partie(w.f, *w.etat, 1);
    const QByteArray attendu = "*_*\r\n1\r\n" + ecrit + ligne(1, 20, 59, 1) + "\r\n";
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")), attendu);
    // The box got the new line without a reload, and shows what a reload would.
    QCOMPARE(w.f->Memo1->document()->toRawText(), rechargement(QStringLiteral("Ana")));
    QCOMPARE(w.f->Memo1->document()->blockCount(), nombreDeBlocs(QStringLiteral("Ana")));
    // A second game, still from the box as it was left.
    QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(2);
    w.finirPartie();
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")), attendu + ligne(1, 20, 59, 2) + "\r\n");
    QCOMPARE(w.f->Memo1->document()->toRawText(), rechargement(QStringLiteral("Ana")));
}

void TestClasse::historiqueTapeCommeLeFichier_data()
{
    QTest::addColumn<QString>("tape");
    QTest::addColumn<QStringList>("lignes"); // the history written, after the header
    QTest::newRow("no-break space") << QStringLiteral("a\u00A0b") << QStringList{"a b"};
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringList{"a", "b"};
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << QStringList{"a", "b"};
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringList{"a", "b"};
    QTest::newRow("typed then taken back") << QString() << QStringList();
}

void TestClasse::historiqueTapeCommeLeFichier()
{
    QFETCH(QString, tape);
    QFETCH(QStringList, lignes);
    Fenetre w(
        {{QStringLiteral("Ana"), fiche(1, {kEntete, "d\xc3\xa9j\xc3\xa0\xc2\xa0l\xc3\xa0"})}});
    w.choisir(QStringLiteral("Ana"));
    QTextCursor curseur(w.f->Memo1->document());
    curseur.movePosition(QTextCursor::End);
    if (tape.isEmpty()) {
        curseur.insertText(QStringLiteral("x"));
        curseur.deletePreviousChar();
    } else {
        curseur.insertBlock();
        w.f->Memo1->setTextCursor(curseur);
        w.f->Memo1->insertPlainText(tape); // typed or pasted
    }
    QVERIFY(w.f->Memo1->document()->isModified());
    partie(w.f, *w.etat, 1);
    const QStringList historique = lireFiche(kDossierEleves, QStringLiteral("Ana")).historique();
    if (tape.isEmpty()) // nothing was changed in the end: the no-break space stays
        QCOMPARE(historique.value(1), QStringLiteral("déjà\u00A0là"));
    else
        QCOMPARE(historique.value(1), QStringLiteral("déjà là"));
    QCOMPARE(historique.mid(2, lignes.size()), lignes);
    QCOMPARE(historique.size(), 3 + lignes.size());
    QCOMPARE(w.f->Memo1->document()->toRawText(), rechargement(QStringLiteral("Ana")));
    QCOMPARE(w.f->Memo1->document()->blockCount(), nombreDeBlocs(QStringLiteral("Ana")));
}

void TestClasse::sosieRetapeGardeLaBoiteExacte()
{
    // The pupil puts a no-break space over a space: the text the box gives back is the same,
    // so the line goes back to the file as it was, and the box must show that line too.
    Fenetre w({{QStringLiteral("Ana"), fiche(1, {kEntete, "a b"})}});
    w.choisir(QStringLiteral("Ana"));
    QTextCursor curseur(w.f->Memo1->document()->lastBlock());
    curseur.movePosition(QTextCursor::NextCharacter);
    curseur.deleteChar();
    curseur.insertText(QStringLiteral("\u00A0"));
    partie(w.f, *w.etat, 1);
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")), fiche(1, {kEntete, "a b", ligne(1, 20, 59, 1)}));
    QCOMPARE(w.f->Memo1->document()->toRawText(), rechargement(QStringLiteral("Ana")));
}

// Lines that a box could split or join differently, among enough others to go in by blocks.
QList<QByteArray> longHistorique()
{
    QList<QByteArray> lignes{kEntete};
    for (int i = 0; lignes.size() < 2 * kLignesUneParBloc; ++i)
        lignes.append(ligne(1 + i % 8, 20, 59, i % 11));
    lignes[7] = "a\xe2\x80\xa8"
                "b"; // line separator
    lignes[29] = "c\xe2\x80\xa9"
                 "d"; // paragraph separator
    lignes[30] = "";  // an empty line at the end of a block
    lignes[31] = "e\xc2\xa0"
                 "f";                   // no-break space
    lignes[512] = QByteArray(300, 'x'); // wraps over several lines of the box
    lignes.append("");                  // the last line empty
    return lignes;
}

void TestClasse::historiqueLongDansLaBoite()
{
    const QList<QByteArray> lignes = longHistorique();
    Fenetre w({{QStringLiteral("Ana"), fiche(1, lignes)}});
    w.choisir(QStringLiteral("Ana"));
    QCOMPARE(w.f->Memo1->toPlainText(),
             texteAffiche(lireFiche(kDossierEleves, QStringLiteral("Ana")).historique()));
    QVERIFY(w.f->Memo1->document()->blockCount() < lignes.size() / 4);
    // Looked at, not edited: every line goes back byte for byte, and the box stays the file.
    w.f->Memo1->setFocus();
    partie(w.f, *w.etat, 1);
    const QByteArray attendu = fiche(1, lignes + QList<QByteArray>{ligne(1, 20, 59, 1)});
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")), attendu);
    QCOMPARE(w.f->Memo1->toPlainText(),
             texteAffiche(lireFiche(kDossierEleves, QStringLiteral("Ana")).historique()));
    // A line typed into the long box is written as typed, the others as the box gives them.
    const QString texte = w.f->Memo1->toPlainText();
    qsizetype debut = 0;
    for (int i = 0; i < 100; ++i)
        debut = texte.indexOf(QLatin1Char('\n'), debut) + 1;
    QTextCursor curseur(w.f->Memo1->document());
    curseur.setPosition(int(debut)); // the start of the box's 101st line
    w.f->Memo1->setTextCursor(curseur);
    w.f->Memo1->insertPlainText(QStringLiteral("tapé "));
    QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(2);
    w.finirPartie();
    const QStringList ecrit = lireFiche(kDossierEleves, QStringLiteral("Ana")).historique();
    QCOMPARE(ecrit.size(), lignes.size() + 4); // the separators of lines 7 and 29 split them
    QVERIFY(ecrit.at(100).startsWith(QStringLiteral("tapé ")));
    QCOMPARE(ecrit.at(33), QStringLiteral("e f"));
    QCOMPARE(ecrit.last(), ligneDesTests(1, 20, 59, 2));
    QCOMPARE(w.f->Memo1->toPlainText(), texteAffiche(ecrit));
}

void TestClasse::historiqueLongDessineCommeLigneALigne()
{
    // Lines held apart by line separators look exactly like one block per line.
    QStringList historique;
    for (const QByteArray& l : longHistorique())
        historique.append(QString::fromUtf8(l));
    Fenetre w;
    QPlainTextEdit* const memo = w.f->Memo1;
    memo->setPlainText(historique.join(QLatin1Char('\n')));
    const QImage ligneALigne = memo->grab().toImage();
    memo->setPlainText(texteResultats(historique, 0));
    QVERIFY(memo->document()->blockCount() < historique.size() / 4);
    QCOMPARE(memo->grab().toImage(), ligneALigne);
}

void TestClasse::ficheEnormeMontreeEnPartie_data()
{
    QTest::addColumn<QByteArray>("suite"); // what follows the header line
    QTest::addColumn<QString>("boite");    // what the results box shows
    const QByteArray tete = fiche(1);
    // One line of a megabyte, in characters of two bytes: the box shows its start.
    const QString e(500000, u'é');
    QTest::newRow("one line of 1 MB")
        << e.toUtf8() + "\r\n"
        << QStringLiteral("Tes résultats :\n") + e.left(kColonnesMontrees) + signeLigneCoupee();
    // Ten megabytes of empty lines: the latest ones, and how many more the record keeps.
    const qsizetype vides = (10'000'000 - tete.size()) / 2;
    QTest::newRow("10 MB of empty lines")
        << QByteArray(vides * 2, '\n').replace("\n\n", "\r\n")
        << signeLignesCachees(1 + vides - kLignesMontrees) + QString(kLignesMontrees, u'\n');
}

// The roster box loads a record at the first key typed: a huge one fills the results box only
// in part, at once, and a game then adds its line after every byte the record had.
void TestClasse::ficheEnormeMontreeEnPartie()
{
    QFETCH(QByteArray, suite);
    QFETCH(QString, boite);
    const QByteArray avant = fiche(1) + suite;
    Fenetre w({{QStringLiteral("L"), avant}, {QStringLiteral("Lea"), fiche(2)}});
    w.choisir(QStringLiteral("Lea"));
    QCOMPARE(w.etat->niveau, 2);
    w.choisir(QStringLiteral("L"));
    QVERIFY(w.f->BitBtn1->isEnabled());
    QCOMPARE(w.f->Memo1->toPlainText(), boite);
    // Only read there: what it leaves out or cuts would come back so.
    QVERIFY(w.f->Memo1->isReadOnly());
    w.f->Memo1->setFocus();
    QTest::keyClicks(w.f->Memo1, QStringLiteral("tape"));
    QCOMPARE(w.f->Memo1->toPlainText(), boite);
    partie(w.f, *w.etat, 1);
    QCOMPARE(w.boites.textes(), QStringList{QStringLiteral("C'est fini pour cette fois.")});
    QCOMPARE(Fenetre::lire(QStringLiteral("L")), avant + ligne(1, 20, 59, 1) + "\r\n");
    QVERIFY(w.f->Memo1->toPlainText().endsWith(ligneDesTests(1, 20, 59, 1)));
    QVERIFY(w.f->Memo1->isReadOnly());
    // A whole history again is a box the teacher can edit.
    w.choisir(QStringLiteral("Lea"));
    QVERIFY(!w.f->Memo1->isReadOnly());
}

void TestClasse::windows1252Record()
{
    // Saved by an older Windows machine: "é" is 0xE9, "€" 0x80, "œ" 0x9C.
    const QByteArray ancien = "*_*\r\n2\r\nTes r\xe9sultats :\r\n"
                              "05/03/2009 -> Niveau 1. Nombres 20 \xe0 59 : 7 point(s).\r\n"
                              "c\x9cur \x80\r\n";
    Fenetre w({{QStringLiteral("Zo\u00e9"), ancien}});
    w.choisir(QStringLiteral("Zo\u00e9"));
    QCOMPARE(w.f->Memo1->toPlainText(),
             QStringLiteral("Tes résultats :\n05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 "
                            "point(s).\ncœur €"));
    partie(w.f, *w.etat, 1);
    QCOMPARE(Fenetre::lire(QStringLiteral("Zo\u00e9")),
             fiche(2, {kEntete, "05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 7 point(s).",
                       "c\xc5\x93ur \xe2\x82\xac", ligne(2, 40, 99, 1)}));
}

void TestClasse::ficheEnLectureSeule_data()
{
    QTest::addColumn<QString>("geste");
    QTest::newRow("Continuer") << "continuer";
    QTest::newRow("Autre joueur") << "autre";
    QTest::newRow("Niveau suivant") << "suivant";
    QTest::newRow("Niveau précédent") << "precedent";
    QTest::newRow("Quitter") << "quitter";
}

// A record frozen by the teacher: the game waits, the pupil is told once, and the seat goes on.
void TestClasse::ficheEnLectureSeule()
{
    QFETCH(QString, geste);
    Fenetre w({{QStringLiteral("Ana"), fiche(2)}});
    QSignalSpy quitter(w.f, &TForm1::quitterDemande);
    // A real exit with no loop running would end every later box's loop at once.
    QObject::disconnect(w.f, &TForm1::quitterDemande, w.f, nullptr);
    const QString chemin = Fenetre::chemin(QStringLiteral("Ana"));
    w.choisir(QStringLiteral("Ana"));
    QVERIFY(QFile::setPermissions(chemin, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The pupil is told in her words; the technical reason goes to standard error.
    QTemporaryFile erreurs;
    QVERIFY(erreurs.open());
    const int stderrAvant = ::dup(2);
    ::dup2(erreurs.handle(), 2);
    partie(w.f, *w.etat, 3);
    std::fflush(stderr);
    ::dup2(stderrAvant, 2);
    ::close(stderrAvant);
    QCOMPARE(w.boites.vues.size(), 2);
    QCOMPARE(w.boites.vues[1].icone, QMessageBox::Information);
    QCOMPARE(w.boites.vues[1].texte, messageFicheNonEcrite() + QStringLiteral("\n\n") +
                                         messageMiseEnAttente(LieuAttente::Classe));
    QVERIFY(erreurs.seek(0)); // the offset is shared with the standard error written
    const QString journalDuPoste = QString::fromLocal8Bit(erreurs.readAll());
    QVERIFY2(journalDuPoste.contains(QStringLiteral("« Ana » mise en attente (Impossible "
                                                    "d'enregistrer le fichier de Ana : permission "
                                                    "refusée (le fichier est en lecture seule).)")),
             qPrintable(journalDuPoste));
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")), fiche(2));
    struct stat etat {};
    QCOMPARE(::stat(QFile::encodeName(chemin).constData(), &etat), 0);
    QCOMPARE(etat.st_mode & 0777, 0444u);
    QCOMPARE(w.etat->points, 0);
    QCOMPARE(attenteDe(kDossierEleves, QStringLiteral("Ana")),
             QStringList{QString::fromUtf8(ligne(2, 40, 99, 3))});

    // The next gesture does its own job, with no box.
    if (geste == QLatin1String("continuer")) {
        QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton);
        QVERIFY(w.f->commence->isVisible());
    } else if (geste == QLatin1String("autre")) {
        QTest::mouseClick(w.f->BitBtn3, Qt::LeftButton);
        QVERIFY(w.f->Entree->isVisible());
    } else if (geste == QLatin1String("suivant")) {
        w.f->MenuItem7->trigger();
        QCOMPARE(w.etat->niveau, 3);
    } else if (geste == QLatin1String("precedent")) {
        w.f->MenuItem5->trigger();
        QCOMPARE(w.etat->niveau, 1);
    } else {
        w.f->MenuItem4->trigger();
        QCOMPARE(quitter.size(), 1);
    }
    QCOMPARE(w.boites.vues.size(), 2);
    QCOMPARE(w.f->Fini->isHidden(), geste != QLatin1String("quitter"));

    // Once the teacher gives the file back, the pupil's next load adds the game.
    QVERIFY(QFile::setPermissions(chemin, QFile::ReadOwner | QFile::WriteOwner));
    if (w.f->Fini->isVisible()) // the test keeps the program running after "Quitter"
        QTest::mouseClick(w.f->BitBtn3, Qt::LeftButton);
    else if (!w.f->Entree->isVisible())
        w.f->MenuItem6->trigger();
    QVERIFY(w.f->Entree->isVisible());
    w.choisir(QStringLiteral("Ana"));
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")), fiche(2, {kEntete, ligne(2, 40, 99, 3)}));
    QCOMPARE(w.f->messageInscription->text(),
             QStringLiteral("1 partie en attente a été ajoutée à ta fiche."));
    QCOMPARE(attenteDe(kDossierEleves, QStringLiteral("Ana")), QStringList());
    QCOMPARE(w.boites.vues.size(), 2);
}

void TestClasse::dossierDeDonneesImpossibleACreer_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("raison");
    QTest::newRow("a file named Eleve") << "fichier"
                                        << "un élément du chemin n'est pas un dossier";
    QTest::newRow("read-only working folder") << "lecture seule"
                                              << "disque en lecture seule";
}

void TestClasse::dossierDeDonneesImpossibleACreer()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, raison);
    QTemporaryDir racine;
    const QString ancien = QDir::currentPath();
    QVERIFY(QDir::setCurrent(racine.path()));
    bool monte = false;
    if (obstacle == QLatin1String("fichier")) {
        QVERIFY(ecrireOctets(QStringLiteral("Eleve"), "pas un dossier"));
    } else {
        // A private mount namespace keeps the read-only mount to this process.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", ".", "tmpfs", MS_RDONLY, "size=16k") != 0) {
            QDir::setCurrent(ancien);
            QSKIP("pas de montage possible ici : le dossier en lecture seule n'est pas éprouvé");
        }
        monte = true;
        QVERIFY(QDir::setCurrent(racine.path())); // onto the mount
    }
    {
        Fenetre w; // its own working folder: the data folder is given here
        const QString dossier = racine.path() + QStringLiteral("/Eleve/KAVRO/");
        {
            // Given from outside, it is never made: the entry panel says it is missing.
            Parametres p;
            p.dossierEleves = dossier;
            p.donnees = donneesDuPoste();
            Programme programme(p);
            programme.demarrer();
            const QString ligne = programme.form1.messageInscription->text();
            QVERIFY2(ligne.contains(QStringLiteral("n'existe pas sur cet ordinateur")),
                     qPrintable(ligne));
            QVERIFY(!programme.form1.Button5->isEnabled());
            QCOMPARE(w.boites.textes(), QStringList());
        }
        // The game's own folder under the working folder is made, and saying why it cannot be
        // is a box.
        QVERIFY(QDir::setCurrent(racine.path()));
        Programme programme(parametresDesTests());
        programme.demarrer();
        programme.form1.Edit2->setText(QStringLiteral("Zoé"));
        QTest::mouseClick(programme.form1.Button5, Qt::LeftButton);
        QCOMPARE(w.boites.textes().value(0),
                 QStringLiteral("Impossible de créer le dossier des fiches « %1 » : %2.")
                     .arg(racine.path() + QStringLiteral("/Eleve/KAVRO"), raison));
    }
    QDir::setCurrent(ancien);
    if (monte)
        ::umount2(QFile::encodeName(racine.path()).constData(), MNT_DETACH);
}

void TestClasse::enregistrementRateDuMenuGardeLaPartie_data()
{
    QTest::addColumn<QString>("commande");
    QTest::newRow("Niveau suivant") << "suivant";
    QTest::newRow("Niveau précédent") << "precedent";
    QTest::newRow("Changer de joueur") << "changer";
}

void TestClasse::enregistrementRateDuMenuGardeLaPartie()
{
    QFETCH(QString, commande);
    Fenetre w({{QStringLiteral("Ana"), fiche(3)}});
    w.choisir(QStringLiteral("Ana"));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(2);
    QVERIFY(QFile::remove(Fenetre::chemin(QStringLiteral("Ana"))));
    QVERIFY(QDir().mkdir(Fenetre::chemin(QStringLiteral("Ana"))));
    QAction* action = commande == QLatin1String("suivant")     ? w.f->MenuItem7
                      : commande == QLatin1String("precedent") ? w.f->MenuItem5
                                                               : w.f->MenuItem6;
    // Only a game the journal of pending results cannot take either stays on screen.
    QVERIFY(bloquerLesJournaux(kDossierEleves));
    action->trigger();
    QCOMPARE(w.boites.textes(),
             QStringList{QStringLiteral("Impossible d'enregistrer le fichier de Ana : un dossier "
                                        "porte ce nom.")});
    QCOMPARE(w.boites.vues[0].icone, QMessageBox::Critical);
    // The game goes on: clock running, answer box and "Vérifier" on, the points still there.
    QVERIFY(w.f->Timer2->isActive());
    QVERIFY(w.f->Edit1->isEnabled());
    QVERIFY(w.f->BitBtn5->isEnabled());
    QVERIFY(w.f->Entree->isHidden());
    QCOMPARE(w.etat->niveau, 3);
    w.repondre();
    QCOMPARE(w.etat->points, 3);
    w.finirPause();
    // Once the record is back, the end of the game records all of it.
    debloquerLesJournaux(kDossierEleves);
    QVERIFY(QDir().rmdir(Fenetre::chemin(QStringLiteral("Ana"))));
    Fenetre::ecrire(QStringLiteral("Ana"), fiche(3));
    w.finirPartie();
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")), fiche(3, {kEntete, ligne(3, 20, 109, 3)}));
}

void TestClasse::refusDInscriptionDisentPourquoi_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("message");
    const QString existe =
        QStringLiteral("Impossible d'inscrire « %1 » : ce nom existe déjà (« %2 »).");
    QTest::newRow("combining accent")
        << QStringLiteral("Zoe\u0301")
        << existe.arg(QStringLiteral("Zoe\u0301"), QStringLiteral("Zoé"));
    QTest::newRow("blank after") << QStringLiteral("Ana ")
                                 << existe.arg(QStringLiteral("Ana "), QStringLiteral("Ana"));
    // The TAB, which would show as nothing, shows as a sign.
    QTest::newRow("blanks around")
        << QStringLiteral("  Ana\t")
        << existe.arg(QStringLiteral("  Ana\uFFFD"), QStringLiteral("Ana"));
    QTest::newRow("no-break space after")
        << QStringLiteral("Ana\u00A0")
        << existe.arg(QStringLiteral("Ana\u00A0"), QStringLiteral("Ana"));
    QTest::newRow("same name") << QStringLiteral("Ana")
                               << existe.arg(QStringLiteral("Ana"), QStringLiteral("Ana"));
    QTest::newRow("too long") << QString(242, u'x')
                              << QStringLiteral("Ce nom est trop long : un nom de fichier ne peut "
                                                "pas dépasser 241 octets ici (une lettre accentuée "
                                                "en compte deux). Choisis un nom plus court.");
    const QString reserve = QStringLiteral("Impossible d'inscrire « %1 » : ce nom est celui d'un "
                                           "dossier du jeu. Choisis un autre nom.");
    // Found by fuzzing: a record of that name would stop the backups of every pupil.
    QTest::newRow("the backups folder")
        << QStringLiteral(".sauvegardes") << reserve.arg(QStringLiteral(".sauvegardes"));
    QTest::newRow("the writing folder")
        << QStringLiteral(".ecriture") << reserve.arg(QStringLiteral(".ecriture"));
    QTest::newRow("an account's writing folder")
        << QStringLiteral(".ecriture-1000") << reserve.arg(QStringLiteral(".ecriture-1000"));
    QTest::newRow("the locks folder")
        << QStringLiteral(".verrous") << reserve.arg(QStringLiteral(".verrous"));
    QTest::newRow("the pending games folder")
        << QStringLiteral(".en-attente") << reserve.arg(QStringLiteral(".en-attente"));
    // One file on a server that ignores case.
    QTest::newRow("another case") << QStringLiteral("ANA")
                                  << existe.arg(QStringLiteral("ANA"), QStringLiteral("Ana"));
    QTest::newRow("another case, accents")
        << QStringLiteral("ZOE\u0301")
        << existe.arg(QStringLiteral("ZOE\u0301"), QStringLiteral("Zoé"));
    const QString interdit =
        QStringLiteral("Impossible d'inscrire « %1 » : %2. Choisis un autre nom.");
    QTest::newRow("colon") << QStringLiteral("Léa:B")
                           << interdit.arg(QStringLiteral("Léa:B"),
                                           QStringLiteral("le caractère « : » (deux-points) ne "
                                                          "peut pas être dans un nom"));
    QTest::newRow("final dot") << QStringLiteral("Léa.")
                               << interdit.arg(
                                      QStringLiteral("Léa."),
                                      QStringLiteral("un nom ne peut pas finir par un point"));
    QTest::newRow("device name") << QStringLiteral("Com1.x")
                                 << interdit.arg(
                                        QStringLiteral("Com1.x"),
                                        QStringLiteral("« Com1 » est un nom réservé par Windows"));
    QTest::newRow("tab") << QStringLiteral("Eva\tB")
                         << interdit.arg(QStringLiteral("Eva\uFFFDB"),
                                         QStringLiteral("une tabulation ne peut pas être dans un "
                                                        "nom"));
    QTest::newRow("right-to-left override")
        << QStringLiteral("Eva\u202EB")
        << interdit.arg(QStringLiteral("Eva\uFFFDB"),
                        QStringLiteral("un caractère invisible qui change le sens de l'écriture "
                                       "(U+202E) ne peut pas être dans un nom"));
    // What the box shows quotes « < » as it is, never as markup.
    QTest::newRow("markup") << QStringLiteral("<b>Tom</b>")
                            << interdit.arg(QStringLiteral("<b>Tom</b>"),
                                            QStringLiteral("le caractère « < » (plus petit que) ne "
                                                           "peut pas être dans un nom"));
    QTest::newRow("the prompt with a name after")
        << QStringLiteral("Inscrire nouveau joueur ici.Tom")
        << QStringLiteral("Impossible d'inscrire « Inscrire nouveau joueur ici.Tom » : efface "
                          "d'abord « Inscrire nouveau joueur ici. » et écris seulement ton nom.");
    QTest::newRow("accents too long")
        << QString(121, u'é')
        << QStringLiteral("Ce nom est trop long : un nom de fichier ne peut "
                          "pas dépasser 241 octets ici (une lettre accentuée "
                          "en compte deux). Choisis un nom plus court.");
}

void TestClasse::refusDInscriptionDisentPourquoi()
{
    QFETCH(QString, nom);
    QFETCH(QString, message);
    Fenetre w({{QStringLiteral("Ana"), fiche(1)}, {QStringLiteral("Zo\u00e9"), fiche(4)}});
    w.inscrire(nom);
    QCOMPARE(w.boites.textes(), QStringList{message});
    QCOMPARE(w.boites.vues[0].icone, QMessageBox::Information);
    QCOMPARE(w.boites.vues[0].format, Qt::PlainText);
    QCOMPARE(QDir(QStringLiteral("Eleve/KAVRO")).entryList(QDir::Files).size(), 2);
    QCOMPARE(w.f->ComboBox1->count(), 2);
}

void TestClasse::nomsGardesEnNfc()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(1)}});
    w.inscrire(QStringLiteral("Zoe\u0301"));
    QCOMPARE(w.boites.textes(), QStringList());
    QCOMPARE(QDir(QStringLiteral("Eleve/KAVRO")).entryList(QDir::Files),
             (QStringList{QStringLiteral("Ana"), QStringLiteral("Zo\u00e9")}));
    struct stat etat {};
    QCOMPARE(::stat("Eleve/KAVRO/Zo\xc3\xa9", &etat), 0); // precomposed, in UTF-8
    QCOMPARE(Fenetre::lire(QStringLiteral("Zo\u00e9")), fiche(1));
    // A name only the NFC form tells apart is told so.
    w.inscrire(QStringLiteral("Zo\u00e9"));
    QCOMPARE(w.boites.textes().size(), 1);
    // Files already there keep their names, look-alikes included.
    Fenetre::ecrire(QStringLiteral("Le\u0301o"), fiche(2));
    w.f->Toutdebut();
    relirePuisPrendre(w.f, QStringLiteral("Le\u0301o"));
    QCOMPARE(w.etat->niveau, 2);
}

void TestClasse::sauvegardesDesDixDernieresVersions()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(1)}});
    w.choisir(QStringLiteral("Ana"));
    QList<QByteArray> versions{fiche(1)};
    partie(w.f, *w.etat, 1);
    for (int i = 2; i <= 12; ++i) {
        versions << Fenetre::lire(QStringLiteral("Ana"));
        QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton);
        QTest::mouseClick(w.f->commence, Qt::LeftButton);
        w.marquer(1);
        w.finirPartie();
    }
    const QString ici = dossierSauvegardes(kDossierEleves, QStringLiteral("Ana"));
    const QStringList copies = sauvegardes(kDossierEleves, QStringLiteral("Ana"));
    QCOMPARE(copies.size(), 10);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(lireOctets(ici + copies[i]), versions[i + 2]);
    // Never a player, never listed.
    w.f->Toutdebut();
    QCOMPARE(w.f->ComboBox1->count(), 1);

    // The pupil wipes the box and plays: the history is gone from the record, not from the
    // backups; a teacher copies the last one back.
    w.f->Memo1->selectAll();
    w.f->Memo1->setFocus();
    QTest::keyClick(w.f->Memo1, Qt::Key_X);
    QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(1);
    w.finirPartie();
    QCOMPARE(lireFiche(kDossierEleves, QStringLiteral("Ana")).historique().size(), 2);
    const QString derniere = ici + sauvegardes(kDossierEleves, QStringLiteral("Ana")).last();
    QCOMPARE(lireOctets(derniere).count("\r\n"), 15);
    QVERIFY(QFile::remove(Fenetre::chemin(QStringLiteral("Ana"))));
    QVERIFY(QFile::copy(derniere, Fenetre::chemin(QStringLiteral("Ana"))));
    QTest::mouseClick(w.f->BitBtn3, Qt::LeftButton);
    relirePuisPrendre(w.f, QStringLiteral("Ana"));
    QCOMPARE(lireFiche(kDossierEleves, QStringLiteral("Ana")).historique().size(), 13);
}

QTEST_MAIN(TestClasse)
#include "tst_classe.moc"
