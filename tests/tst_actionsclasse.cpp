// The teacher's actions on a class folder: each under the pupil's lock (free, held by a living
// seat of another machine, held by a dead seat), nothing through what another account planted,
// what a restore changes and how it is undone, notes that stay notes, registration, the archive,
// the preparation of a class folder, and an action made while a seat plays the same pupil in
// another process.

#include "bilan/classe.h"
#include "enfant.h"
#include "game/erreurs.h"
#include "journaux_de_test.h"
#include "octets.h"
#include "players/actionsclasse.h"
#include "players/attente.h"
#include "players/fiche.h"
#include "players/joueur.h"
#include "players/liste.h"
#include "players/sauvegarde.h"
#include "players/verrou.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kAna = QStringLiteral("Ana");
// The bytes c3 a0 are "à" in UTF-8, as the records are compared byte for byte. The space after
// them also ends the hexadecimal escape, which would otherwise swallow the digits that follow.
const QByteArray kPartie1 = "05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 7 point(s).";
const QByteArray kPartie2 = "06/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 12 point(s).";
// Not in the record that Salle writes: the tests add it as the game played later.
const QByteArray kPartie3 = "07/03/2009 -> Niveau 2. Nombres 40 \xc3\xa0 99 : 4 point(s).";

// lstat looks at the link itself and not at its target. The mask keeps the setgid and sticky bits
// along with the permissions. A path that does not exist gives 0, since the structure starts
// zeroed.
mode_t modeDe(const QString& chemin)
{
    struct stat etat {};
    ::lstat(QFile::encodeName(chemin).constData(), &etat);
    return etat.st_mode & 07777;
}

// A class folder with Ana's record, and whoever holds her.
struct Salle {
    // The order of the members matters: dossier is built from temporaire, and siege, declared
    // last, is destroyed first, so the lock is let go while its folder still exists.
    QTemporaryDir temporaire;
    QString dossier = temporaire.path() + QStringLiteral("/Eleve/KAVRO/");
    std::unique_ptr<Verrou> siege; // a living seat of another machine, when one holds her

    Salle()
    {
        QDir().mkpath(dossier);
        // Level 1 and two games: the starting point that the expected bytes and counts of the
        // tests are worked out from.
        ecrireOctets(dossier + kAna, fiche(1, {kEntete, kPartie1, kPartie2}));
    }
    QByteArray octets() const { return lireOctets(dossier + kAna); }
    // The path only: whether the file exists is what the tests ask.
    QString verrou() const { return Verrou::chemin(dossier, kAna); }
};

using Geste = std::function<void(Salle&)>;
using Constat = std::function<bool(Salle&)>;

// Who holds Ana when the teacher acts.
const Geste kLibre = [](Salle&) {};
// The Verrou is kept in the Salle, so the lock stays held until the test ends. The seat's name
// makes it look like another machine, although it lives in this process.
const Geste kPosteVivant = [](Salle& c) {
    c.siege = std::make_unique<Verrou>(PosteVerrou{QStringLiteral("poste07")});
    c.siege->prendre(c.dossier, kAna);
};
// The lock names this machine but a process that no longer runs. The file itself is fresh, so only
// the dead process can show that nobody holds her.
const Geste kPosteMort = [](Salle& c) {
    InfosVerrou infos = infosDeCeProcessus(kAna);
    infos.processus = pidMort();
    QDir().mkpath(c.dossier + QLatin1String(kDossierVerrous));
    ecrireOctets(c.verrou(), contenuVerrou(infos));
};
// A process of another machine cannot be looked up from here, so age has to tell. Both the date
// inside the lock and the date of the file are set back by one hour.
const Geste kPostePerime = [](Salle& c) {
    InfosVerrou infos = infosDeCeProcessus(kAna, PosteVerrou{QStringLiteral("poste09")});
    infos.depuis = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QDir().mkpath(c.dossier + QLatin1String(kDossierVerrous));
    ecrireOctets(c.verrou(), contenuVerrou(infos));
    vieillir(c.verrou(), std::chrono::hours(1));
};

} // namespace

class TestActionsClasse : public QObject {
    Q_OBJECT

private slots:
    void actionSousLeVerrou_data();
    void actionSousLeVerrou();
    void messageDuPosteQuiLaTient_data();
    void messageDuPosteQuiLaTient();
    void noteResteUneNote_data();
    void noteResteUneNote();
    void notGardeeParLaPartieSuivante();
    void restaurationDitCeQuiChangeEtSAnnule();
    void versionsDateesNiveauParties();
    void liberation_data();
    void liberation();
    void rienAtraversCeQuiEstPlante_data();
    void rienAtraversCeQuiEstPlante();
    void gelEtDegel();
    void inscriptionParLesReglesDuJeu();
    void archiveHorsDeLaClasseEtRetour();
    void preparationDuDossier();
    void preparationRefusee_data();
    void preparationRefusee();
    void actionPendantQuUnPosteJoue();
    void liberationForceePendantQuUnPosteJoue();
};

void TestActionsClasse::actionSousLeVerrou_data()
{
    QTest::addColumn<Geste>("retenir");
    QTest::addColumn<Geste>("geste");
    // Must be false when the action was refused and true when it was made, so it has to look at
    // something that differs from Salle's starting record.
    QTest::addColumn<Constat>("fait"); // what the action changed, when it is made
    QTest::addColumn<bool>("refusee");

    const Geste niveau = [](Salle& c) {
        ActionsClasse(c.dossier, donneesDuPoste()).changerNiveau(kAna, 4);
    };
    // The whole file is compared: a change of level must leave the header and the games as they
    // were, to the byte.
    const Constat niveauFait = [](Salle& c) {
        return c.octets() == fiche(4, {kEntete, kPartie1, kPartie2});
    };
    const Geste note = [](Salle& c) {
        ActionsClasse(c.dossier, donneesDuPoste())
            .ajouterNote(kAna, QStringLiteral("revoir la dizaine"));
    };
    const Constat noteFaite = [](Salle& c) {
        return c.octets() == fiche(1, {kEntete, kPartie1, kPartie2, "Note : revoir la dizaine"});
    };
    // The version to restore is written by the step itself. It has level 3 and no game, so it
    // cannot be mistaken for the current record.
    const Geste restaurer = [](Salle& c) {
        const QByteArray ancienne = fiche(3, {kEntete});
        QDir().mkpath(dossierSauvegardes(c.dossier, kAna));
        ecrireOctets(dossierSauvegardes(c.dossier, kAna) + "000001_2026-12-15T09-35-00-123Z",
                     ancienne);
        ActionsClasse(c.dossier, donneesDuPoste())
            .restaurer(kAna, QStringLiteral("000001_2026-12-15T09-35-00-123Z"));
    };
    const Constat restauree = [](Salle& c) { return c.octets() == fiche(3, {kEntete}); };
    const Geste geler = [](Salle& c) { ActionsClasse(c.dossier, donneesDuPoste()).geler(kAna); };
    // Frozen means that no write bit is left, for the owner, the group or the others.
    const Constat gelee = [](Salle& c) { return (modeDe(c.dossier + kAna) & 0222) == 0; };
    const Geste archiver = [](Salle& c) {
        ActionsClasse(c.dossier, donneesDuPoste()).archiver(kAna);
    };
    // Both halves of the move: gone from the class and present in the archives. A copy that left
    // the record behind would fail.
    const Constat archivee = [](Salle& c) {
        return !QFileInfo::exists(c.dossier + kAna) &&
               QFileInfo::exists(c.dossier + QLatin1String(kDossierArchives) + "/Ana");
    };

    struct Action {
        const char* nom;
        Geste geste;
        Constat fait;
    };
    const Action actions[] = {{"niveau", niveau, niveauFait},
                              {"note", note, noteFaite},
                              {"restaurer", restaurer, restauree},
                              {"geler", geler, gelee},
                              {"archiver", archiver, archivee}};
    // Five actions under four situations, twenty rows. A dead or expired lock must stop the action
    // no more than a missing one does; only the living seat refuses it.
    for (const Action& a : actions) {
        QTest::addRow("%s, libre", a.nom) << kLibre << a.geste << a.fait << false;
        QTest::addRow("%s, poste mort", a.nom) << kPosteMort << a.geste << a.fait << false;
        QTest::addRow("%s, poste arrêté depuis une heure", a.nom)
            << kPostePerime << a.geste << a.fait << false;
        QTest::addRow("%s, poste vivant d'une autre machine", a.nom)
            << kPosteVivant << a.geste << a.fait << true;
    }
}

void TestActionsClasse::actionSousLeVerrou()
{
    QFETCH(Geste, retenir);
    QFETCH(Geste, geste);
    QFETCH(Constat, fait);
    QFETCH(bool, refusee);
    Salle c;
    retenir(c);
    // Read once the holder is in place and before the action, for the comparison that follows a
    // refusal.
    const QByteArray avant = c.octets();
    QString message;
    try {
        geste(c);
    } catch (const ErreurOccupe& occupe) {
        // Only the refusal for a held pupil is caught. An action that fails for another reason is
        // not taken for one.
        message = occupe.message();
    }
    QCOMPARE(!message.isEmpty(), refusee);
    // On the rows that go through, the message is empty and so does not start this way: the same
    // line covers both cases.
    QCOMPARE(message.startsWith(QStringLiteral("Ana joue sur poste07 depuis ")), refusee);
    QCOMPARE(fait(c), !refusee);
    // A refused action must not have written anything, even in part.
    QVERIFY(!refusee || c.octets() == avant);
    // The teacher's program never keeps a pupil: the lock is the seat's, or nobody's.
    QCOMPARE(QFileInfo::exists(c.verrou()), refusee);
}

void TestActionsClasse::messageDuPosteQuiLaTient_data()
{
    QTest::addColumn<Detenteur>("detenteur");
    QTest::addColumn<QString>("attendu");
    const QDateTime maintenant(QDate(2026, 12, 18), QTime(10, 30), Qt::LocalTime);
    // The seat's date is in UTC and the message in local time: 9:02 UTC is 10 h 02 in Paris in
    // December. The expected texts hold for that time zone. With zero seconds left to wait, no
    // second sentence is added.
    QTest::newRow("ce matin") << Detenteur{QStringLiteral("poste07"),
                                           QDateTime(QDate(2026, 12, 18), QTime(9, 2), Qt::UTC),
                                           false, std::chrono::seconds(0)}
                              << QStringLiteral("Ana joue sur poste07 depuis 10 h 02.");
    // Not the same day as the given moment, so the message adds the date: 15:45 UTC on the 17th
    // becomes 16 h 45.
    QTest::newRow("hier") << Detenteur{QStringLiteral("poste07"),
                                       QDateTime(QDate(2026, 12, 17), QTime(15, 45), Qt::UTC),
                                       false, std::chrono::seconds(0)}
                          << QStringLiteral("Ana joue sur poste07 depuis le 17/12/2026 à 16 h 45.");
    // 130 seconds is a little over two minutes and is announced as 3: the wait is rounded up, so
    // that "au plus" stays true.
    QTest::newRow("bientôt périmé")
        << Detenteur{QStringLiteral("poste07"),
                     QDateTime(QDate(2026, 12, 18), QTime(9, 2), Qt::UTC), false,
                     std::chrono::seconds(130)}
        << QStringLiteral("Ana joue sur poste07 depuis 10 h 02. Si ce poste est arrêté, elle sera "
                          "libre d'elle-même dans 3 minute(s) au plus.");
    // A default Detenteur has no seat name and no date, so the message speaks of a seat without
    // naming it.
    QTest::newRow("verrou en cours de pose")
        << Detenteur{} << QStringLiteral("Ana est en train d'être prise par un poste.");
}

void TestActionsClasse::messageDuPosteQuiLaTient()
{
    QFETCH(Detenteur, detenteur);
    QFETCH(QString, attendu);
    const QDateTime maintenant(QDate(2026, 12, 18), QTime(10, 30), Qt::LocalTime);
    // The current time is passed in, so the result does not depend on the day the test runs.
    QCOMPARE(messageTenue(kAna, detenteur, maintenant), attendu);
}

void TestActionsClasse::noteResteUneNote_data()
{
    QTest::addColumn<QString>("texte");
    // The line the record should get, or empty when the text must be refused.
    QTest::addColumn<QString>("ligne");
    // The spaces at both ends go, those inside stay, and the prefix is added.
    QTest::newRow("une phrase") << QStringLiteral("  revoir la dizaine (mars) ")
                                << QStringLiteral("Note : revoir la dizaine (mars)");
    QTest::newRow("vide") << QStringLiteral("   ") << QString();
    // A record holds one entry per line, so a text with a line break would add a line that no
    // longer starts with the note's prefix.
    QTest::newRow("deux lignes") << QStringLiteral("revoir\nla dizaine") << QString();
    QTest::newRow("un retour chariot") << QStringLiteral("revoir\rla dizaine") << QString();
    QTest::newRow("séparateur de ligne") << QStringLiteral("revoir\u2028la dizaine") << QString();
    QTest::newRow("lue comme une partie")
        << QString::fromUtf8(kPartie1) << QString(); // "Note : 05/03/2009" would be its date
}

void TestActionsClasse::noteResteUneNote()
{
    QFETCH(QString, texte);
    QFETCH(QString, ligne);
    // The rule is checked twice: here on the function alone, then through the action on a real
    // record.
    QCOMPARE(ligneNote(texte), ligne);
    Salle c;
    const QByteArray avant = c.octets();
    bool refusee = false;
    try {
        ActionsClasse(c.dossier, donneesDuPoste()).ajouterNote(kAna, texte);
    } catch (const ErreurFichier&) {
        refusee = true;
    }
    // The action must refuse exactly the texts for which ligneNote() gives nothing.
    QCOMPARE(refusee, ligne.isEmpty());
    // Never read as a game by the report.
    const ::Classe classe = lireClasse(c.dossier, QLocale(QLocale::French));
    QCOMPARE(classe.eleves.size(), 1);
    // Still the two games of Salle, whether the note was written or refused.
    QCOMPARE(classe.eleves.front().parties.size(), 2);
}

void TestActionsClasse::notGardeeParLaPartieSuivante()
{
    Salle c;
    ActionsClasse(c.dossier, donneesDuPoste())
        .ajouterNote(kAna, QStringLiteral("revoir la dizaine"));
    // The action has already let go of its lock, so the seat can take her, and it loads the record
    // with the note in it.
    JoueurCharge joueur(c.dossier, donneesDuPoste());
    QVERIFY(joueur.charger(kAna));
    joueur.enregistrer(1, false, nullptr, QString::fromUtf8(kPartie3),
                       QDateTime::currentDateTime());
    // Lets go of the pupil, as a seat does when it changes player.
    joueur.oublier();
    // The new game comes after the note and the note keeps its place: saving a game adds to the
    // history without sorting or dropping lines it does not know as games.
    QCOMPARE(c.octets(),
             fiche(1, {kEntete, kPartie1, kPartie2, "Note : revoir la dizaine", kPartie3}));
    const ::Classe classe = lireClasse(c.dossier, QLocale(QLocale::French));
    // Five lines after the level but three games: the header and the note are not counted.
    QCOMPARE(classe.eleves.front().parties.size(), 3);
}

void TestActionsClasse::restaurationDitCeQuiChangeEtSAnnule()
{
    Salle c;
    ActionsClasse actions(c.dossier, donneesDuPoste());
    actions.changerNiveau(kAna, 2); // backs up the level 1 version with its two games
    // The last name in the list is the newest version. It is kept now, because the restore below
    // adds another one.
    const QString premiere = sauvegardes(c.dossier, kAna).last();
    // Written straight to the file, without the actions, so no backup holds this version until the
    // restore makes one. The same game appears twice to check that repeated lines are counted one
    // by one.
    ecrireOctets(c.dossier + kAna, fiche(3, {kEntete, kPartie1, kPartie2, kPartie3, kPartie3}));
    const QByteArray avant = c.octets();

    const Restauration apercu = actions.apercuRestauration(kAna, premiere);
    // The preview only reads: the record must be the same to the byte.
    QCOMPARE(c.octets(), avant);
    const Restauration faite = actions.restaurer(kAna, premiere);
    QCOMPARE(faite.niveauAvant, 3);
    QCOMPARE(faite.niveauApres, 1);
    // Four games before and two after: the two lost ones are the identical kPartie3 lines, and
    // both must be listed.
    QCOMPARE(faite.partiesAvant, 4);
    QCOMPARE(faite.partiesApres, 2);
    QCOMPARE(faite.partiesPerdues,
             QStringList({QString::fromUtf8(kPartie3), QString::fromUtf8(kPartie3)}));
    // What the teacher is told before she agrees must match what is then done.
    QCOMPARE(apercu.partiesPerdues, faite.partiesPerdues);
    QCOMPARE(apercu.niveauApres, faite.niveauApres);
    QCOMPARE(c.octets(), fiche(1, {kEntete, kPartie1, kPartie2}));

    // The record replaced is the newest version: restoring it undoes the restore.
    const QString remplacee = sauvegardes(c.dossier, kAna).last();
    QCOMPARE(lireOctets(dossierSauvegardes(c.dossier, kAna) + remplacee), avant);
    actions.restaurer(kAna, remplacee);
    QCOMPARE(c.octets(), avant);
}

void TestActionsClasse::versionsDateesNiveauParties()
{
    Salle c;
    const QString ici = dossierSauvegardes(c.dossier, kAna);
    QDir().mkpath(ici);
    // The name carries a sequence number, then the time in UTC with dashes in place of the colons.
    ecrireOctets(ici + "000001_2026-12-15T09-35-00-123Z", fiche(2, {kEntete, kPartie1}));
    // Dated before version 000001: the order expected below is that of the numbers, not that of
    // the dates. Its note must not be counted among the three games.
    ecrireOctets(ici + "000002_2026-07-01T22-10-05-000Z",
                 fiche(5, {kEntete, kPartie1, "Note : bien", kPartie2, kPartie3}));
    // The level line is not a number. Such a version must still be listed, with level 0 and a
    // reason quoting the line, instead of making the whole list fail.
    ecrireOctets(ici + "000003_2026-12-16T08-00-00-000Z", "*_*\r\ndeux\r\n");
    const QList<VersionFiche> versions = ActionsClasse(c.dossier, donneesDuPoste()).versions(kAna);
    QCOMPARE(versions.size(), 3);
    QCOMPARE(versions[0].nom, QStringLiteral("000001_2026-12-15T09-35-00-123Z"));
    // Local time: Paris is one hour ahead of UTC in winter, two in summer.
    QCOMPARE(versions[0].date.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
             QStringLiteral("15/12/2026 10:35"));
    QCOMPARE(versions[0].niveau, 2);
    QCOMPARE(versions[0].parties, 1);
    // 22:10 UTC in July is 0:10 the next day in Paris, so the day changes as well as the hour.
    QCOMPARE(versions[1].date.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
             QStringLiteral("02/07/2026 00:10"));
    QCOMPARE(versions[1].niveau, 5);
    QCOMPARE(versions[1].parties, 3);
    QCOMPARE(versions[2].niveau, 0);
    QVERIFY(versions[2].raison.contains(QStringLiteral("« deux »")));
}

void TestActionsClasse::liberation_data()
{
    QTest::addColumn<Geste>("retenir");
    QTest::addColumn<bool>("forcer");
    // Held as an int so that -1 can stand for a refusal, which has no value in Liberation.
    QTest::addColumn<int>("maniere"); // Liberation, -1: refused
    QTest::newRow("personne") << kLibre << false << int(Liberation::Libre);
    QTest::newRow("poste mort") << kPosteMort << false << int(Liberation::Perime);
    QTest::newRow("poste arrêté depuis une heure")
        << kPostePerime << false << int(Liberation::Perime);
    QTest::newRow("poste vivant") << kPosteVivant << false << -1;
    // The same holder as the row above: only the teacher's explicit choice makes the difference.
    QTest::newRow("poste vivant, forcé") << kPosteVivant << true << int(Liberation::Force);
}

void TestActionsClasse::liberation()
{
    QFETCH(Geste, retenir);
    QFETCH(bool, forcer);
    QFETCH(int, maniere);
    Salle c;
    retenir(c);
    // Stays at -1 when liberer() throws, which is what the refused row expects.
    int faite = -1;
    try {
        faite = int(ActionsClasse(c.dossier, donneesDuPoste()).liberer(kAna, forcer).maniere);
    } catch (const ErreurOccupe&) {
    }
    QCOMPARE(faite, maniere);
    // The lock file remains only when the release was refused.
    QCOMPARE(QFileInfo::exists(c.verrou()), maniere == -1);
    // Free now: any seat takes her.
    Verrou autre(PosteVerrou{QStringLiteral("poste03")});
    bool prise = true;
    try {
        // Checks the release from a seat's point of view: a third machine can take the pupil, or
        // is stopped when the living seat was left in place.
        autre.prendre(c.dossier, kAna);
    } catch (const ErreurOccupe&) {
        prise = false;
    }
    QCOMPARE(prise, maniere != -1);
    // Nothing left aside in the locks' folder.
    QDir verrous(c.dossier + QLatin1String(kDossierVerrous));
    // Hidden files included: a release must not leave a working file of its own next to the locks.
    QCOMPARE(verrous.entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("liberation")),
             QStringList());
}

void TestActionsClasse::rienAtraversCeQuiEstPlante_data()
{
    QTest::addColumn<Geste>("planter");
    QTest::addColumn<Geste>("geste");
    // The record, a file outside the folder and a FIFO must stay as they were.
    const Geste ficheLien = [](Salle& c) {
        // The record goes first, since a link cannot be made where a file already stands. The link
        // then leads to a valid record outside, so only its being a link can cause the refusal.
        QFile::remove(c.dossier + kAna);
        ecrireOctets(c.temporaire.path() + "/dehors", fiche(1));
        QFile::link(c.temporaire.path() + "/dehors", c.dossier + kAna);
    };
    // Opening a FIFO to read normally blocks until someone writes to it, so an action that opened
    // it carelessly would hang the teacher's program.
    const Geste ficheTube = [](Salle& c) {
        QFile::remove(c.dossier + kAna);
        ::mkfifo(QFile::encodeName(c.dossier + kAna).constData(), 0666);
    };
    const Geste versionLien = [](Salle& c) {
        QDir().mkpath(dossierSauvegardes(c.dossier, kAna));
        // A valid record again: its content gives no reason to refuse the version.
        ecrireOctets(c.temporaire.path() + "/dehors", fiche(1));
        QFile::link(c.temporaire.path() + "/dehors",
                    dossierSauvegardes(c.dossier, kAna) + "000001_2026-12-15T09-35-00-123Z");
    };
    const Geste versionTube = [](Salle& c) {
        QDir().mkpath(dossierSauvegardes(c.dossier, kAna));
        ::mkfifo(QFile::encodeName(dossierSauvegardes(c.dossier, kAna) +
                                   "000001_2026-12-15T09-35-00-123Z")
                     .constData(),
                 0666);
    };
    // Followed, this link would let the archive leave the class folder for another place.
    const Geste archivesLien = [](Salle& c) {
        QDir().mkpath(c.temporaire.path() + "/ailleurs");
        QFile::link(c.temporaire.path() + "/ailleurs", c.dossier + QLatin1String(kDossierArchives));
    };
    const Geste sauvegardesLien = [](Salle& c) {
        // A real folder for Ana lies behind the link, so the path leads somewhere.
        QDir().mkpath(c.temporaire.path() + "/ailleurs/Ana");
        QFile::link(c.temporaire.path() + "/ailleurs",
                    c.dossier + QLatin1String(kDossierSauvegardes));
    };
    const Geste niveau = [](Salle& c) {
        ActionsClasse(c.dossier, donneesDuPoste()).changerNiveau(kAna, 3);
    };
    const Geste note = [](Salle& c) {
        ActionsClasse(c.dossier, donneesDuPoste()).ajouterNote(kAna, QStringLiteral("x"));
    };
    const Geste geler = [](Salle& c) { ActionsClasse(c.dossier, donneesDuPoste()).geler(kAna); };
    const Geste archiver = [](Salle& c) {
        ActionsClasse(c.dossier, donneesDuPoste()).archiver(kAna);
    };
    const Geste restaurer = [](Salle& c) {
        ActionsClasse(c.dossier, donneesDuPoste())
            .restaurer(kAna, QStringLiteral("000001_2026-12-15T09-35-00-123Z"));
    };
    QTest::newRow("fiche en lien, niveau") << ficheLien << niveau;
    QTest::newRow("fiche en lien, note") << ficheLien << note;
    QTest::newRow("fiche en lien, geler") << ficheLien << geler;
    QTest::newRow("fiche en lien, archiver") << ficheLien << archiver;
    QTest::newRow("fiche en tube, niveau") << ficheTube << niveau;
    QTest::newRow("fiche en tube, geler") << ficheTube << geler;
    QTest::newRow("fiche en tube, archiver") << ficheTube << archiver;
    QTest::newRow("version en lien, restaurer") << versionLien << restaurer;
    QTest::newRow("version en tube, restaurer") << versionTube << restaurer;
    QTest::newRow("archives en lien, archiver") << archivesLien << archiver;
    QTest::newRow("sauvegardes en lien, restaurer") << sauvegardesLien << restaurer;
}

void TestActionsClasse::rienAtraversCeQuiEstPlante()
{
    QFETCH(Geste, planter);
    QFETCH(Geste, geste);
    Salle c;
    planter(c);
    QDir().mkpath(c.dossier + QLatin1String(kDossierVerrous)); // the locks' own folder
    // The whole temporary folder, not just the class: a file created or moved on the other side of
    // a link would show too.
    const QStringList avant = arborescence(c.temporaire.path());
    const QByteArray dehors = lireOctets(c.temporaire.path() + "/dehors");
    // Freezing changes permissions, and chmod follows links: the content alone would not show that
    // the outside file had been touched. On rows without that file, both readings give 0.
    const mode_t modeDehors = modeDe(c.temporaire.path() + "/dehors");
    QVERIFY_THROWS_EXCEPTION(ErreurFichier, geste(c));
    QCOMPARE(arborescence(c.temporaire.path()), avant);
    QCOMPARE(lireOctets(c.temporaire.path() + "/dehors"), dehors);
    QCOMPARE(modeDe(c.temporaire.path() + "/dehors"), modeDehors);
    // The action threw, yet its lock must be gone, or no seat could take her afterwards.
    QCOMPARE(QFileInfo::exists(c.verrou()), false);
}

void TestActionsClasse::gelEtDegel()
{
    Salle c;
    ::chmod(QFile::encodeName(c.dossier).constData(), 02775);
    ::chmod(QFile::encodeName(c.dossier + kAna).constData(), 0600);
    ActionsClasse actions(c.dossier, donneesDuPoste());
    actions.geler(kAna);
    // 0600 without its write bits gives 0400: freezing takes rights away and adds none.
    QCOMPARE(modeDe(c.dossier + kAna), mode_t(0400));
    // The game no longer writes it: the game waits in the journal.
    JoueurCharge joueur(c.dossier, donneesDuPoste());
    // A frozen record can still be read, so the pupil can be loaded; only recording her game
    // fails.
    QVERIFY(joueur.charger(kAna));
    QVERIFY_THROWS_EXCEPTION(ErreurFichier,
                             joueur.enregistrer(1, false, nullptr, QString::fromUtf8(kPartie3),
                                                QDateTime::currentDateTime()));
    // Without this the seat would still hold her, and the next refusal could come from the lock
    // and not from the frozen record.
    joueur.oublier();
    // Nor does a teacher's change: she is told to unfreeze it first.
    QVERIFY_THROWS_EXCEPTION(ErreurFichier, actions.changerNiveau(kAna, 2));
    // Neither refused write has changed a byte.
    QCOMPARE(c.octets(), fiche(1, {kEntete, kPartie1, kPartie2}));
    actions.degeler(kAna);
    // Writable again by the class, as a record made in this folder.
    QCOMPARE(modeDe(c.dossier + kAna), mode_t(0664));
    actions.changerNiveau(kAna, 2);
    // The thaw is complete only if a change goes through again.
    QCOMPARE(lireFiche(c.dossier, kAna).niveau, 2);
}

void TestActionsClasse::inscriptionParLesReglesDuJeu()
{
    Salle c;
    ActionsClasse actions(c.dossier, donneesDuPoste());
    // Nine entries: two registered, six refused, and the empty one passed over in silence, as a
    // blank line in a pasted list would be.
    const Inscriptions faites = actions.inscrire(
        {QStringLiteral("Bob"), QStringLiteral("  Zoé \r"), QString(), QStringLiteral("ANA"),
         QStringLiteral("bob"), QStringLiteral("CON"), QStringLiteral("a:b"),
         QStringLiteral(".archives"), QStringLiteral("null")});
    QCOMPARE(faites.inscrits, QStringList({QStringLiteral("Bob"), QStringLiteral("Zoé")}));
    QStringList refuses;
    for (const Refus& refus : faites.refuses)
        refuses.append(refus.nom);
    // In the order they were given, so the teacher can follow her own list.
    QCOMPARE(refuses, QStringList({QStringLiteral("ANA"), QStringLiteral("bob"),
                                   QStringLiteral("CON"), QStringLiteral("a:b"),
                                   QStringLiteral(".archives"), QStringLiteral("null")}));
    // The reason quotes the name as the existing record spells it: "ANA" meets "Ana" because case
    // does not distinguish two pupils.
    QVERIFY(faites.refuses[0].raison.contains(QStringLiteral("existe déjà (« Ana »)")));
    // Bob did not exist before this call: names registered earlier in the same list count as well.
    QVERIFY(faites.refuses[1].raison.contains(QStringLiteral("existe déjà (« Bob »)")));
    QVERIFY(faites.refuses[4].raison.contains(QStringLiteral("dossier du jeu")));
    for (const Refus& refus : faites.refuses)
        QVERIFY2(!refus.raison.isEmpty(), qPrintable(refus.nom));
    // A new record has the same bytes as one at level 1 without a game.
    QCOMPARE(lireOctets(c.dossier + "Bob"), fiche(1));
    QCOMPARE(lireOctets(c.dossier + QStringLiteral("Zoé")), fiche(1));
}

void TestActionsClasse::archiveHorsDeLaClasseEtRetour()
{
    Salle c;
    ActionsClasse actions(c.dossier, donneesDuPoste());
    actions.changerNiveau(kAna, 2); // a backup
    // With the backup made above, Ana now has three things to move: her record, her old versions
    // and a game waiting in the journal.
    mettreEnAttente(c.dossier, donneesDuPoste(), kAna, QString::fromUtf8(kPartie3));
    const QByteArray octets = c.octets();
    const QStringList versions = sauvegardes(c.dossier, kAna);
    actions.archiver(QStringLiteral("Ana"));

    QCOMPARE(listerDossier(c.dossier).joueurs, QStringList());
    const ::Classe classe = lireClasse(c.dossier, QLocale(QLocale::French));
    QCOMPARE(classe.eleves.size(), 0);
    // The archives must not show up in the class as a record that cannot be read.
    QCOMPARE(classe.illisibles.size(), 0);
    QCOMPARE(actions.archives(), QStringList({kAna}));
    // A lookup that ignores case must not find her in the archives either.
    QVERIFY_THROWS_EXCEPTION(ErreurFichier, actions.nomDeFiche(QStringLiteral("ana")));
    const QString archives = c.dossier + QLatin1String(kDossierArchives) + u'/';
    QCOMPARE(lireOctets(archives + kAna), octets);
    // Versions and waiting games have left with the record: a new pupil named Ana must not inherit
    // them.
    QCOMPARE(sauvegardes(c.dossier, kAna), QStringList());
    QCOMPARE(attenteDe(c.dossier, kAna), QStringList());

    // A new Ana meanwhile keeps the archived one out.
    ecrireOctets(c.dossier + "ANA", fiche(1));
    // Refused even though the spelling differs: "ANA" and "Ana" would be the same pupil to the
    // game.
    QVERIFY_THROWS_EXCEPTION(ErreurFichier, actions.desarchiver(QStringLiteral("ana")));
    QFile::remove(c.dossier + "ANA");
    // So does the journal of a pupil of that name since deleted by hand: nothing moves halfway.
    ecrireOctets(c.dossier + QLatin1String(kDossierAttente) + "/Ana", "Ana\t" + kPartie1 + "\r\n");
    // Taken with the stray journal already in place, so that the comparison shows only what
    // desarchiver() does.
    const QStringList avant = arborescence(c.temporaire.path());
    QVERIFY_THROWS_EXCEPTION(ErreurFichier, actions.desarchiver(QStringLiteral("Ana")));
    // The journal blocks only one of the three moves, but the others must not have happened: the
    // return is made whole or not at all.
    QCOMPARE(arborescence(c.temporaire.path()), avant);
    // The obstacle is taken away so that the same return can now succeed.
    QFile::remove(c.dossier + QLatin1String(kDossierAttente) + "/Ana");

    // Typed in lower case, she comes back under the name of her record.
    actions.desarchiver(QStringLiteral("ana"));
    QCOMPARE(c.octets(), octets);
    QCOMPARE(sauvegardes(c.dossier, kAna), versions);
    // The waiting game is back too, still to be added to her record.
    QCOMPARE(attenteDe(c.dossier, kAna), QStringList({QString::fromUtf8(kPartie3)}));
    QCOMPARE(actions.archives(), QStringList());
}

void TestActionsClasse::preparationDuDossier()
{
    // Giving a folder to a group the account does not belong to takes root, so the test is skipped
    // elsewhere and does not fail.
    if (::geteuid() != 0)
        QSKIP("il faut root pour donner le dossier à un groupe");
    const struct group* groupe = ::getgrnam("users");
    if (groupe == nullptr)
        QSKIP("pas de groupe users sur cette machine");
    QTemporaryDir temporaire;
    ::chmod(QFile::encodeName(temporaire.path()).constData(), 0755);
    const QString fiches = temporaire.path() + QStringLiteral("/ecole/CE1/Eleve/KAVRO");
    const Preparation faite = preparerDossier(fiches, QStringLiteral("users"));
    // The number of steps reported for a folder where everything had to be made. A step added to
    // or taken from preparerDossier() changes this count and the one of the second run.
    QCOMPARE(faite.faits.size(), 8);
    QVERIFY(faite.faits.at(0).startsWith(QStringLiteral("créé ")));
    // The folders above stay closed to the group: whoever can write there could replace the folder
    // of the records.
    for (const QString& dessus : {QStringLiteral("/ecole"), QStringLiteral("/ecole/CE1"),
                                  QStringLiteral("/ecole/CE1/Eleve")})
        QCOMPARE(modeDe(temporaire.path() + dessus), mode_t(0755));
    // The setgid bit makes new files take the folder's group, so each account of the class can
    // share them.
    QCOMPARE(modeDe(fiches), mode_t(02775));
    struct stat etat {};
    ::stat(QFile::encodeName(fiches).constData(), &etat);
    QCOMPARE(etat.st_gid, groupe->gr_gid);
    // The sticky bit is added to the setgid one: in this folder an account can delete or rename
    // its own files but not those of its classmates.
    QCOMPARE(modeDe(fiches + "/.ecriture"), mode_t(03775));
    QCOMPARE(modeDe(fiches + "/.sauvegardes"), mode_t(03775));
    // No sticky bit here, unlike the two folders above: an account of the group can remove a lock
    // that another one left.
    QCOMPARE(modeDe(fiches + "/.verrous"), mode_t(02775));
    QCOMPARE(modeDe(fiches + "/.en-attente"), mode_t(02775));
    // Again: nothing to make, the records' folder set again.
    ::chmod(QFile::encodeName(fiches).constData(), 0700);
    // The preparation can be run again on a folder in use: it puts the rights back, here from 0700
    // to 02775, without making anything twice.
    const Preparation encore = preparerDossier(fiches, QStringLiteral("users"));
    QCOMPARE(encore.faits.size(), 5);
    QCOMPARE(modeDe(fiches), mode_t(02775));
}

void TestActionsClasse::preparationRefusee_data()
{
    // Receives the path of the folder that will hold KAVRO, which does not exist yet: the step has
    // to create it if it wants it.
    QTest::addColumn<std::function<void(const QString&)>>("planter"); // given the folder above
    QTest::addColumn<QString>("groupe");
    QTest::addColumn<QString>("raison");
    const QString users = QStringLiteral("users");
    // The group can write in the parent folder, so one of its accounts could swap the records'
    // folder for another.
    QTest::newRow("dossier au-dessus ouvert au groupe")
        << std::function<void(const QString&)>([](const QString& dessus) {
               QDir().mkpath(dessus);
               ::chmod(QFile::encodeName(dessus).constData(), 0775);
           })
        << users << QStringLiteral("peut être modifié par un autre compte");
    QTest::newRow("dossier au-dessus à un autre compte")
        << std::function<void(const QString&)>([](const QString& dessus) {
               QDir().mkpath(dessus);
               ::chmod(QFile::encodeName(dessus).constData(), 0755);
               // The result is taken only to quiet the compiler. The numbers need not belong to an
               // account: chown accepts any identifier from root.
               [[maybe_unused]] const int r =
                   ::chown(QFile::encodeName(dessus).constData(), 61001, 61001);
           })
        << users << QStringLiteral("peut être modifié par un autre compte");
    // The parent's rights are right in this row, so the link is the only reason left to refuse.
    QTest::newRow("dossier des fiches en lien")
        << std::function<void(const QString&)>([](const QString& dessus) {
               QDir().mkpath(dessus + "/ailleurs");
               ::chmod(QFile::encodeName(dessus).constData(), 0755);
               QFile::link(dessus + "/ailleurs", dessus + "/KAVRO");
           })
        << users << QStringLiteral("n'est pas un dossier");
    // Nothing is planted, so even the parent folder is missing: the unknown group must be noticed
    // before the first folder is made, or the tree would change.
    QTest::newRow("groupe inconnu")
        << std::function<void(const QString&)>([](const QString&) {})
        << QStringLiteral("pas-un-groupe-de-cette-machine") << QStringLiteral("n'existe pas");
}

void TestActionsClasse::preparationRefusee()
{
    if (::geteuid() != 0)
        QSKIP("il faut root pour donner le dossier à un groupe");
    QFETCH(std::function<void(const QString&)>, planter);
    QFETCH(QString, groupe);
    QFETCH(QString, raison);
    QTemporaryDir temporaire;
    ::chmod(QFile::encodeName(temporaire.path()).constData(), 0755);
    const QString dessus = temporaire.path() + QStringLiteral("/Eleve");
    planter(dessus);
    // After the planting and before the call: a refused preparation must leave this tree as it is.
    const QStringList avant = arborescence(temporaire.path());
    QString message;
    try {
        preparerDossier(dessus + "/KAVRO", groupe);
    } catch (const ErreurFichier& erreur) {
        message = erreur.message();
    }
    // Also fails when nothing was thrown, since the message is then empty.
    QVERIFY2(message.contains(raison), qPrintable(message));
    QCOMPARE(arborescence(temporaire.path()), avant);
}

void TestActionsClasse::actionPendantQuUnPosteJoue()
{
    Salle c;
    // Without a record, the seat in the other process registers her itself before it loads her.
    QFile::remove(c.dossier + kAna);
    QProcess poste;
    // The headless seat plays four games of three points each, numbers that are looked for in the
    // record at the end.
    poste.start(QStringLiteral(COMPLEMENTS_POSTE),
                {c.dossier, kAna, QStringLiteral("4"), QStringLiteral("3")});
    // The seat has registered and loaded her: it holds her lock.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(c.verrou()), 30000);
    ActionsClasse actions(c.dossier, donneesDuPoste());
    // By default an action does not wait: a held pupil is refused at once.
    QVERIFY_THROWS_EXCEPTION(ErreurOccupe, actions.changerNiveau(kAna, 5));
    // From here on the actions wait for the lock for up to 120 seconds, with a 20 ms step, so that
    // they take her soon after the seat lets go.
    actions.attendreAuPlus(std::chrono::seconds(120), std::chrono::milliseconds(20));
    actions.ajouterNote(kAna, QStringLiteral("vue pendant la partie"));
    actions.changerNiveau(kAna, 5);
    // The seat let her go only once done: the actions came after its four games.
    QVERIFY(poste.waitForFinished(60000));
    QVERIFY2(poste.exitCode() == 0, poste.readAllStandardError().constData());
    const Fiche f = lireFiche(c.dossier, kAna);
    // The seat had loaded level 1. Had the teacher's change come in the middle of its games, the
    // seat's next save could have put the old level back.
    QCOMPARE(f.niveau, 5);
    // The colon and the space before the number keep a score of 13 from matching.
    QCOMPARE(f.historique().filter(QStringLiteral(": 3 point(s).")).size(), 4);
    // In last place: the note waited for the seat and did not slip in between two games.
    QCOMPARE(f.historique().last(), QStringLiteral("Note : vue pendant la partie"));
}

void TestActionsClasse::liberationForceePendantQuUnPosteJoue()
{
    Salle c;
    QFile::remove(c.dossier + kAna);
    QProcess poste;
    // A game recorded while the teacher holds her waits on the seat: in its own local data.
    const QString local = c.temporaire.path() + QStringLiteral("/poste-local");
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    // The seat takes its own data folder from QStandardPaths, which follows this variable on
    // Linux. Its files then stay in the temporary folder, apart from the user's and easy to count.
    environnement.insert(QStringLiteral("XDG_DATA_HOME"), local);
    poste.setProcessEnvironment(environnement);
    poste.start(QStringLiteral(COMPLEMENTS_POSTE),
                {c.dossier, kAna, QStringLiteral("6"), QStringLiteral("2")});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(c.verrou()), 30000);
    ActionsClasse actions(c.dossier, donneesDuPoste());
    // The seat is alive and playing, so only a forced release can succeed.
    QCOMPARE(actions.liberer(kAna, true).maniere, Liberation::Force);
    // The teacher changes her level while the seat plays on: no game and no change lost,
    // whether the seat's games reach the record or wait in the journal.
    actions.attendreAuPlus(std::chrono::seconds(120), std::chrono::milliseconds(20));
    actions.ajouterNote(kAna, QStringLiteral("libérée"));
    QVERIFY(poste.waitForFinished(60000));
    const Fiche f = lireFiche(c.dossier, kAna);
    qsizetype surLePoste = 0;
    // Looks at each file of the seat's data, hidden ones and subfolders included, without relying
    // on how the seat names them.
    QDirIterator fichiers(local, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (fichiers.hasNext())
        surLePoste += lireOctets(fichiers.next()).count(": 2 point(s).");
    // A game may have ended up in one of three places: the record, the class journal, or the
    // seat's own data.
    const qsizetype parties = f.historique().filter(QStringLiteral(": 2 point(s).")).size() +
                              attenteDe(c.dossier, kAna).size() + surLePoste;
    // Exactly the six games played: fewer would mean a loss, more would mean a game kept in two
    // places.
    QCOMPARE(parties, 6);
    // The teacher's note must survive the saves the seat makes after it.
    QVERIFY(f.historique().contains(QStringLiteral("Note : libérée")));
}

// No window is needed: a QCoreApplication is enough for the files and the child processes, and the
// tests run without a display.
QTEST_GUILESS_MAIN(TestActionsClasse)
#include "tst_actionsclasse.moc"
