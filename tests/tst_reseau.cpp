// The whole road of a class on one folder of records. tests/smb.sh runs it on a Samba share
// mounted through FUSE (COMPLEMENTS_DOSSIER_RESEAU names the mounted folder); without that
// variable it runs on a local folder.
#include "enfant.h"
#include "enregistrement.h"
#include "fenetre.h"
#include "game/erreurs.h"
#include "octets.h"
#include "players/attente.h"
#include "players/fiche.h"
#include "players/joueur.h"
#include "players/menage.h"
#include "players/sauvegarde.h"
#include "players/verrou.h"
#include "ui/annonce.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// The mounted share the tests run on; empty on a local folder.
QString dossierDuPartage()
{
    return QProcessEnvironment::systemEnvironment().value(
        QStringLiteral("COMPLEMENTS_DOSSIER_RESEAU"));
}

const QString kFin = QStringLiteral("C'est fini pour cette fois.");
// The seat locks the share shows. A FUSE client such as smbnetfs may go on showing a removed
// file for a while: a lock a seat let go must be gone before another seat asks for the pupil.
QStringList verrousRestants(const QString& dossier)
{
    return QDir(dossier + QLatin1String(kDossierVerrous))
        .entryList({QStringLiteral("*.verrou")}, QDir::Files | QDir::Hidden | QDir::System);
}

// A seat that holds `nom` in a child process, until it is killed; its process number.
pid_t posteQuiTient(const QString& dossier, const QString& nom)
{
    int tube[2];
    if (::pipe(tube) != 0)
        return -1;
    const pid_t enfant = ::fork();
    if (enfant == 0) {
        ::close(tube[0]);
        Verrou verrou;
        // Told she is being taken (a dead lock the share will not replace while another seat
        // reads it), it looks again, as the entry panel does.
        for (int regard = 0; regard < 1000; ++regard) {
            try {
                verrou.prendre(dossier, nom);
                break;
            } catch (const ErreurOccupe&) {
                ::usleep(20000);
            }
        }
        const char pris = verrou.tient(nom) ? 'o' : 'n';
        [[maybe_unused]] const ssize_t n = ::write(tube[1], &pris, 1);
        for (;;)
            ::pause();
    }
    ::close(tube[1]);
    char pris = 0;
    const bool tenu = ::read(tube[0], &pris, 1) == 1 && pris == 'o';
    ::close(tube[0]);
    if (!tenu && enfant > 0) {
        ::kill(enfant, SIGKILL);
        ::waitpid(enfant, nullptr, 0);
        return -1;
    }
    return enfant;
}

// `postes` seats, each a process of its own, ask for `nom` `ecartUs` microseconds one after the
// other; what each got, sorted: 'o' holds her, 'r' was told another seat has her, 's' goes on
// without a lock (empty when one did not answer). Each keeps what it got until every one has
// answered.
QByteArray ceQueLesPostesObtiennent(const QString& dossier, const QString& nom, int postes,
                                    int ecartUs)
{
    int depart[2];
    int reponses[2];
    if (::pipe(depart) != 0 || ::pipe(reponses) != 0)
        return {};
    QList<pid_t> enfants;
    for (int i = 0; i < postes; ++i) {
        const pid_t enfant = ::fork();
        if (enfant == 0) {
            ::close(depart[1]);
            ::close(reponses[0]);
            char rien = 0;
            [[maybe_unused]] const ssize_t attendu = ::read(depart[0], &rien, 1);
            ::usleep(static_cast<useconds_t>(ecartUs * i));
            Verrou verrou;
            char obtenu = 's';
            try {
                verrou.prendre(dossier, nom);
                if (verrou.tient(nom))
                    obtenu = 'o';
            } catch (const ErreurOccupe&) {
                obtenu = 'r';
            }
            [[maybe_unused]] const ssize_t n = ::write(reponses[1], &obtenu, 1);
            for (;;)
                ::pause();
        }
        if (enfant > 0)
            enfants.append(enfant);
    }
    ::close(depart[0]);
    ::close(reponses[1]);
    ::close(depart[1]); // every seat sets off
    QByteArray obtenus;
    char obtenu = 0;
    while (obtenus.size() < enfants.size() && ::read(reponses[0], &obtenu, 1) == 1)
        obtenus.append(obtenu);
    ::close(reponses[0]);
    for (const pid_t enfant : enfants) {
        ::kill(enfant, SIGKILL);
        ::waitpid(enfant, nullptr, 0);
    }
    std::sort(obtenus.begin(), obtenus.end());
    return obtenus.size() == postes ? obtenus : QByteArray();
}

// Sets the files' last change `age` ago. A Samba server stamps a file with the time its writer
// closed it, and a close goes from the mount to the server a moment after the writer's, later
// under load: on a share, the times are read again a while after they were set, and set again
// until they hold.
bool vieillir(const QStringList& chemins, std::chrono::seconds age)
{
    timespec temps[2];
    ::clock_gettime(CLOCK_REALTIME, &temps[0]);
    temps[0].tv_sec -= age.count();
    temps[1] = temps[0];
    for (int tour = 0; tour < 10; ++tour) {
        bool tenu = true;
        for (const QString& chemin : chemins) {
            const QByteArray natif = QFile::encodeName(chemin);
            struct stat etat {};
            if (::stat(natif.constData(), &etat) == 0 && etat.st_mtime <= temps[0].tv_sec + 1)
                continue;
            tenu = false;
            if (::utimensat(AT_FDCWD, natif.constData(), temps, 0) != 0)
                return false;
        }
        if (tenu)
            return true;
        if (!dossierDuPartage().isEmpty())
            QTest::qSleep(3000);
    }
    return false;
}

// Another machine's lock of `nom`, last touched `age` ago.
bool verrouDAilleurs(const QString& dossier, const QString& nom, std::chrono::seconds age)
{
    InfosVerrou infos = infosDeCeProcessus(nom);
    infos.poste = QStringLiteral("poste-12");
    const QString chemin = Verrou::chemin(dossier, nom);
    return QDir().mkpath(QFileInfo(chemin).path()) && ecrireOctets(chemin, contenuVerrou(infos)) &&
           vieillir({chemin}, age);
}

using Laisser = bool (*)(const QString& dossier);
// What a seat finds at a pupil's lock before asking for her.
using Devant = bool (*)(const QString& dossier, const QString& nom);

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

// What a fresh load of the record of `nom` in `dossier` would put in the results box.
QString rechargement(const QString& dossier, const QString& nom)
{
    QPlainTextEdit memo;
    memo.setPlainText(lireFiche(dossier, nom).historique().join(QLatin1Char('\n')));
    return memo.document()->toRawText();
}

// The entry panel's line of a seat while another window of this machine holds `nom`.
QString retenueIci(const QString& nom)
{
    return QStringLiteral("%1 est déjà ouvert dans une autre fenêtre du jeu, sur cet ordinateur "
                          "(%2). Ferme l'autre fenêtre : %1 s'ouvrira ici tout seul.")
        .arg(nom, QSysInfo::machineHostName());
}

// A game of `points` on the pupil picked in `w`, and when the teacher's gesture on her record
// (`toucher`) lands in it.
using Jouer = void (*)(Fenetre& w, int points, const std::function<bool()>& toucher);

// Between the pick and "Jouer", which reads the record again.
void avantDeJouer(Fenetre& w, int points, const std::function<bool()>& toucher)
{
    QVERIFY(toucher());
    partie(w.f, *w.etat, points);
}

// While the game is played, before it is recorded.
void pendantLaPartie(Fenetre& w, int points, const std::function<bool()>& toucher)
{
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(points);
    QVERIFY(toucher());
    w.finirPartie();
}

} // namespace

Q_DECLARE_METATYPE(Laisser)
Q_DECLARE_METATYPE(Devant)
Q_DECLARE_METATYPE(Jouer)

class TestReseau : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void inscrireJouerEnregistrerRecharger();
    void deuxPostesUnEleve();
    void deuxPostesUnEleveRenduPuisRedemande();
    void maitresseModifieLaFiche_data();
    void maitresseModifieLaFiche();
    void maitresseBaisseLeNiveauPendantLaPartie_data();
    void maitresseBaisseLeNiveauPendantLaPartie();
    void maitresseEffaceLaFiche_data();
    void maitresseEffaceLaFiche();
    void tueePendantLesReecritures();
    void tueePendantLeRattrapage();
    void verrouQuiNeRetientPlus_data();
    void verrouQuiNeRetientPlus();
    void verrouAbandonneLuAilleurs();
    void unSeulPosteParEleve_data();
    void unSeulPosteParEleve();
    void uneEleveQuelleQueSoitLaCasse();
    void unVerrouQuelleQueSoitLaCasse();

private:
    Parametres parametres() const
    {
        Parametres p = parametresDesTests();
        p.dossierEleves = m_dossier;
        return p;
    }
    QString chemin(const QString& nom) const { return m_dossier + nom; }

    std::unique_ptr<QTemporaryDir> m_local;
    QString m_base;
    QString m_dossier; // a fresh folder of records for each test, ending with "/"
    int m_numero = 0;
};

void TestReseau::initTestCase()
{
    m_base = dossierDuPartage();
    if (m_base.isEmpty()) {
        m_local = std::make_unique<QTemporaryDir>();
        QVERIFY(m_local->isValid());
        m_base = m_local->path();
    }
    qInfo("dossier : %s", qPrintable(m_base));
}

void TestReseau::init()
{
    m_dossier = QStringLiteral("%1/classe-%2-%3/Eleve/KAVRO/")
                    .arg(m_base)
                    .arg(QCoreApplication::applicationPid())
                    .arg(++m_numero);
    // Made by the school's IT: a class folder given from outside is never made by the game.
    QVERIFY(QDir().mkpath(m_dossier));
}

// Register, load, play a promoting game, record, play again, close, start again and reload.
void TestReseau::inscrireJouerEnregistrerRecharger()
{
    {
        Fenetre w({}, parametres());
        QVERIFY(w.f->Button5->isEnabled());
        w.commencer(QStringLiteral("Ana"));
        QCOMPARE(lireOctets(chemin(QStringLiteral("Ana"))), fiche(1, {kEntete}));
        w.marquer(11);
        w.finirPartie();
        QCOMPARE(lireOctets(chemin(QStringLiteral("Ana"))),
                 fiche(2, {kEntete, ligne(1, 20, 59, 11)}));
        QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton); // "Continuer"
        QTest::mouseClick(w.f->commence, Qt::LeftButton);
        w.marquer(2);
        QVERIFY(w.f->close());
        QCOMPARE(w.boites.textes(), QStringList{kFin});
    }
    const QByteArray attendu = fiche(2, {kEntete, ligne(1, 20, 59, 11), ligne(2, 40, 99, 2)});
    QCOMPARE(lireOctets(chemin(QStringLiteral("Ana"))), attendu);
    QTRY_COMPARE_WITH_TIMEOUT(verrousRestants(m_dossier).size(), 0, 30000);

    Fenetre w({}, parametres());
    QCOMPARE(listerDossier(m_dossier).joueurs, QStringList{QStringLiteral("Ana")});
    QCOMPARE(w.f->ComboBox1->count(), 1);
    w.choisir(QStringLiteral("Ana"));
    QCOMPARE(w.etat->niveau, 2);
    QCOMPARE(w.f->Memo1->toPlainText().split(u'\n').size(), 3);
    QVERIFY(w.f->BitBtn1->isEnabled());
    QCOMPARE(w.boites.textes(), QStringList());
}

// Two seats over one folder load the same pupil: the second is told, and no game is lost.
void TestReseau::deuxPostesUnEleve()
{
    Fenetre premier({}, parametres());
    Fenetre second({}, parametres());
    premier.inscrire(QStringLiteral("Bob"));
    premier.commencer(QStringLiteral("Ana"));
    second.f->Toutdebut();
    second.choisir(QStringLiteral("Ana"));
    // Each window's watcher answers whichever box is open: read both. The second seat says it
    // in its entry panel.
    QCOMPARE(premier.boites.textes() + second.boites.textes(), QStringList());
    const QString dit = second.f->messageInscription->text();
    QVERIFY2(dit.startsWith(QStringLiteral("Ana est déjà ouvert")), qPrintable(dit));
    QVERIFY(!second.f->BitBtn1->isEnabled());

    premier.marquer(3);
    premier.finirPartie();
    QTest::mouseClick(premier.f->BitBtn3, Qt::LeftButton); // "Autre joueur"
    premier.choisir(QStringLiteral("Bob"));
    // Bob's lock stays: one lock, and not Ana's, is left.
    QTRY_COMPARE_WITH_TIMEOUT(verrousRestants(m_dossier).size(), 1, 30000);
    second.choisir(QStringLiteral("Ana"));
    QVERIFY2(second.f->BitBtn1->isEnabled(),
             qPrintable((premier.boites.textes() + second.boites.textes()).join(u'|')));
    QTest::mouseClick(second.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(second.f->commence, Qt::LeftButton);
    second.marquer(2);
    second.finirPartie();
    QCOMPARE(lireOctets(chemin(QStringLiteral("Ana"))),
             fiche(1, {kEntete, ligne(1, 20, 59, 3), ligne(1, 20, 59, 2)}));
}

// Two windows of this machine, one pupil: the second says who holds her with no box, "Changer
// de joueur" on the first lets her go, "Jouer" for the Ana still shown on the first asks for
// her again and is refused, and quitting the second lets her go.
void TestReseau::deuxPostesUnEleveRenduPuisRedemande()
{
    QVERIFY(creerDossier(m_dossier));
    QVERIFY(ecrireOctets(chemin(QStringLiteral("Ana")), fiche(1)));
    Fenetre w({}, parametres());
    auto autre = std::make_unique<Programme>(parametres());
    autre->demarrer();
    TForm1* b = &autre->form1;

    w.choisir(QStringLiteral("Ana"));
    QVERIFY(w.f->BitBtn1->isEnabled());
    QVERIFY(QFile::exists(Verrou::chemin(m_dossier, QStringLiteral("Ana"))));

    // The second seat says who holds Ana in its entry panel, with no box, and loads nothing.
    choisirDans(b, QStringLiteral("Ana"));
    QCOMPARE(w.boites.textes(), QStringList());
    QCOMPARE(b->messageInscription->text(), retenueIci(QStringLiteral("Ana")));
    QVERIFY(b->messageInscription->isVisibleTo(b));
    QVERIFY(!b->BitBtn1->isEnabled());
    QCOMPARE(b->Memo1->toPlainText(), QString());

    // The first seat records its game; "Changer de joueur" lets Ana go.
    partie(w.f, *w.etat, 10);
    QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton);
    w.f->MenuItem6->trigger();
    w.boites.vues.clear();
    QTRY_COMPARE_WITH_TIMEOUT(verrousRestants(m_dossier).size(), 0, 30000);
    relirePuisPrendre(b, QStringLiteral("Ana"));
    QCOMPARE(w.boites.textes(), QStringList());
    QVERIFY(b->BitBtn1->isEnabled());
    QCOMPARE(autre->etat.niveau, 2);
    partie(b, autre->etat, 4);
    QCOMPARE(lireOctets(chemin(QStringLiteral("Ana"))),
             fiche(2, {kEntete, ligne(1, 20, 59, 10), ligne(2, 40, 99, 4)}));

    // Back on the first seat, "Jouer" for the Ana still shown asks for her again: refused, in
    // the entry panel's line (the one box is the second seat's end of game).
    w.f->BitBtn1->setEnabled(true);
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QCOMPARE(w.boites.textes(), QStringList{kFin});
    QCOMPARE(w.f->messageInscription->text(), retenueIci(QStringLiteral("Ana")));
    QVERIFY(!w.f->BitBtn1->isEnabled());
    QVERIFY(!w.f->Entree->isHidden());

    // Quitting the second seat lets her go.
    autre.reset();
    w.boites.vues.clear();
    QTRY_COMPARE_WITH_TIMEOUT(verrousRestants(m_dossier).size(), 0, 30000);
    relirePuisPrendre(w.f, QStringLiteral("Ana"));
    QCOMPARE(w.boites.textes(), QStringList());
    QVERIFY(w.f->BitBtn1->isEnabled());
}

void TestReseau::maitresseModifieLaFiche_data()
{
    QTest::addColumn<Jouer>("jouer");
    QTest::addColumn<int>("charge");      // the level loaded
    QTest::addColumn<int>("maitre");      // the level the teacher writes meanwhile
    QTest::addColumn<int>("points");      // scored in the game
    QTest::addColumn<int>("joue");        // the level the game is played at
    QTest::addColumn<int>("attendu");     // the level recorded
    QTest::addColumn<QString>("message"); // the end-of-game message
    // "Jouer" reads the edited record again: the game is played at the teacher's level.
    QTest::newRow("lowered before Jouer, no promotion")
        << Jouer(avantDeJouer) << 3 << 2 << 4 << 2 << 2
        << "Pas assez de points.\nTu restes au niveau 2.";
    QTest::newRow("raised before Jouer, no promotion")
        << Jouer(avantDeJouer) << 3 << 6 << 4 << 6 << 6
        << "Pas assez de points.\nTu restes au niveau 6.";
    QTest::newRow("lowered before Jouer, promotion")
        << Jouer(avantDeJouer) << 3 << 1 << 10 << 1 << 2 << "Bravo !\nTu passes au niveau 2.";
    QTest::newRow("raised before Jouer, promotion")
        << Jouer(avantDeJouer) << 3 << 5 << 10 << 5 << 6 << "Bravo !\nTu passes au niveau 6.";
    // Raised while she plays at 1 with no promotion: the record keeps the teacher's level.
    QTest::newRow("raised during the game, no promotion")
        << Jouer(pendantLaPartie) << 1 << 4 << 3 << 1 << 4
        << "Pas assez de points.\nTu restes au niveau 4.";
}

// The teacher edits the record in a text editor (LF line ends, a note of hers) after the pupil
// typed into the results box: the game is recorded after the teacher's text, the box shows the
// record as loaded again, and the teacher's version is the one kept among the backups.
void TestReseau::maitresseModifieLaFiche()
{
    QFETCH(Jouer, jouer);
    QFETCH(int, charge);
    QFETCH(int, maitre);
    QFETCH(int, points);
    QFETCH(int, joue);
    QFETCH(int, attendu);
    QFETCH(QString, message);
    QVERIFY(creerDossier(m_dossier));
    QVERIFY(ecrireOctets(chemin(QStringLiteral("Ana")),
                         fiche(charge, {kEntete, "01/02/2026 -> ancienne"})));
    Fenetre w({}, parametres());
    w.choisir(QStringLiteral("Ana"));
    w.f->Memo1->appendPlainText(QStringLiteral("tapé par l'élève"));
    const QByteArray edite =
        "*_*\n" + QByteArray::number(maitre) +
        "\nTes r\xc3\xa9sultats :\n01/02/2026 -> ancienne\nNote du ma\xc3\xaetre\n";
    jouer(w, points, [&] { return ecrireOctets(chemin(QStringLiteral("Ana")), edite); });

    QCOMPARE(w.boites.textes(), QStringList{kFin});
    QCOMPARE(lireOctets(chemin(QStringLiteral("Ana"))),
             fiche(attendu, {kEntete, "01/02/2026 -> ancienne", "Note du ma\xc3\xaetre",
                             ligne(joue, w.etat->nombreMin, w.etat->nombreMax, points)}));
    QCOMPARE(w.etat->niveau, attendu);
    QCOMPARE(w.f->Label4->text(), message);
    QCOMPARE(w.f->Memo1->document()->toRawText(), rechargement(m_dossier, QStringLiteral("Ana")));
    QVERIFY(!w.f->Memo1->toPlainText().contains(QStringLiteral("tapé")));
    QCOMPARE(w.f->windowTitle(),
             QStringLiteral(" Trouver la différence par compléments successifs. Tu es Ana et tu "
                            "joues au niveau %1.")
                 .arg(attendu));
    const QStringList copies = sauvegardes(m_dossier, QStringLiteral("Ana"));
    QCOMPARE(copies.size(), 1);
    QCOMPARE(lireOctets(dossierSauvegardes(m_dossier, QStringLiteral("Ana")) + copies[0]), edite);
}

void TestReseau::maitresseBaisseLeNiveauPendantLaPartie_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("attendu");     // the level recorded
    QTest::addColumn<QString>("message"); // the end-of-game message
    // The game was started at level 3; the teacher sets 1 while it is played.
    QTest::newRow("no promotion: her level stays the teacher's")
        << 4 << 1 << "Pas assez de points.\nTu restes au niveau 1.";
    QTest::newRow("promotion: one above the level played")
        << 10 << 4 << "Bravo !\nTu passes au niveau 4.";
}

void TestReseau::maitresseBaisseLeNiveauPendantLaPartie()
{
    QFETCH(int, points);
    QFETCH(int, attendu);
    QFETCH(QString, message);
    QVERIFY(creerDossier(m_dossier));
    QVERIFY(
        ecrireOctets(chemin(QStringLiteral("Ana")), fiche(3, {kEntete, "01/02/2026 -> ancienne"})));
    Fenetre w({}, parametres());
    w.choisir(QStringLiteral("Ana"));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    const int min = w.etat->nombreMin;
    const int max = w.etat->nombreMax;
    w.marquer(points);
    QVERIFY(
        ecrireOctets(chemin(QStringLiteral("Ana")), fiche(1, {kEntete, "01/02/2026 -> ancienne"})));
    w.finirPartie();
    QCOMPARE(w.boites.textes(), QStringList{kFin});
    QCOMPARE(lireOctets(chemin(QStringLiteral("Ana"))),
             fiche(attendu, {kEntete, "01/02/2026 -> ancienne", ligne(3, min, max, points)}));
    QCOMPARE(w.etat->niveau, attendu);
    QCOMPARE(w.f->Label4->text(), message);
}

void TestReseau::maitresseEffaceLaFiche_data()
{
    QTest::addColumn<Jouer>("jouer");
    QTest::addColumn<int>("points");
    QTest::newRow("removed before Jouer") << Jouer(avantDeJouer) << 10;
    QTest::newRow("removed during the game") << Jouer(pendantLaPartie) << 3;
}

// The teacher removes Ana's record: it is not made again from memory. The game waits in the
// class folder's journal, which every seat sees, the pupil is told once, and closing the
// window asks nothing more.
void TestReseau::maitresseEffaceLaFiche()
{
    QFETCH(Jouer, jouer);
    QFETCH(int, points);
    QVERIFY(creerDossier(m_dossier));
    QVERIFY(ecrireOctets(chemin(QStringLiteral("Ana")), fiche(2)));
    Fenetre w({}, parametres());
    w.choisir(QStringLiteral("Ana"));
    jouer(w, points, [&] { return QFile::remove(chemin(QStringLiteral("Ana"))); });

    QCOMPARE(w.boites.textes(),
             (QStringList{kFin, messageFicheNonEcrite() + QStringLiteral("\n\n") +
                                    messageMiseEnAttente(LieuAttente::Classe)}));
    QCOMPARE(w.boites.vues[1].icone, QMessageBox::Information);
    QVERIFY(!QFileInfo::exists(chemin(QStringLiteral("Ana"))));
    QCOMPARE(attenteDe(m_dossier, QStringLiteral("Ana")),
             QStringList{QString::fromUtf8(ligne(2, 40, 99, points))});
    QCOMPARE(w.etat->points, 0);
    QCloseEvent fermeture;
    QApplication::sendEvent(w.f, &fermeture);
    QVERIFY(fermeture.isAccepted());
    QCOMPARE(w.boites.vues.size(), 2);
    QVERIFY(!QFileInfo::exists(chemin(QStringLiteral("Ana"))));
}

// A seat killed at any moment of a rewrite leaves the old record or the new one, never a cut
// one, and nothing that the roster would list.
void TestReseau::tueePendantLesReecritures()
{
    constexpr int kCoupures = 30;
    QVERIFY(creerDossier(m_dossier));
    const QString nom = QStringLiteral("Ana");
    const auto version = [](int v) {
        QStringList historique{QStringLiteral("Tes résultats :")};
        for (int i = 0; i < v % 23; ++i)
            historique << QStringLiteral("05/03/2009 -> Niveau %1. Nombres 20 à 59 : %2 "
                                         "point(s).")
                              .arg(v)
                              .arg(i);
        return historique;
    };
    const auto octets = [&](int v) {
        QByteArray b = "*_*\r\n" + QByteArray::number(v) + "\r\n";
        for (const QString& l : version(v) + QStringList{QStringLiteral("fin")})
            b += l.toUtf8() + "\r\n";
        return b;
    };
    enregistrer(m_dossier, nom, 0, version(0), QStringLiteral("fin"));
    const auto graine = std::random_device{}();
    qInfo("graine %u", graine);
    std::mt19937 hasard(graine);
    int derniere = 0;
    for (int coupure = 0; coupure < kCoupures; ++coupure) {
        const pid_t enfant = ::fork();
        QVERIFY(enfant >= 0);
        if (enfant == 0) {
            try {
                for (int v = derniere + 1;; ++v)
                    enregistrer(m_dossier, nom, v, version(v), QStringLiteral("fin"));
            } catch (const Erreur&) {
                ::_exit(2);
            }
        }
        QTest::qSleep(std::uniform_int_distribution<int>(5, 120)(hasard));
        ::kill(enfant, SIGKILL);
        int statut = 0;
        QCOMPARE(::waitpid(enfant, &statut, 0), enfant);
        QVERIFY2(WIFSIGNALED(statut), "l'enfant s'est arrêté seul : une réécriture a échoué");
        const Fiche lue = lireFiche(m_dossier, nom);
        QVERIFY(lue.niveau >= derniere);
        QCOMPARE(lireOctets(chemin(nom)), octets(lue.niveau));
        derniere = lue.niveau;
    }
    qInfo("%d coupures, version finale %d", kCoupures, derniere);
    nettoyerProvisoires(m_dossier, donneesDuPoste(), std::time(nullptr), std::chrono::seconds(0));
    QCOMPARE(listerDossier(m_dossier).joueurs, QStringList{nom});
    Fenetre w({}, parametres());
    w.choisir(nom);
    QCOMPARE(w.etat->niveau, derniere);
    QVERIFY(w.f->BitBtn1->isEnabled());
}

// A seat killed at any moment while it adds a pupil's waiting games to her record: at her next
// load, on another seat, every game is in the record once, in order, and none waits any more.
void TestReseau::tueePendantLeRattrapage()
{
    constexpr int kCoupures = 30;
    QVERIFY(creerDossier(m_dossier));
    QVERIFY(QDir().mkpath(m_dossier + QLatin1String(kDossierAttente)));
    const QString nom = QStringLiteral("Ana");
    QByteArray journal;
    QByteArray historique = kEntete + "\r\n";
    for (int points = 0; points < 12; ++points) {
        journal += "Ana\t" + ligne(1, 20, 59, points) + "\r\n";
        historique += ligne(1, 20, 59, points) + "\r\n";
    }
    const auto graine = std::random_device{}();
    qInfo("graine %u", graine);
    std::mt19937 hasard(graine);
    // The first seats are left to finish: the quickest whole load sets where the others are
    // killed, mostly while they add the games, which comes last.
    qint64 dureeUs = 0;
    int interrompus = 0;
    constexpr int kEntiers = 3;
    for (int coupure = -kEntiers; coupure < kCoupures; ++coupure) {
        QVERIFY(ecrireOctets(chemin(nom), fiche(1)));
        QVERIFY(ecrireOctets(m_dossier + QLatin1String(kDossierAttente) + QStringLiteral("/Ana"),
                             journal));
        QElapsedTimer chrono;
        chrono.start();
        const pid_t enfant = ::fork();
        QVERIFY(enfant >= 0);
        if (enfant == 0) {
            JoueurCharge joueur(m_dossier, donneesDuPoste());
            try {
                if (joueur.charger(nom))
                    joueur.rattraperAttente(QDateTime::currentDateTime());
            } catch (const Erreur&) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        if (coupure >= 0) {
            ::usleep(static_cast<useconds_t>(
                std::uniform_int_distribution<qint64>(dureeUs / 3, dureeUs * 6 / 5)(hasard)));
            ::kill(enfant, SIGKILL);
        }
        int statut = 0;
        QCOMPARE(::waitpid(enfant, &statut, 0), enfant);
        if (coupure < 0) {
            QVERIFY(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
            const qint64 duree = chrono.nsecsElapsed() / 1000;
            dureeUs = coupure == -kEntiers ? duree : std::min(dureeUs, duree);
        }
        interrompus += WIFSIGNALED(statut) ? 1 : 0;
        // Killed while creating its lock in place (a share without hard links), the seat left
        // an empty lock, which holds the pupil a few seconds; and the server may still hold the
        // killed seat's journal open a moment, so that rewriting it fails as busy. The pupil
        // then picks her name again, as the window lets her: nothing is lost meanwhile.
        QElapsedTimer attente;
        attente.start();
        bool rattrape = false;
        while (!rattrape && attente.elapsed() < 30000) {
            JoueurCharge suivant(m_dossier, donneesDuPoste());
            try {
                rattrape = suivant.charger(nom) &&
                           (suivant.rattraperAttente(QDateTime::currentDateTime()), true);
            } catch (const Erreur&) {
            }
            if (!rattrape)
                QTest::qSleep(500);
        }
        QVERIFY(rattrape);
        QCOMPARE(lireFiche(m_dossier, nom).historiqueBrut, historique);
        QCOMPARE(attenteDe(m_dossier, nom), QStringList());
    }
    qInfo("%d chargements tués sur %d ; un chargement entier : %lld us", interrompus, kCoupures,
          dureeUs);
}

void TestReseau::verrouQuiNeRetientPlus_data()
{
    QTest::addColumn<Laisser>("laisser");
    QTest::addColumn<bool>("libre");
    QTest::newRow("seat of this machine killed") << Laisser([](const QString& d) {
        const pid_t poste = posteQuiTient(d, QStringLiteral("Ana"));
        return poste > 0 && ::kill(poste, SIGKILL) == 0 && ::waitpid(poste, nullptr, 0) == poste;
    }) << true;
    QTest::newRow("another machine's lock untouched for 6 minutes")
        << Laisser([](const QString& d) {
               return verrouDAilleurs(d, QStringLiteral("Ana"), std::chrono::minutes(6));
           })
        << true;
    QTest::newRow("another machine's lock just touched") << Laisser([](const QString& d) {
        return verrouDAilleurs(d, QStringLiteral("Ana"), std::chrono::seconds(0));
    }) << false;
    QTest::newRow("an empty file left a minute ago") << Laisser([](const QString& d) {
        const QString chemin = Verrou::chemin(d, QStringLiteral("Ana"));
        return QDir().mkpath(QFileInfo(chemin).path()) && ecrireOctets(chemin, {}) &&
               vieillir({chemin}, std::chrono::minutes(1));
    }) << true;
}

// A seat killed (a power cut, kill -9) or another machine's abandoned lock lets the pupil go at
// once: the lock is replaced, never removed while held open, which a file server refuses.
void TestReseau::verrouQuiNeRetientPlus()
{
    QFETCH(Laisser, laisser);
    QFETCH(bool, libre);
    QVERIFY(creerDossier(m_dossier));
    QVERIFY(ecrireOctets(chemin(QStringLiteral("Ana")), fiche(2, {kEntete})));
    QVERIFY(laisser(m_dossier));
    Fenetre w({}, parametres());
    w.choisir(QStringLiteral("Ana"));
    QVERIFY2(w.f->BitBtn1->isEnabled() == libre, qPrintable(w.f->messageInscription->text()));
    QCOMPARE(w.boites.textes(), QStringList());
    QCOMPARE(w.f->messageInscription->text().startsWith(
                 QStringLiteral("Ana joue sur un autre ordinateur")),
             !libre);
    if (libre) {
        QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
        QTest::mouseClick(w.f->commence, Qt::LeftButton);
        w.marquer(2);
        w.finirPartie();
        QCOMPARE(lireOctets(chemin(QStringLiteral("Ana"))),
                 fiche(2, {kEntete, ligne(2, 40, 99, 2)}));
    }
}

// A file server refuses to replace a file another seat has open: a seat taking over a dead lock
// that another seat is reading at that moment looks again once the reading ended, and holds the
// pupil.
// A local folder lets the rename through at once: this shows on the share (reseau_smb).
void TestReseau::verrouAbandonneLuAilleurs()
{
    QVERIFY(creerDossier(m_dossier));
    QVERIFY(ecrireOctets(chemin(QStringLiteral("Ana")), fiche(2, {kEntete})));
    const QString verrou = Verrou::chemin(m_dossier, QStringLiteral("Ana"));
    QVERIFY(verrouDAilleurs(m_dossier, QStringLiteral("Ana"), std::chrono::minutes(10)));
    // The reading seat, a process of its own: a descriptor the taking seat inherited would
    // keep the file open for good.
    int tube[2];
    QCOMPARE(::pipe(tube), 0);
    const pid_t lecteur = ::fork();
    QVERIFY(lecteur >= 0);
    if (lecteur == 0) {
        ::close(tube[0]);
        const int fd = ::open(QFile::encodeName(verrou).constData(), O_RDONLY);
        const char ouvert = fd >= 0 ? 'o' : 'n';
        [[maybe_unused]] const ssize_t n = ::write(tube[1], &ouvert, 1);
        ::close(tube[1]);
        QThread::msleep(200);
        ::_exit(0);
    }
    ::close(tube[1]);
    char ouvert = 0;
    QVERIFY(::read(tube[0], &ouvert, 1) == 1 && ouvert == 'o');
    ::close(tube[0]);
    const pid_t poste = posteQuiTient(m_dossier, QStringLiteral("Ana"));
    QCOMPARE(::waitpid(lecteur, nullptr, 0), lecteur);
    QVERIFY(poste > 0);
    ::kill(poste, SIGKILL);
    ::waitpid(poste, nullptr, 0);
}

// Seats that ask for one pupil at the same moment: one of them holds her, never two, and the
// others are told so, even on a share without hard links, and even when each finds a dead
// seat's lock to take over.
void TestReseau::unSeulPosteParEleve_data()
{
    QTest::addColumn<Devant>("devant");
    QTest::addColumn<int>("ageS"); // how long ago that entry was last touched
    QTest::addColumn<int>("ecartUs");
    const Devant rien = [](const QString&, const QString&) { return true; };
    const Devant posteEteint = [](const QString& dossier, const QString& nom) {
        InfosVerrou infos = infosDeCeProcessus(nom);
        infos.poste = QStringLiteral("poste-12");
        const QString chemin = Verrou::chemin(dossier, nom);
        return QDir().mkpath(QFileInfo(chemin).path()) &&
               ecrireOctets(chemin, contenuVerrou(infos));
    };
    const Devant vide = [](const QString& dossier, const QString& nom) {
        const QString chemin = Verrou::chemin(dossier, nom);
        return QDir().mkpath(QFileInfo(chemin).path()) && ecrireOctets(chemin, {});
    };
    // A few milliseconds apart, a seat may find the name free while another is creating its
    // lock there; at once, several judge the same dead lock and take it over together.
    QTest::newRow("a free name, seats a few ms apart") << rien << 0 << 2000;
    QTest::newRow("a dead seat's lock, seats at once") << posteEteint << 600 << 0;
    QTest::newRow("a dead seat's lock, seats a few ms apart") << posteEteint << 600 << 2000;
    QTest::newRow("an empty lock left a minute ago, seats at once") << vide << 60 << 0;
}

void TestReseau::unSeulPosteParEleve()
{
    QFETCH(Devant, devant);
    QFETCH(int, ageS);
    QFETCH(int, ecartUs);
    constexpr int kTours = 20;
    QVERIFY(creerDossier(m_dossier));
    const auto nom = [](int tour) { return QStringLiteral("Ana%1").arg(tour); };
    for (int tour = 0; tour < kTours; ++tour) {
        QVERIFY(ecrireOctets(chemin(nom(tour)), fiche(2, {kEntete})));
        QVERIFY(devant(m_dossier, nom(tour)));
    }
    if (ageS > 0) {
        QStringList verrous;
        for (int tour = 0; tour < kTours; ++tour)
            verrous.append(Verrou::chemin(m_dossier, nom(tour)));
        QVERIFY(vieillir(verrous, std::chrono::seconds(ageS)));
    }
    // One holds her, every other is told so: none goes on without a lock.
    for (int tour = 0; tour < kTours; ++tour)
        QCOMPARE(ceQueLesPostesObtiennent(m_dossier, nom(tour), 8, ecartUs), "orrrrrrr");
}

// A server that ignores case keeps "Ana" and "ana" in one file. With Ana's record frozen by the
// teacher, a seat as "Ana" plays 2 games, then a seat as "ana" 1: each is told that her game
// waits. Once the record is let go, her next load adds the 3 games to it.
void TestReseau::uneEleveQuelleQueSoitLaCasse()
{
    QVERIFY(creerDossier(m_dossier));
    const QString fichier = chemin(QStringLiteral("Ana"));
    QVERIFY(ecrireOctets(fichier, fiche(1)));
    QVERIFY(QFile::setPermissions(fichier, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const auto jouer = [this](const QString& saisi, const QList<int>& points) {
        Fenetre w({}, parametres());
        w.choisir(saisi);
        QVERIFY(w.f->BitBtn1->isEnabled());
        QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
        for (const int n : points) {
            QTest::mouseClick(w.f->commence, Qt::LeftButton);
            w.marquer(n);
            w.finirPartie();
            QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton); // "Continuer"
        }
        const QStringList dits = w.boites.textes();
        QCOMPARE(dits.filter(QStringLiteral("Ta partie n'est pas perdue")).size(), points.size());
    };
    jouer(QStringLiteral("Ana"), {1, 2});
    QTRY_COMPARE_WITH_TIMEOUT(verrousRestants(m_dossier).size(), 0, 30000);
    jouer(QStringLiteral("ana"), {3});
    QTRY_COMPARE_WITH_TIMEOUT(verrousRestants(m_dossier).size(), 0, 30000);
    QCOMPARE(lireOctets(fichier), fiche(1));

    QVERIFY(QFile::setPermissions(fichier, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther));
    Fenetre w({}, parametres());
    w.choisir(QStringLiteral("Ana"));
    QCOMPARE(lireOctets(fichier),
             fiche(1, {kEntete, ligne(1, 20, 59, 1), ligne(1, 20, 59, 2), ligne(1, 20, 59, 3)}));
    QCOMPARE(w.f->messageInscription->text(),
             QStringLiteral("3 parties en attente ont été ajoutées à ta fiche."));
    QCOMPARE(attenteDe(m_dossier, QStringLiteral("Ana")), QStringList());
    QCOMPARE(listerDossier(m_dossier).joueurs, QStringList{QStringLiteral("Ana")});
}

// The server keeps one file for "Ana" and "ana": a seat holding one holds the other.
void TestReseau::unVerrouQuelleQueSoitLaCasse()
{
    const pid_t poste = posteQuiTient(m_dossier, QStringLiteral("Ana"));
    QVERIFY(poste > 0);
    const auto fin = qScopeGuard([poste] {
        ::kill(poste, SIGKILL);
        ::waitpid(poste, nullptr, 0);
    });
    Verrou verrou;
    QVERIFY_THROWS_EXCEPTION(ErreurOccupe, verrou.prendre(m_dossier, QStringLiteral("ana")));
    QVERIFY(!verrou.tient(QStringLiteral("ana")));
    QCOMPARE(verrousRestants(m_dossier).size(), 1);
}

QTEST_MAIN(TestReseau)
#include "tst_reseau.moc"
