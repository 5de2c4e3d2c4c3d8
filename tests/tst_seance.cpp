// The game's flow with no window: whole games through the real event loop on fast clocks, the
// level commands, a recording that fails, the end on a signal, and the clock that is given.

#include "game/niveaux.h"
#include "gestes.h"
#include "journaux_de_test.h"
#include "octets.h"
#include "players/attente.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"
#include "players/sauvegarde.h"
#include "players/verrou.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QDateTime kQuand(QDate(2009, 3, 5), QTime(10, 0));

// A data folder in a fresh temporary folder, and a session on it.
struct Banc {
    QTemporaryDir racine;
    QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    std::unique_ptr<Seance> seance;

    explicit Banc(
        int niveau = 1, int horlogeNiveau = 10,
        std::function<QDateTime()> maintenant = [] { return kQuand; })
    {
        QDir().mkpath(dossier);
        creerFiche(dossier, donneesDuPoste(), QStringLiteral("Ana"), QString::number(niveau));
        seance = std::make_unique<Seance>(dossier, donneesDuPoste(), cadenceRapide(horlogeNiveau),
                                          std::move(maintenant));
        seance->toutDebut();
    }
    QByteArray ana() const { return lireOctets(dossier + QStringLiteral("Ana")); }
};

QByteArray octetsFiche(int niveau, const QByteArray& lignes = {})
{
    return "*_*\r\n" + QByteArray::number(niveau) + "\r\nTes r\xc3\xa9sultats :\r\n" + lignes;
}

enum class Geste { Charge, Prete, Fin, DixPoints };

// What seat A does before and after the teacher frees Ana and seat B takes her.
using GesteSeance = bool (*)(Seance& s);

// Seat B, on another machine: its own session on the same class folder.
std::unique_ptr<Seance> posteB(const QString& dossier)
{
    auto b = std::make_unique<Seance>(dossier, donneesDuPoste(), cadenceRapide(10),
                                      [] { return kQuand; });
    b->identifierPoste(PosteVerrou{QStringLiteral("poste-B")});
    return b;
}

} // namespace

Q_DECLARE_METATYPE(Geste)
Q_DECLARE_METATYPE(GesteSeance)
Q_DECLARE_METATYPE(Seance::Etat)

class TestSeance : public QObject {
    Q_OBJECT
private slots:
    void partieEntiere_data();
    void partieEntiere();
    void commandesDeNiveau_data();
    void commandesDeNiveau();
    void echecGardeLesPointsPourUnAutreEssai();
    void finSurSignalMetLaPartieDeCote();
    void arretPendantLeMessageDAttente();
    void dateEtSauvegardesALHeureDonnee();
    void dateDansLaLangueDonnee_data();
    void dateDansLaLangueDonnee();
    void restesNettoyesALHeureDonnee_data();
    void restesNettoyesALHeureDonnee();
    void postesSansFenetre();
    void aucunePartieQuandUnAutrePosteLaTient_data();
    void aucunePartieQuandUnAutrePosteLaTient();
    void partieFinieApresLaRepriseGardeeSurLePoste();
    void journalDuPosteDansLesDonneesDonnees();
    void eleveRetenueAttendueSansFenetre_data();
    void eleveRetenueAttendueSansFenetre();
    void jouerRelitLaFicheChangee_data();
    void jouerRelitLaFicheChangee();
    void changerDeJoueurDuMenuRefuseSurLePanneauDeFin();
    void dossierDeClasseManquantPuisPresent();
    void historiqueSaisiInchangeGardeLaFiche_data();
    void historiqueSaisiInchangeGardeLaFiche();
};

void TestSeance::partieEntiere_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<QByteArray>("attendue");
    QTest::addColumn<QStringList>("fin");
    const QStringList decidee{QStringLiteral("partieTerminee"), QStringLiteral("enregistre"),
                              QStringLiteral("decidee"), QStringLiteral("partieFinie")};
    QTest::newRow("10 points: one level up")
        << 10 << octetsFiche(2, "05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 10 point(s).\r\n")
        << decidee;
    QTest::newRow("9 points: same level")
        << 9 << octetsFiche(1, "05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 9 point(s).\r\n")
        << decidee;
    QTest::newRow("no point: nothing written, said so")
        << 0 << octetsFiche(1)
        << QStringList{QStringLiteral("partieTerminee"), QStringLiteral("decidee"),
                       QStringLiteral("partieFinie")};
}

// A game of kTicsPartie ticks driven by the clocks alone: decided once, after the last tick,
// and never a tick more.
void TestSeance::partieEntiere()
{
    QFETCH(int, points);
    QFETCH(QByteArray, attendue);
    QFETCH(QStringList, fin);
    Banc b;
    Seance& s = *b.seance;
    QStringList vus;
    struct {
        int tics = 0;
        bool horloges = true;
        QByteArray fiche;
    } pendant;
    connect(&s, &Seance::partieTerminee, this, [&] {
        vus << QStringLiteral("partieTerminee");
        pendant = {s.etat.tics, s.Timer2->isActive() || s.Timer3->isActive(), b.ana()};
    });
    connect(&s, &Seance::enregistre, this, [&] { vus << QStringLiteral("enregistre"); });
    connect(&s, &Seance::decidee, this, [&] { vus << QStringLiteral("decidee"); });
    QSignalSpy finie(&s, &Seance::partieFinie);
    QSignalSpy horloge(&s, &Seance::horloge);
    connect(&s, &Seance::partieFinie, this, [&] { vus << QStringLiteral("partieFinie"); });
    QVERIFY(s.charger(QStringLiteral("Ana")));
    QVERIFY(partieSurLaSeance(s, points));

    QCOMPARE(vus, fin);
    QCOMPARE(pendant.tics, kTicsPartie);
    QVERIFY(!pendant.horloges);
    QCOMPARE(pendant.fiche, octetsFiche(1));
    QCOMPARE(finie.size(), 1);
    QCOMPARE(finie[0][0].toInt(), points);
    QCOMPARE(b.ana(), attendue);
    QCOMPARE(s.etat.points, 0);
    QTest::qWait(60);
    QCOMPARE(s.etat.tics, kTicsPartie);
    QCOMPARE(horloge.size(), kTicsPartie);
    QCOMPARE(horloge.last()[0].toInt(), kTicsPartie);
    QCOMPARE(horloge.last()[1].toInt(), points);
}

void TestSeance::commandesDeNiveau_data()
{
    QTest::addColumn<int>("niveau");
    QTest::addColumn<Geste>("geste");
    QTest::addColumn<int>("pas");
    QTest::addColumn<int>("niveauApres");
    QTest::addColumn<Seance::Etat>("etapeApres");
    QTest::addColumn<QByteArray>("ficheApres");
    QTest::newRow("entry panel: ignored")
        << 3 << Geste::Charge << +1 << 3 << Seance::Etat::Accueil << octetsFiche(3);
    QTest::newRow("ready, one up")
        << 3 << Geste::Prete << +1 << 4 << Seance::Etat::Prete << octetsFiche(3);
    QTest::newRow("ready at the first level, one down: nothing")
        << 1 << Geste::Prete << -1 << 1 << Seance::Etat::Prete << octetsFiche(1);
    QTest::newRow("ready at the top, one up: nothing")
        << kNiveauMax << Geste::Prete << +1 << kNiveauMax << Seance::Etat::Prete
        << octetsFiche(kNiveauMax);
    QTest::newRow("finished at the first level, one down: idle")
        << 1 << Geste::Fin << -1 << 1 << Seance::Etat::Vide << octetsFiche(1);
    // Recorded as a level 5 game, promoted to 6 on file, then one more for the command.
    QTest::newRow("10 points at level 5, one up")
        << 5 << Geste::DixPoints << +1 << 7 << Seance::Etat::Prete
        << octetsFiche(6, "05/03/2009 -> Niveau 5. Nombres 60 \xc3\xa0 139 : 10 point(s).\r\n");
}

void TestSeance::commandesDeNiveau()
{
    QFETCH(int, niveau);
    QFETCH(Geste, geste);
    QFETCH(int, pas);
    QFETCH(int, niveauApres);
    QFETCH(Seance::Etat, etapeApres);
    QFETCH(QByteArray, ficheApres);
    // The game clock slow enough that no game ends by itself, but for the finished row.
    Banc b(niveau, geste == Geste::Fin ? 1 : 60000);
    Seance& s = *b.seance;
    QVERIFY(s.charger(QStringLiteral("Ana")));
    if (geste != Geste::Charge)
        s.jouer();
    if (geste == Geste::Fin)
        QVERIFY(partieSurLaSeance(s, 0));
    if (geste == Geste::DixPoints) {
        s.commencer();
        QVERIFY(marquerSurLaSeance(s, kPointsPourMonter));
    }
    s.changerNiveau(pas);
    QCOMPARE(s.etat.niveau, niveauApres);
    QCOMPARE(s.etape(), etapeApres);
    QCOMPARE(b.ana(), ficheApres);
    QVERIFY(!s.Timer2->isActive());
}

// The record turned into a folder while the pupil plays: the end of the game says why, the
// points and the level stay for the next try, which records the game once.
void TestSeance::echecGardeLesPointsPourUnAutreEssai()
{
    Banc b;
    Seance& s = *b.seance;
    QSignalSpy erreurs(&s, &Seance::erreur);
    QSignalSpy decidees(&s, &Seance::decidee);
    QVERIFY(s.charger(QStringLiteral("Ana")));
    s.jouer();
    s.commencer();
    QVERIFY(marquerSurLaSeance(s, kPointsPourMonter));
    const QString chemin = b.dossier + QStringLiteral("Ana");
    QVERIFY(QFile::remove(chemin));
    QVERIFY(QDir().mkdir(chemin));
    // Neither journal takes the game either: the retry road.
    journalDuPosteDeTest();
    QVERIFY(bloquerLesJournaux(b.dossier));
    const auto nettoyage = qScopeGuard([&] { viderLeJournalDuPoste(b.dossier); });
    QVERIFY(QTest::qWaitFor([&] { return s.etape() == Seance::Etat::Fin; }, 20000));
    QCOMPARE(erreurs.size(), 1);
    QVERIFY2(erreurs[0][0].toString().contains(QStringLiteral("Ana")),
             qPrintable(erreurs[0][0].toString()));
    QCOMPARE(decidees.size(), 0);
    QCOMPARE(s.etat.points, kPointsPourMonter);
    QCOMPARE(s.etat.niveau, 1);

    QVERIFY(QDir().rmdir(chemin));
    QVERIFY(ecrireOctets(chemin, octetsFiche(1)));
    s.sauveResultat();
    s.sauveResultat();
    QCOMPARE(b.ana(),
             octetsFiche(2, "05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 10 point(s).\r\n"));
    QCOMPARE(s.etat.niveau, 2);
    QCOMPARE(decidees.size(), 1);
}

// Ending on a signal while the record cannot be written: no error goes out to be shown, one
// line on standard error names the pupil and the game's result line.
void TestSeance::finSurSignalMetLaPartieDeCote()
{
    Banc b;
    Seance& s = *b.seance;
    QSignalSpy erreurs(&s, &Seance::erreur);
    QVERIFY(s.charger(QStringLiteral("Ana")));
    s.jouer();
    s.commencer();
    QVERIFY(marquerSurLaSeance(s, 3));
    s.Timer2->stop();
    const QString chemin = b.dossier + QStringLiteral("Ana");
    QVERIFY(QFile::remove(chemin));
    QVERIFY(QDir().mkdir(chemin));
    // Neither journal takes the game either: the retry road.
    journalDuPosteDeTest();
    QVERIFY(bloquerLesJournaux(b.dossier));
    const auto nettoyage = qScopeGuard([&] { viderLeJournalDuPoste(b.dossier); });

    const QString journal = b.racine.filePath(QStringLiteral("stderr"));
    const int sortie = ::open(QFile::encodeName(journal).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QVERIFY(sortie >= 0);
    const int ancienne = ::dup(STDERR_FILENO);
    ::dup2(sortie, STDERR_FILENO);
    s.sauverAvantDeFinir();
    ::dup2(ancienne, STDERR_FILENO);
    ::close(ancienne);
    ::close(sortie);

    QCOMPARE(erreurs.size(), 0);
    const QList<QByteArray> lignes = lireOctets(journal).split('\n');
    QCOMPARE(lignes.size(), 2);
    QVERIFY2(
        lignes[0].contains("« Ana »") &&
            lignes[0].endsWith(": 05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 3 point(s)."),
        lignes[0].constData());
}

// A stop asked while the pupil reads that her game waits (the message box's own event loop runs
// the stop's handler) puts nothing aside a second time.
void TestSeance::arretPendantLeMessageDAttente()
{
    Banc b;
    Seance& s = *b.seance;
    QVERIFY(s.charger(QStringLiteral("Ana")));
    journalDuPosteDeTest();
    const auto nettoyage = qScopeGuard([&] { viderLeJournalDuPoste(b.dossier); });
    QCOMPARE(::chmod(QFile::encodeName(b.dossier + QStringLiteral("Ana")).constData(), 0444), 0);
    int messages = 0;
    connect(&s, &Seance::enAttente, &s, [&] {
        ++messages;
        s.sauverAvantDeFinir();
    });
    QVERIFY(partieSurLaSeance(s, 3));
    QCOMPARE(messages, 1);
    QCOMPARE(attenteDe(b.dossier, QStringLiteral("Ana")).size(), 1);
}

// The result line's date and the backup's name come from the clock the session is given.
void TestSeance::dateEtSauvegardesALHeureDonnee()
{
    Banc b(1, 10, [] { return QDateTime(QDate(2031, 7, 14), QTime(15, 16, 17, 18)); });
    Seance& s = *b.seance;
    QVERIFY(s.charger(QStringLiteral("Ana")));
    QVERIFY(partieSurLaSeance(s, 2));
    QCOMPARE(b.ana(),
             octetsFiche(1, "14/07/2031 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 2 point(s).\r\n"));
    QCOMPARE(sauvegardes(b.dossier, QStringLiteral("Ana")),
             QStringList{QStringLiteral("000001_2031-07-14T13-16-17-018Z")});
}

void TestSeance::dateDansLaLangueDonnee_data()
{
    QTest::addColumn<QLocale>("langue");
    QTest::addColumn<QByteArray>("ligne");
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France)
                            << QByteArray("14/07/2031 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 2 "
                                          "point(s).\r\n");
    QTest::newRow("American English")
        << QLocale(QLocale::English, QLocale::UnitedStates)
        << QByteArray("7/14/31 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 2 point(s).\r\n");
}

// The result line's date is written as the language the session is given says, whatever the
// process's own.
void TestSeance::dateDansLaLangueDonnee()
{
    QFETCH(QLocale, langue);
    QFETCH(QByteArray, ligne);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    QVERIFY(QDir().mkpath(dossier));
    creerFiche(dossier, donneesDuPoste(), QStringLiteral("Ana"), QStringLiteral("1"));
    Seance s(
        dossier, donneesDuPoste(), cadenceRapide(10),
        [] { return QDateTime(QDate(2031, 7, 14), QTime(15, 0)); }, langue);
    s.toutDebut();
    QVERIFY(s.charger(QStringLiteral("Ana")));
    QVERIFY(partieSurLaSeance(s, 2));
    QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), octetsFiche(1, ligne));
}

void TestSeance::restesNettoyesALHeureDonnee_data()
{
    QTest::addColumn<qint64>("decalage");
    QTest::addColumn<QStringList>("restes");
    QTest::newRow("two hours on: gone") << qint64(2 * 3600) << QStringList();
    QTest::newRow("the same hour: kept, a rewrite may still own it")
        << qint64(0) << QStringList{QStringLiteral("123-0-ab")};
}

// What a cut-short rewrite left in the writing folder goes at start-up once it is an hour old
// by the session's clock.
void TestSeance::restesNettoyesALHeureDonnee()
{
    QFETCH(qint64, decalage);
    QFETCH(QStringList, restes);
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    const QString ecriture = dossier + QLatin1String(kDossierEcriture);
    QVERIFY(QDir().mkpath(ecriture));
    QVERIFY(ecrireOctets(ecriture + QStringLiteral("/123-0-ab"), "*_*\r\n"));
    const QDateTime maintenant = QDateTime::currentDateTime().addSecs(decalage);
    Seance s(dossier, donneesDuPoste(), cadenceRapide(10), [maintenant] { return maintenant; });
    s.toutDebut();
    QCOMPARE(QDir(ecriture).entryList(QDir::Files), restes);
}

// Two headless seats, each its own process, playing at once over one folder: each pupil
// registered once, every game recorded.
void TestSeance::postesSansFenetre()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    QProcess postes[2];
    const QString noms[2] = {QStringLiteral("Léa"), QStringLiteral("Tom")};
    for (int i = 0; i < 2; ++i)
        postes[i].start(QStringLiteral(COMPLEMENTS_POSTE),
                        {dossier, noms[i], QStringLiteral("2"), QStringLiteral("3")});
    for (int i = 0; i < 2; ++i) {
        QVERIFY(postes[i].waitForFinished(60000));
        QVERIFY2(postes[i].exitCode() == 0, postes[i].readAllStandardError().constData());
        const Fiche f = lireFiche(dossier, noms[i]);
        QCOMPARE(f.niveau, 1);
        QCOMPARE(f.historique().filter(QStringLiteral(": 3 point(s).")).size(), 2);
    }
}

void TestSeance::aucunePartieQuandUnAutrePosteLaTient_data()
{
    QTest::addColumn<GesteSeance>("avant"); // on seat A, while it still holds Ana
    QTest::addColumn<GesteSeance>("geste"); // on seat A, once seat B has her
    QTest::newRow("Jouer") << GesteSeance([](Seance&) { return true; })
                           << GesteSeance([](Seance& s) {
                                  s.jouer();
                                  return true;
                              });
    QTest::newRow("Commencer") << GesteSeance([](Seance& s) {
        s.jouer();
        return s.etape() == Seance::Etat::Prete;
    }) << GesteSeance([](Seance& s) {
        s.commencer();
        return true;
    });
    QTest::newRow("Continuer after a game")
        << GesteSeance([](Seance& s) { return partieSurLaSeance(s, 0); })
        << GesteSeance([](Seance& s) {
               s.jouer();
               return true;
           });
}

// Ana is loaded on seat A; the teacher frees her by removing her lock, and seat B, on another
// machine, loads her. A game asked for on A then never starts: A says, as at a pick, that B has
// her, and loads nobody.
void TestSeance::aucunePartieQuandUnAutrePosteLaTient()
{
    QFETCH(GesteSeance, avant);
    QFETCH(GesteSeance, geste);
    Banc banc;
    Seance& a = *banc.seance;
    QSignalSpy retenus(&a, &Seance::retenu);
    QSignalSpy exercices(&a, &Seance::exercice);
    QVERIFY(a.charger(QStringLiteral("Ana")));
    QVERIFY(avant(a));
    const int exercicesAvant = static_cast<int>(exercices.size());
    const QString verrou = Verrou::chemin(banc.dossier, QStringLiteral("Ana"));
    QVERIFY(QFile::remove(verrou));
    const std::unique_ptr<Seance> b = posteB(banc.dossier);
    QVERIFY(b->charger(QStringLiteral("Ana")));
    const QByteArray deB = lireOctets(verrou);

    QVERIFY(geste(a));
    QCOMPARE(a.etape(), Seance::Etat::Accueil);
    QCOMPARE(a.Timer2->isActive(), false);
    QCOMPARE(exercices.size(), exercicesAvant);
    QCOMPARE(a.peutJouer(), false);
    QCOMPARE(retenus.size(), 1);
    QCOMPARE(retenus[0][0].toString(), QStringLiteral("Ana"));
    QCOMPARE(retenus[0][1].value<Detenteur>().poste, QStringLiteral("poste-B"));
    QCOMPARE(lireOctets(verrou), deB);
    QVERIFY(b->joueur().verrouille());
    // Once B lets her go, A loads her again.
    b->changerJoueur();
    QVERIFY(a.charger(QStringLiteral("Ana")));
    QVERIFY(a.joueur().verrouille());
}

// A game already under way on seat A when seat B took Ana over ends on A without writing over
// B's games: it waits in A's own journal, the pupil is told it is not lost, and it reaches her
// record when A loads her again once B let her go.
void TestSeance::partieFinieApresLaRepriseGardeeSurLePoste()
{
    journalDuPosteDeTest();
    // A's game lasts long enough for B to play a whole one meanwhile.
    Banc banc(1, 60);
    const auto nettoyage = qScopeGuard([&] { viderLeJournalDuPoste(banc.dossier); });
    Seance& a = *banc.seance;
    QSignalSpy enAttente(&a, &Seance::enAttente);
    QSignalSpy erreurs(&a, &Seance::erreur);
    QVERIFY(a.charger(QStringLiteral("Ana")));
    a.jouer();
    a.commencer();
    QVERIFY(marquerSurLaSeance(a, 3));
    QVERIFY(QFile::remove(Verrou::chemin(banc.dossier, QStringLiteral("Ana"))));
    const std::unique_ptr<Seance> b = posteB(banc.dossier);
    QVERIFY(b->charger(QStringLiteral("Ana")));
    QVERIFY(partieSurLaSeance(*b, 2));
    const QByteArray deB = banc.ana();
    QVERIFY(a.etape() == Seance::Etat::EnJeu);

    QVERIFY(QTest::qWaitFor([&] { return a.etape() == Seance::Etat::Fin; }, 30000));
    QCOMPARE(erreurs.size(), 0);
    QCOMPARE(banc.ana(), deB);
    QCOMPARE(attenteDe(banc.dossier, QStringLiteral("Ana")), QStringList());
    const QString ligneA = QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 3 point(s).");
    QCOMPARE(attenteDuPoste(banc.dossier, QStringLiteral("Ana")), QStringList{ligneA});
    QCOMPARE(enAttente.size(), 1);
    const QString dit = enAttente[0][0].toString();
    QVERIFY2(dit.contains(QStringLiteral("poste-B")) && dit.endsWith(messagePartieGardee()),
             qPrintable(dit));

    b->changerJoueur();
    QVERIFY(a.charger(QStringLiteral("Ana")));
    QCOMPARE(lireFiche(banc.dossier, QStringLiteral("Ana")).historique().mid(1),
             (QStringList{QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 2 point(s)."),
                          ligneA}));
    QVERIFY(!QFile::exists(dossierAttenteLocal(donneesDuPoste(), banc.dossier) +
                           QStringLiteral("Ana")));
}

// The seat's own journal is in the data folder the session is given, never in one it looks up
// itself: a game the class folder does not take waits there, and goes up from there once the
// class folder takes it again.
void TestSeance::journalDuPosteDansLesDonneesDonnees()
{
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/KAVRO/");
    const QString donnees = racine.path() + QStringLiteral("/donnees");
    QVERIFY(QDir().mkpath(dossier));
    creerFiche(dossier, donneesDuPoste(), QStringLiteral("Ana"), QStringLiteral("1"));
    const QString cherche = dossierAttenteLocal(donneesDuPoste(), dossier);
    const auto nettoyage = qScopeGuard([&] { QDir(cherche).removeRecursively(); });
    const QString bouche = dossier + QLatin1String(kDossierAttente);
    {
        Seance s(dossier, donnees, cadenceRapide(10), [] { return kQuand; });
        s.toutDebut();
        QVERIFY(s.charger(QStringLiteral("Ana")));
        QCOMPARE(::chmod(QFile::encodeName(dossier + QStringLiteral("Ana")).constData(), 0444), 0);
        QVERIFY(ecrireOctets(bouche, "bouché"));
        QVERIFY(partieSurLaSeance(s, 3));
    }
    const QString ligne = QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 3 point(s).");
    QCOMPARE(attenteDuPoste(donnees, dossier, QStringLiteral("Ana")), QStringList{ligne});
    QVERIFY(!QFileInfo::exists(cherche));

    QVERIFY(QFile::remove(bouche));
    Seance suivante(dossier, donnees, cadenceRapide(10), [] { return kQuand; });
    suivante.toutDebut();
    QCOMPARE(attenteDe(dossier, QStringLiteral("Ana")), QStringList{ligne});
    QVERIFY(!QFileInfo::exists(dossierAttenteLocal(donnees, dossier) + QStringLiteral("Ana")));
}

// Seat B holds Ana; seat A, with no window, picks her on its entry panel. A says who has her
// and looks again by itself, so that she loads once B lets her go, unless A moved on meanwhile.
void TestSeance::eleveRetenueAttendueSansFenetre_data()
{
    QTest::addColumn<GesteSeance>("entreTemps");
    QTest::addColumn<QString>("chargee"); // who A has loaded in the end
    QTest::addColumn<int>("charges");     // `charge` signals on A

    QTest::newRow("elle est libre")
        << GesteSeance([](Seance&) { return true; }) << QStringLiteral("Ana") << 1;
    QTest::newRow("un autre nom choisi")
        << GesteSeance([](Seance& s) { return s.choisir(QStringLiteral("Bob")); })
        << QStringLiteral("Bob") << 1;
    QTest::newRow("la liste reprise (Qui joue ?)") << GesteSeance([](Seance& s) {
        s.toutDebut();
        return true;
    }) << QString() << 0;
}

void TestSeance::eleveRetenueAttendueSansFenetre()
{
    QFETCH(GesteSeance, entreTemps);
    QFETCH(QString, chargee);
    QFETCH(int, charges);
    Banc banc;
    creerFiche(banc.dossier, donneesDuPoste(), QStringLiteral("Bob"), QStringLiteral("1"));
    Cadence cadence = cadenceRapide(10);
    cadence.relanceRetenu = 5;
    Seance a(banc.dossier, donneesDuPoste(), cadence, [] { return kQuand; });
    a.toutDebut();
    const std::unique_ptr<Seance> b = posteB(banc.dossier);
    QVERIFY(b->charger(QStringLiteral("Ana")));
    QSignalSpy retenus(&a, &Seance::retenu);
    QSignalSpy charge(&a, &Seance::charge);

    QCOMPARE(a.choisir(QStringLiteral("Ana")), false);
    QCOMPARE(retenus.size(), 1);
    QCOMPARE(retenus[0][0].toString(), QStringLiteral("Ana"));
    QCOMPARE(retenus[0][1].value<Detenteur>().poste, QStringLiteral("poste-B"));
    // She is still held: each look says so again, and loads nobody.
    QTRY_VERIFY(retenus.size() >= 3);
    QCOMPARE(a.joueur().charge(), false);

    QVERIFY(entreTemps(a));
    b->changerJoueur();
    QTRY_VERIFY(!a.Relance->isActive());
    QCOMPARE(charge.size(), charges);
    QCOMPARE(a.joueur().charge() ? a.joueur().nom() : QString(), chargee);
    QCOMPARE(a.etape(), Seance::Etat::Accueil);
}

// "Jouer" after the teacher changed the record on disk starts from the file, and a record left
// as it was is not loaded again.
void TestSeance::jouerRelitLaFicheChangee_data()
{
    QTest::addColumn<QByteArray>("surLeDisque");
    QTest::addColumn<int>("niveau");
    QTest::addColumn<int>("charges");

    QTest::newRow("inchangée") << octetsFiche(3) << 3 << 1;
    QTest::newRow("niveau baissé, même taille") << octetsFiche(1) << 1 << 2;
}

void TestSeance::jouerRelitLaFicheChangee()
{
    QFETCH(QByteArray, surLeDisque);
    QFETCH(int, niveau);
    QFETCH(int, charges);
    Banc banc(3);
    Seance& s = *banc.seance;
    QSignalSpy charge(&s, &Seance::charge);
    QVERIFY(s.choisir(QStringLiteral("Ana")));
    QVERIFY(ecrireOctets(banc.dossier + QStringLiteral("Ana"), surLeDisque));

    s.lancer();
    QCOMPARE(s.etape(), Seance::Etat::Prete);
    QCOMPARE(s.etat.niveau, niveau);
    QCOMPARE(charge.size(), charges);
}

// The end-of-game panel is left by its own buttons: the menu's "Changer de joueur" does
// nothing there, and the pupil stays loaded.
void TestSeance::changerDeJoueurDuMenuRefuseSurLePanneauDeFin()
{
    Banc banc;
    Seance& s = *banc.seance;
    QVERIFY(s.choisir(QStringLiteral("Ana")));
    QVERIFY(partieSurLaSeance(s, 1));

    QCOMPARE(s.changerJoueurParLeMenu(), false);
    QCOMPARE(s.etape(), Seance::Etat::Fin);
    QVERIFY(s.joueur().charge());
    QVERIFY(s.joueur().verrouille());
}

// A class folder given from outside that is missing is said once at each look, and its return
// once.
void TestSeance::dossierDeClasseManquantPuisPresent()
{
    QTemporaryDir montage;
    const QString dossier = montage.path() + QStringLiteral("/127.0.0.1/classes/CE1/");
    Seance s(dossier, donneesDuPoste(), cadenceRapide(10), [] { return kQuand; });
    QSignalSpy manquant(&s, &Seance::dossierManquant);
    QSignalSpy present(&s, &Seance::dossierPresent);

    s.toutDebut();
    QCOMPARE(manquant.size(), 1);
    QCOMPARE(manquant[0][0].toString(), s.messageDossier());
    QVERIFY(!s.messageDossier().isEmpty());
    QCOMPARE(present.size(), 0);

    QVERIFY(QDir().mkpath(dossier));
    s.lister();
    s.lister();
    QCOMPARE(manquant.size(), 1);
    QCOMPARE(present.size(), 1);
    QCOMPARE(s.dossierAbsent(), false);
}

QTEST_GUILESS_MAIN(TestSeance)
#include "tst_seance.moc"

void TestSeance::historiqueSaisiInchangeGardeLaFiche_data()
{
    QTest::addColumn<QStringList>("boite");
    QTest::addColumn<QByteArray>("historique");
    const QByteArray partie = "05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 3 point(s).\r\n";
    QTest::newRow("the record's lines given back")
        << QStringList{QStringLiteral("Tes résultats :"), QStringLiteral("ancienne partie")}
        << "ancienne\xc2\xa0partie\r\n" + partie;
    QTest::newRow("a line changed")
        << QStringList{QStringLiteral("Tes résultats :"), QStringLiteral("corrigée")}
        << "corrig\xc3\xa9"
           "e\r\n" +
               partie;
}

// A box touched but giving back the record's own lines changed nothing: the record keeps its
// bytes (here a no-break space, which the box shows as a space), and only an edit is written.
void TestSeance::historiqueSaisiInchangeGardeLaFiche()
{
    QFETCH(QStringList, boite);
    QFETCH(QByteArray, historique);
    Banc b;
    Seance& s = *b.seance;
    QVERIFY(ecrireOctets(b.dossier + QStringLiteral("Ana"),
                         octetsFiche(1, "ancienne\xc2\xa0partie\r\n")));
    s.lireHistorique([&] { return HistoriqueSaisi{true, boite}; });
    QVERIFY(s.charger(QStringLiteral("Ana")));
    QVERIFY(partieSurLaSeance(s, 3));
    QCOMPARE(b.ana(), octetsFiche(1, historique));
}
