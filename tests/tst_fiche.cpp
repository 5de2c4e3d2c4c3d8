/*
 * Checks how a pupil's record is created, read, rewritten after a game and refused when its name
 * or its place on disk is unusable. Most tests plant exact bytes or a hostile object at the
 * record's path, call the record functions, then compare the returned data, the bytes on disk or a
 * listing of the whole tree. The functions find their folder from the current directory, so init
 * moves into a new temporary folder before each row and cleanup moves out before deleting it.
 * Errors arrive as exceptions, which erreurDe turns into optional messages. A few tests at the end
 * look only at strings: shortening a quotation, comparing names and refusing them.
 */
#include "enregistrement.h"
#include "game/erreurs.h"
#include "octets.h"
#include "players/citation.h"
#include "players/fiche.h"
#include "players/sauvegarde.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The "à" takes two bytes in UTF-8, so each test that records this line also checks how it is
// encoded.
const QString kLigne = QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 point(s).");

// The error of type E that `f` throws, or nothing when it throws none.
template <typename E, typename F> std::optional<QString> erreurDe(F&& f)
{
    // Only E and types derived from it are caught. Another exception passes through, so a wrong
    // kind of error cannot count as the expected one.
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    // An error with an empty message still gives a filled optional; only the absence of an error
    // gives nullopt.
    return std::nullopt;
}

// The tree without the backups, which every recorded game adds (their own tests look at them).
QStringList horsSauvegardes(QStringList entrees)
{
    // The prefix covers the backup folder itself and whatever lies below it. Entries are paths
    // relative to the temporary root, and the list is a copy, so the caller's own is untouched.
    entrees.removeIf([](const QString& e) { return e.startsWith(u"Eleve/KAVRO/.sauvegardes"); });
    return entrees;
}

using Occupant = void (*)(const QString& place, const QString& cible);

// What another program does to a record between its reading and its rename, keeping its size.
using Changement = void (*)(const QString& fiche, const QByteArray& octets);

// The modification time of `fichier` put back to `avant`, as a program that keeps dates does.
void remettreLaDate(const QString& fichier, const struct stat& avant)
{
    // Both dates go back to the nanosecond. The inode's change time cannot be set this way: the
    // call itself moves it forward.
    const timespec dates[2] = {avant.st_atim, avant.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(fichier).constData(), dates, 0), 0);
}

} // namespace

// Test tables store their cells as QVariant, so both function pointer types must be known to the
// meta-type system. Being plain pointers, they accept only lambdas that capture nothing; what a
// lambda needs comes in as arguments.
Q_DECLARE_METATYPE(Occupant)
Q_DECLARE_METATYPE(Changement)

class TestFiche : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before each row of each test and cleanup after it, even when the row
    // failed, so rows share no files.
    void init();
    void cleanup();

    // A slot whose name ends in _data fills the table for the slot of the same name without the
    // suffix, which then runs once per row.
    void decoupage_data();
    void decoupage();
    void lecture_data();
    void lecture();
    void niveauIllisible_data();
    void niveauIllisible();
    void allerRetour_data();
    void allerRetour();
    void octetsEcrits();
    void ligneVideFinaleReecrite();
    void troisParties();
    void noms_data();
    void noms();
    void lectureRefuseCeQuiNEstPasUnFichier_data();
    void lectureRefuseCeQuiNEstPasUnFichier();
    void ficheAbsente();
    void dossierALaPlaceDeLaFiche();
    void reecritureRateeLaisseLAncien_data();
    void reecritureRateeLaisseLAncien();
    void dossierEcritureOccupeParUnFichier();
    void uneLigneLatin1NeChangePasLesAutres();
    void finsDeLigneRemisesEnCrLf_data();
    void finsDeLigneRemisesEnCrLf();
    void ligneAjouteeAvantLeRenommage_data();
    void ligneAjouteeAvantLeRenommage();
    void ficheChangeeSansChangerDeTaille_data();
    void ficheChangeeSansChangerDeTaille();
    void ficheEffaceeAvantLaFinDeLaPartie_data();
    void ficheEffaceeAvantLaFinDeLaPartie();
    void inscriptionRefusee_data();
    void inscriptionRefusee();
    void citationNeCoupePasUnCaractere_data();
    void citationNeCoupePasUnCaractere();
    void cleDUnEleve_data();
    void cleDUnEleve();
    void nomTapeOuvreLaFicheInscrite_data();
    void nomTapeOuvreLaFicheInscrite();
    void nomsQueLeServeurNeGardePas_data();
    void nomsQueLeServeurNeGardePas();

private:
    // Built from the current directory at each call, so it points into the temporary folder only
    // between init and cleanup.
    QString donnees() const { return QDir::current().filePath(QStringLiteral("Eleve/KAVRO")); }
    // Plain joining with no check of the name, so the tests can also reach hidden entries such as
    // ".ecriture".
    QString fiche(const QString& nom) const { return donnees() + QLatin1Char('/') + nom; }

    // Optional because the folder is built anew for each row and must be destroyed at a chosen
    // moment, in cleanup.
    std::optional<QTemporaryDir> m_racine;
    QString m_ancienDossier;
};

void TestFiche::init()
{
    // Saved before anything that can fail, so cleanup has a folder to go back to even if a check
    // below stops init.
    m_ancienDossier = QDir::currentPath();
    m_racine.emplace();
    QVERIFY(m_racine->isValid());
    QVERIFY(QDir::setCurrent(m_racine->path()));
    // Only the empty data folder is made here. Tests that need a record, a backup or a work folder
    // let the tested functions create them.
    QVERIFY(QDir().mkpath(QStringLiteral("Eleve/KAVRO")));
}

void TestFiche::cleanup()
{
    // The process leaves the temporary folder before it is deleted; otherwise its current
    // directory would no longer exist, or the removal could be refused.
    QDir::setCurrent(m_ancienDossier);
    m_racine.reset();
}

void TestFiche::decoupage_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QStringList>("lignes");

    // No bytes give no line at all, whereas the next row's lone line end gives one empty line.
    QTest::newRow("vide") << QByteArray() << QStringList();
    QTest::newRow("une fin de ligne seule") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("dernière ligne sans fin") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    // A line end closes a line and does not open another: two CR LF after "a" give "a" and one
    // empty line, not two.
    QTest::newRow("ligne vide finale") << QByteArray("a\r\n\r\n") << QStringList{"a", ""};
    QTest::newRow("fins mêlées") << QByteArray("a\rb\nc\r\nd") << QStringList{"a", "b", "c", "d"};
    // The first CR ends "a"; the second joins the LF as a single end and closes an empty line.
    // Pairing must therefore look forward from each CR.
    QTest::newRow("CR puis CR LF") << QByteArray("a\r\r\n") << QStringList{"a", ""};
    // LF then CR is not a pair. It counts as two ends, with an empty line between them.
    QTest::newRow("LF puis CR") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("accents") << QByteArray("r\xc3\xa9sultats \xc3\xa0\r\n")
                             << QStringList{QStringLiteral("résultats à")};
    // A line that is not UTF-8 is Windows-1252, every byte a character.
    QTest::newRow("octet invalide") << QByteArray("a\xff"
                                                  "b\r\n")
                                    << QStringList{QStringLiteral("a\u00FFb")};
    // Only that line: the UTF-8 lines around it keep their accents.
    QTest::newRow("une ligne en Latin-1 parmi des lignes UTF-8")
        << QByteArray("r\xc3\xa9sultats\r\nma\xeetresse \x80\r\n\xc3\xa0 toi")
        << QStringList{QStringLiteral("résultats"), QStringLiteral("maîtresse €"),
                       QStringLiteral("à toi")};
    // The byte C3 announces a two-byte character, but the line stops before the second byte.
    // Cutting comes before decoding, so C3 stands alone, is not valid UTF-8 and is read as "Ã",
    // while "b" is unaffected.
    QTest::newRow("séquence coupée par la fin de ligne")
        << QByteArray("\xc3\nb") << QStringList{QStringLiteral("\u00C3"), "b"};
}

void TestFiche::decoupage()
{
    QFETCH(QByteArray, octets);
    QFETCH(QStringList, lignes);
    QCOMPARE(decouperLignes(octets), lignes);
}

void TestFiche::lecture_data()
{
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<int>("niveau");
    QTest::addColumn<QStringList>("historique");

    // The title counts as history: the first two lines are the marker and the level, and
    // historique() starts at the third.
    const QStringList entete{QStringLiteral("Tes résultats :")};
    QTest::newRow("fraîchement inscrit")
        << QByteArray("*_*\r\n1\r\nTes r\xc3\xa9sultats :\r\n") << 1 << entete;
    QTest::newRow("LF") << QByteArray("*_*\n2\nTes r\xc3\xa9sultats :\nx\n") << 2
                        << (entete + QStringList{"x"});
    QTest::newRow("CR") << QByteArray("*_*\r2\rTes r\xc3\xa9sultats :\rx\r") << 2
                        << (entete + QStringList{"x"});
    QTest::newRow("sans fin de ligne finale")
        << QByteArray("*_*\r\n3\r\nTes r\xc3\xa9sultats :") << 3 << entete;
    // The blank line a person left at the end is part of the history, so it must come back as an
    // empty entry.
    QTest::newRow("ligne vide finale gardée")
        << QByteArray("*_*\r\n1\r\nTes r\xc3\xa9sultats :\r\n\r\n") << 1
        << (entete + QStringList{""});
    // The first line's content is not checked on reading; only its place matters.
    QTest::newRow("première ligne quelconque")
        << QByteArray("n'importe quoi\r\n4\r\nTes r\xc3\xa9sultats :\r\n") << 4 << entete;
    // Two lines are enough for a record. The history is then empty, without even its title.
    QTest::newRow("première ligne vide") << QByteArray("\r\n5\r\n") << 5 << QStringList();
    QTest::newRow("niveau 12") << QByteArray("*_*\r\n12\r\n") << 12 << QStringList();
    // Reading accepts zero and negative levels: it checks that the text is a number, not that the
    // level exists in the game.
    QTest::newRow("niveau 0") << QByteArray("*_*\r\n0\r\n") << 0 << QStringList();
    QTest::newRow("niveau -3") << QByteArray("*_*\r\n-3\r\n") << -3 << QStringList();
}

void TestFiche::lecture()
{
    QFETCH(QByteArray, octets);
    QFETCH(int, niveau);
    QFETCH(QStringList, historique);

    // The bytes are planted directly, not through enregistrer, so a mistake shared by writer and
    // reader cannot hide here.
    QVERIFY(ecrireOctets(fiche("Ana"), octets));
    QVERIFY(ficheExiste(kDossierEleves, "Ana"));
    const Fiche lue = lireFiche(kDossierEleves, "Ana");
    QCOMPARE(lue.niveau, niveau);
    QCOMPARE(lue.historique(), historique);
}

void TestFiche::niveauIllisible_data()
{
    QTest::addColumn<QByteArray>("octets");
    // The level as the error message must quote it, so that an adult can find the bad line in the
    // file.
    QTest::addColumn<QString>("texte");

    QTest::newRow("lettres") << QByteArray("*_*\r\nabc\r\nTes r\xc3\xa9sultats :\r\n") << "abc";
    QTest::newRow("ligne vide") << QByteArray("*_*\r\n\r\nTes r\xc3\xa9sultats :\r\n") << "";
    // A missing second line is treated like an empty one: it raises the same error, quoting an
    // empty text.
    QTest::newRow("une seule ligne") << QByteArray("*_*\r\n") << "";
    QTest::newRow("fichier vide") << QByteArray() << "";
    QTest::newRow("décimal") << QByteArray("*_*\r\n1.5\r\n") << "1.5";
    // One more than the largest 32-bit integer, 2147483647. It must be refused, not wrapped to a
    // negative level.
    QTest::newRow("trop grand pour 32 bits") << QByteArray("*_*\r\n2147483648\r\n") << "2147483648";
}

void TestFiche::niveauIllisible()
{
    QFETCH(QByteArray, octets);
    QFETCH(QString, texte);

    // The accented name also checks that the path and the message carry it unchanged.
    const QString nom = QStringLiteral("Zoé");
    QVERIFY(ecrireOctets(fiche(nom), octets));
    const auto message = erreurDe<ErreurConversion>([&] { lireFiche(kDossierEleves, nom); });
    // Stops the test when nothing was thrown, which the two lines below rely on when they
    // dereference the message.
    QVERIFY2(message, "aucune ErreurConversion");
    QVERIFY2(message->contains(nom), qPrintable(*message));
    QVERIFY2(message->contains(QStringLiteral("« %1 »").arg(texte)), qPrintable(*message));
}

void TestFiche::allerRetour_data()
{
    QTest::addColumn<int>("niveau");
    QTest::addColumn<QStringList>("historique");

    QTest::newRow("fiche neuve") << 1 << QStringList{QStringLiteral("Tes résultats :")};
    QTest::newRow("sans historique") << 2 << QStringList();
    // Empty lines at the start and at the end of the history must both survive, so neither may be
    // trimmed.
    QTest::newRow("lignes vides") << 3 << QStringList{"", "Tes résultats :", ""};
    // The second entry starts with U+FEFF. At the head of a line it is an ordinary character to
    // keep, not a byte order mark to drop.
    QTest::newRow("accents et symboles")
        << 4 << QStringList{QStringLiteral("élève à l'école ✓ 😀"), QStringLiteral("\uFEFFx")};
    QTest::newRow("niveau négatif") << -3 << QStringList{"a"};
    // The two extremes check that the level is written and read over the whole range of int, sign
    // included.
    QTest::newRow("plus petit entier") << INT_MIN << QStringList{"a"};
    QTest::newRow("plus grand entier") << INT_MAX << QStringList{"a"};
}

void TestFiche::allerRetour()
{
    QFETCH(int, niveau);
    QFETCH(QStringList, historique);

    // No record exists yet: enregistrer writes a complete one from its arguments, unlike
    // enregistrerPartie, which refuses when the record is gone.
    enregistrer(kDossierEleves, "Ana", niveau, historique, kLigne);
    const Fiche lue = lireFiche(kDossierEleves, "Ana");
    QCOMPARE(lue.niveau, niveau);
    // The history given is kept in order and the line of the game goes after it, even when that
    // history is empty.
    QCOMPARE(lue.historique(), historique + QStringList{kLigne});
}

void TestFiche::octetsEcrits()
{
    creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1");
    // Pins the exact file format: a marker line, the level, the title, each closed by CR LF, in
    // UTF-8.
    QCOMPARE(lireOctets(fiche("Ana")), QByteArray("*_*\r\n1\r\nTes r\xc3\xa9sultats :\r\n"));

    // The level line is replaced, the history is written as given, and the line of the game closes
    // the file.
    enregistrer(kDossierEleves, "Ana", 2, {QStringLiteral("Tes résultats :"), "x"}, kLigne);
    QCOMPARE(lireOctets(fiche("Ana")),
             QByteArray("*_*\r\n2\r\nTes r\xc3\xa9sultats :\r\nx\r\n"
                        "05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 7 point(s).\r\n"));
}

void TestFiche::ligneVideFinaleReecrite()
{
    QVERIFY(ecrireOctets(fiche("Ana"), "*_*\r\n1\r\nTes r\xc3\xa9sultats :\r\n\r\n"));
    const Fiche lue = lireFiche(kDossierEleves, "Ana");
    enregistrer(kDossierEleves, "Ana", lue.niveau, lue.historique(), "y");
    // The blank line stays a line of its own and "y" follows it; the new line does not fill it.
    QCOMPARE(lireOctets(fiche("Ana")),
             QByteArray("*_*\r\n1\r\nTes r\xc3\xa9sultats :\r\n\r\ny\r\n"));
}

void TestFiche::troisParties()
{
    creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1");
    // Each turn starts from what the previous one left on disk. The level goes 1, 2, 3, 4, and
    // three lines gather under the title, so a rewrite that lost or doubled anything would show.
    for (int partie = 1; partie <= 3; ++partie) {
        const Fiche lue = lireFiche(kDossierEleves, "Ana");
        enregistrer(kDossierEleves, "Ana", lue.niveau + 1, lue.historique(),
                    QStringLiteral("partie %1").arg(partie));
    }
    QCOMPARE(decouperLignes(lireOctets(fiche("Ana"))),
             (QStringList{"*_*", "4", QStringLiteral("Tes résultats :"), "partie 1", "partie 2",
                          "partie 3"}));
}

void TestFiche::noms_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("valide");

    // "./Eleve/KAVRO/" takes 14 bytes of the 255.
    QTest::newRow("vide") << "" << false;
    // Blanks are accepted here because nomValide asks only whether a record can have this path.
    // The stricter rules for registering are checked in nomsQueLeServeurNeGardePas.
    QTest::newRow("un blanc") << " " << true;
    QTest::newRow("deux blancs") << "  " << true;
    QTest::newRow("null") << "null" << true;
    QTest::newRow("point") << "." << false;
    QTest::newRow("deux points") << ".." << false;
    QTest::newRow("caché") << ".Ana" << true;
    QTest::newRow("barre") << "a/b" << false;
    QTest::newRow("barre inverse") << "a\\b" << false;
    QTest::newRow("remontée") << "../x" << false;
    // A path handed to the system ends at the first null character, so this name would silently
    // reach the record "a".
    QTest::newRow("caractère nul")
        << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") << false;
    QTest::newRow("accents") << QStringLiteral("Zoé Anaïs") << true;
    // Accepted as an existing name and taken literally, although registration refuses an asterisk.
    QTest::newRow("jokers") << "*" << true;
    // 14 + 241 = 255 bytes, the longest path allowed; the next row has one more.
    QTest::newRow("chemin de 255 octets") << QString(241, u'a') << true;
    QTest::newRow("chemin de 256 octets") << QString(242, u'a') << false;
    // The limit counts bytes, not letters: 120 "é" of two bytes plus one "a" make 241, so 255 with
    // the folder. In the next row, 121 "é" make 242, so 256.
    QTest::newRow("255 octets accentués") << QString(120, u'é') + QLatin1Char('a') << true;
    QTest::newRow("256 octets accentués") << QString(121, u'é') << false;
}

void TestFiche::noms()
{
    QFETCH(QString, nom);
    QFETCH(bool, valide);

    // A folder "a" lets a wrong "a/b" succeed, and so be caught below.
    QVERIFY(QDir().mkpath(QStringLiteral("Eleve/KAVRO/a")));
    // Taken after the folder "a" is made, so that folder is not counted as a change.
    const QStringList avant = arborescence(m_racine->path());

    QCOMPARE(nomValide(kDossierEleves, nom), valide);
    // Nothing has been registered yet. For "." and ".." this also shows that an existing folder
    // does not pass for a record.
    QCOMPARE(ficheExiste(kDossierEleves, nom), false);

    if (valide) {
        creerFiche(kDossierEleves, donneesDuPoste(), nom, "1");
        QVERIFY(ficheExiste(kDossierEleves, nom));
        enregistrer(kDossierEleves, nom, 2, {QStringLiteral("Tes résultats :")}, kLigne);
        const Fiche lue = lireFiche(kDossierEleves, nom);
        QCOMPARE(lue.niveau, 2);
        QCOMPARE(lue.historique(), (QStringList{QStringLiteral("Tes résultats :"), kLigne}));
    } else {
        // A refused name must fail in each of the three operations, since each can be the first to
        // meet it.
        QVERIFY(erreurDe<ErreurFichier>(
            [&] { creerFiche(kDossierEleves, donneesDuPoste(), nom, "1"); }));
        QVERIFY(erreurDe<ErreurFichier>([&] { enregistrer(kDossierEleves, nom, 2, {}, kLigne); }));
        QVERIFY(erreurDe<ErreurFichier>([&] { lireFiche(kDossierEleves, nom); }));
        QCOMPARE(ficheExiste(kDossierEleves, nom), false);
    }

    QStringList attendu = avant;
    // Writing leaves its work folder behind. With a valid name, that folder and the record are the
    // only additions expected, so a forgotten temporary file would fail the comparison.
    attendu.append(QStringLiteral("Eleve/KAVRO/.ecriture"));
    if (valide)
        attendu.append(QStringLiteral("Eleve/KAVRO/") + nom);
    attendu.sort();
    QStringList apres = horsSauvegardes(arborescence(m_racine->path()));
    // A bad name may be refused before or after the work folder is made. Both are accepted by
    // adding the entry when it is absent; for a valid name it must really be there.
    if (!valide && !apres.contains(QStringLiteral("Eleve/KAVRO/.ecriture")))
        apres.append(QStringLiteral("Eleve/KAVRO/.ecriture")); // refused before making it
    apres.sort();
    QCOMPARE(apres, attendu);
}

void TestFiche::lectureRefuseCeQuiNEstPasUnFichier_data()
{
    // What another account puts at the record's name, given that path and a secret file of the
    // pupil's own account outside the data folder.
    QTest::addColumn<Occupant>("occupant");
    QTest::addColumn<QString>("raison");
    const QString lien = QStringLiteral("lien symbolique");
    // Opening a pipe for reading waits until someone writes to it, so a plain open would freeze
    // the game.
    QTest::newRow("tube nommé") << Occupant([](const QString& place, const QString&) {
        QCOMPARE(::mkfifo(QFile::encodeName(place).constData(), 0666), 0);
    }) << QStringLiteral("pas un fichier ordinaire");
    QTest::newRow("lien vers un fichier secret")
        << Occupant([](const QString& place, const QString& secret) {
               QVERIFY(QFile::link(secret, place));
           })
        << lien;
    // The target does not exist, so a test that follows the link would take the record for absent.
    QTest::newRow("lien cassé") << Occupant([](const QString& place, const QString& secret) {
        QVERIFY(QFile::link(secret + QStringLiteral("-nulle-part"), place));
    }) << lien;
    // Reading this device never reaches an end, so following the link and reading to the end would
    // not return.
    QTest::newRow("lien vers un périphérique")
        << Occupant([](const QString& place, const QString&) {
               QVERIFY(QFile::link(QStringLiteral("/dev/zero"), place));
           })
        << lien;
    QTest::newRow("lien vers un dossier") << Occupant([](const QString& place, const QString&) {
        QVERIFY(QFile::link(QDir::currentPath(), place));
    }) << lien;
}

// Neither before the pupil is chosen nor while she plays does the game read through what was
// put at her record's name: the secret reaches neither a backup nor a new record.
void TestFiche::lectureRefuseCeQuiNEstPasUnFichier()
{
    QFETCH(Occupant, occupant);
    QFETCH(QString, raison);

    const QString secret = m_racine->filePath(QStringLiteral("secret.txt"));
    // The secret has the shape of a proper record, at level 7. A reader that followed the link
    // would succeed, so only a deliberate refusal makes the test pass.
    const QByteArray octetsSecret("*_*\r\n7\r\nmot de passe\r\n");
    QVERIFY(ecrireOctets(secret, octetsSecret));
    creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1");
    const Fiche chargee = lireFiche(kDossierEleves, "Ana");
    // One recorded game puts the record in its normal state, with its work folder and backups in
    // place, before the swap.
    enregistrer(kDossierEleves, "Ana", 1, chargee.historique(), kLigne);
    // What the game holds in memory while the pupil plays; it is handed to enregistrerPartie after
    // the file has been replaced.
    const Fiche enJeu = lireFiche(kDossierEleves, "Ana");
    // The name must be free first: neither a link nor a pipe can be made over an existing file.
    QVERIFY(QFile::remove(fiche("Ana")));
    occupant(fiche("Ana"), secret);
    // A failed check inside the lambda returns from the lambda only, so the test must stop here by
    // itself.
    if (QTest::currentTestFailed())
        return;
    const QStringList avant = arborescence(m_racine->path());

    // A pipe or a link, even a broken one, counts as present. The pupil then meets the reading
    // error instead of passing for someone not yet registered.
    QVERIFY(ficheExiste(kDossierEleves, "Ana"));
    const auto lecture = erreurDe<ErreurFichier>([&] { lireFiche(kDossierEleves, "Ana"); });
    QVERIFY2(lecture, "aucune ErreurFichier à la lecture");
    QVERIFY2(lecture->contains(QStringLiteral("Ana")) && lecture->contains(raison),
             qPrintable(*lecture));
    const auto enregistrement = erreurDe<ErreurFichier>([&] {
        // The fixed date and time keep the result independent of the day the test runs.
        enregistrerPartie(kDossierEleves, donneesDuPoste(), "Ana", enJeu, 2, true, nullptr, kLigne,
                          QDateTime(QDate(2009, 3, 6), QTime(9, 0)));
    });
    QVERIFY2(enregistrement, "aucune ErreurFichier à l'enregistrement");
    QVERIFY2(enregistrement->contains(raison), qPrintable(*enregistrement));

    // The refusal must come before anything is made: no backup, no temporary file, and the planted
    // object still in place.
    QCOMPARE(arborescence(m_racine->path()), avant);
    QCOMPARE(lireOctets(secret), octetsSecret);
    // Hidden is needed to see the backups and the work folder, whose names start with a dot. The
    // Files filter leaves out the pipe, which would block the read below.
    QDirIterator copies(donnees(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (copies.hasNext()) {
        const QString copie = copies.next();
        // The planted link itself leads to the secret, so following it would fail the test for no
        // reason.
        if (!QFileInfo(copie).isSymLink())
            QVERIFY2(!lireOctets(copie).contains("mot de passe"), qPrintable(copie));
    }
}

void TestFiche::ficheAbsente()
{
    QCOMPARE(ficheExiste(kDossierEleves, "Ana"), false);
    const auto message = erreurDe<ErreurFichier>([&] { lireFiche(kDossierEleves, "Ana"); });
    QVERIFY2(message, "aucune ErreurFichier");
    QVERIFY2(message->contains(QStringLiteral("Ana")), qPrintable(*message));

    // No data folder at all: reading and writing fail alike, and nothing gets created.
    QVERIFY(QDir(donnees()).removeRecursively());
    QVERIFY(erreurDe<ErreurFichier>([&] { enregistrer(kDossierEleves, "Ana", 1, {}, "x"); }));
    QVERIFY(
        erreurDe<ErreurFichier>([&] { creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1"); }));
    // The missing folder is not recreated either, so a wrong current directory or an unmounted
    // share does not grow an empty class.
    QCOMPARE(arborescence(m_racine->path()), QStringList{"Eleve"});
}

void TestFiche::dossierALaPlaceDeLaFiche()
{
    QVERIFY(QDir().mkpath(fiche("Ana")));
    // The file inside shows afterwards that the folder was neither emptied nor replaced.
    QVERIFY(ecrireOctets(fiche("Ana") + QStringLiteral("/dedans"), "garde-moi"));
    const QStringList avant = arborescence(m_racine->path());

    // Unlike a link or a pipe, a folder at this place is not reported as a record.
    QCOMPARE(ficheExiste(kDossierEleves, "Ana"), false);
    QVERIFY(erreurDe<ErreurFichier>([&] { lireFiche(kDossierEleves, "Ana"); }));
    const auto message = erreurDe<ErreurFichier>([&] {
        enregistrer(kDossierEleves, "Ana", 2, {QStringLiteral("Tes résultats :")}, kLigne);
    });
    QVERIFY2(message, "aucune ErreurFichier");
    QVERIFY2(message->contains(QStringLiteral("Ana")), qPrintable(*message));
    QVERIFY(
        erreurDe<ErreurFichier>([&] { creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1"); }));

    QVERIFY(QFileInfo(fiche("Ana")).isDir());
    QCOMPARE(lireOctets(fiche("Ana") + QStringLiteral("/dedans")), QByteArray("garde-moi"));
    // The work folder is the only trace allowed: the attempt may get as far as preparing the new
    // version, but must remove it after failing.
    QStringList attendu = avant + QStringList{"Eleve/KAVRO/.ecriture"};
    attendu.sort();
    QCOMPARE(arborescence(m_racine->path()), attendu);
}

void TestFiche::reecritureRateeLaisseLAncien_data()
{
    QTest::addColumn<QString>("panne");
    QTest::newRow("fichier trop gros en cours d'écriture") << "taille";
}

void TestFiche::reecritureRateeLaisseLAncien()
{
    QFETCH(QString, panne);

    creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1");
    enregistrer(kDossierEleves, "Ana", 3, {QStringLiteral("Tes résultats :")}, kLigne);
    // The reference for the end of the test: a failed rewrite must leave these bytes exactly as
    // they are.
    const QByteArray ancien = lireOctets(fiche("Ana"));
    const QStringList historique{QStringLiteral("Tes résultats :"), kLigne};

    std::optional<QString> message;
    {
        // Past a few bytes every write fails with EFBIG, after a short first write.
        const QStringList avant = arborescence(m_racine->path());
        rlimit limite{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limite), 0);
        // Eight bytes hold just "*_*", CR LF, "4", CR LF, so the history cannot fit. The hard
        // limit is left alone, because a process without privileges could not raise it again.
        const rlimit reduite{8, limite.rlim_max};
        // By default this signal kills the process. Ignored, it lets the write return an error
        // that the code can report.
        const auto ancienSignal = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &reduite), 0);
        // The result is only stored here and is checked once the limit is back: a check that
        // failed in between would leave the test function with the limit still lowered for the
        // tests that follow.
        message = erreurDe<ErreurFichier>(
            [&] { enregistrer(kDossierEleves, "Ana", 4, historique, kLigne); });
        ::setrlimit(RLIMIT_FSIZE, &limite);
        std::signal(SIGXFSZ, ancienSignal);
        // The truncated new version must not remain in the work folder.
        QCOMPARE(arborescence(m_racine->path()), avant);
    }
    QVERIFY2(message, "aucune ErreurFichier");
    QVERIFY2(message->contains(QStringLiteral("Ana")), qPrintable(*message));
    QCOMPARE(lireOctets(fiche("Ana")), ancien);
}

void TestFiche::dossierEcritureOccupeParUnFichier()
{
    // Any account may leave a file there: the rewrite goes through this account's own folder.
    creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1");
    // rmdir removes only an empty folder, so this also shows that creating the record left nothing
    // in it.
    QVERIFY(QDir(donnees()).rmdir(QStringLiteral(".ecriture")));
    QVERIFY(ecrireOctets(fiche(".ecriture"), "pas un dossier"));
    enregistrer(kDossierEleves, "Ana", 4, {QStringLiteral("Tes résultats :")}, kLigne);
    QCOMPARE(lireFiche(kDossierEleves, "Ana").niveau, 4);
    // The file in the way is left untouched, neither deleted nor replaced.
    QCOMPARE(lireOctets(fiche(".ecriture")), QByteArray("pas un dossier"));
    // The fallback folder carries the effective user id, for instance ".ecriture-1000" for user
    // 1000, so two accounts do not share it.
    QVERIFY(QFileInfo(fiche(".ecriture-" + QString::number(::geteuid()))).isDir());
}

// A note typed on an older machine in one line: after one more game every other line is still
// its own bytes, and only that line is now UTF-8.
void TestFiche::finsDeLigneRemisesEnCrLf_data()
{
    // Each row holds the same three lines, the title, "a" and "b", and differs only in how they
    // end, so one expected content serves them all.
    QTest::addColumn<QByteArray>("historique");
    QTest::newRow("LF") << QByteArray("Tes r\xc3\xa9sultats :\na\nb\n");
    QTest::newRow("CR") << QByteArray("Tes r\xc3\xa9sultats :\ra\rb\r");
    QTest::newRow("one LF among CR LF") << QByteArray("Tes r\xc3\xa9sultats :\r\na\nb\r\n");
    QTest::newRow("one CR among CR LF") << QByteArray("Tes r\xc3\xa9sultats :\r\na\rb\r\n");
    QTest::newRow("last line without an end") << QByteArray("Tes r\xc3\xa9sultats :\r\na\r\nb");
}

// Whatever ended the lines of a history written elsewhere, a game writes each back with CR LF.
void TestFiche::finsDeLigneRemisesEnCrLf()
{
    QFETCH(QByteArray, historique);
    // The first two lines end in CR LF in every row, so only the ends within the history vary.
    QVERIFY(ecrireOctets(fiche("Ana"), "*_*\r\n1\r\n" + historique));
    enregistrerPartie(kDossierEleves, donneesDuPoste(), "Ana", lireFiche(kDossierEleves, "Ana"), 1,
                      false, nullptr, kLigne, QDateTime(QDate(2009, 3, 6), QTime(9, 0)));
    QCOMPARE(lireOctets(fiche("Ana")),
             "*_*\r\n1\r\nTes r\xc3\xa9sultats :\r\na\r\nb\r\n" + kLigne.toUtf8() + "\r\n");
}

void TestFiche::uneLigneLatin1NeChangePasLesAutres()
{
    // Only the teacher's line is invalid UTF-8, because of the lone byte EE. The lines around it
    // hold accents and a leading U+FEFF that a fallback applied to the whole file would garble.
    const QByteArray avant("*_*\r\n2\r\nTes r\xc3\xa9sultats :\r\n"
                           "05/03/2009 -> Niveau 2. Nombres 40 \xc3\xa0 99 : 8 point(s).\r\n"
                           "vu par la ma\xeetresse\r\n"
                           "\xef\xbb\xbf\xc3\xa9l\xc3\xa8ve \xe2\x9c\x93\r\n");
    QVERIFY(ecrireOctets(fiche("Ana"), avant));
    const Fiche lue = lireFiche(kDossierEleves, "Ana");
    // Index 0 is the title, so the first game is at 1 and the teacher's line at 2.
    QCOMPARE(lue.historique().at(1),
             QStringLiteral("05/03/2009 -> Niveau 2. Nombres 40 à 99 : 8 point(s)."));
    QCOMPARE(lue.historique().at(2), QStringLiteral("vu par la maîtresse"));

    enregistrerPartie(kDossierEleves, donneesDuPoste(), "Ana", lue, 2, false, nullptr, kLigne,
                      QDateTime(QDate(2009, 3, 6), QTime(9, 0)));
    // The byte EE becomes C3 AE, the UTF-8 form of "î". The other lines come back byte for byte,
    // including the EF BB BF at the head of the last one.
    QCOMPARE(lireOctets(fiche("Ana")),
             QByteArray("*_*\r\n2\r\nTes r\xc3\xa9sultats :\r\n"
                        "05/03/2009 -> Niveau 2. Nombres 40 \xc3\xa0 99 : 8 point(s).\r\n"
                        "vu par la ma\xc3\xaetresse\r\n"
                        "\xef\xbb\xbf\xc3\xa9l\xc3\xa8ve \xe2\x9c\x93\r\n") +
                 kLigne.toUtf8() + "\r\n");
}

void TestFiche::ligneAjouteeAvantLeRenommage_data()
{
    QTest::addColumn<int>("ajouts"); // times a teacher's line lands between read and rename
    QTest::addColumn<bool>("enregistree");
    QTest::newRow("une fois : la partie s'ajoute à sa ligne") << 1 << true;
    QTest::newRow("quatre fois") << 4 << true;
    // More additions than the game makes attempts. It has to give up with an error instead of
    // trying forever or writing over the latest note.
    QTest::newRow("sans arrêt : rien n'est écrit") << 1000 << false;
}

// The file on disk has the last word: what a teacher appends while the game writes its new
// version (a large record takes a while) is neither lost nor missing from the backups.
void TestFiche::ligneAjouteeAvantLeRenommage()
{
    QFETCH(int, ajouts);
    QFETCH(bool, enregistree);

    creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1");
    const Fiche chargee = lireFiche(kDossierEleves, "Ana");
    int fait = 0;
    // Handed to enregistrerPartie, which runs it between reading the record and renaming the new
    // version. Once the wanted number of notes is reached it does nothing, and the next attempt
    // finds the file stable.
    const auto ajouter = [&] {
        if (fait == ajouts)
            return;
        ++fait;
        // The file is closed when the lambda returns, so the note is on disk before the game goes
        // on.
        QFile f(fiche("Ana"));
        QVERIFY(f.open(QIODevice::Append));
        f.write("note " + QByteArray::number(fait) + "\r\n");
    };
    const auto message = erreurDe<ErreurFichier>([&] {
        enregistrerPartie(kDossierEleves, donneesDuPoste(), "Ana", chargee, 2, true, nullptr,
                          kLigne, QDateTime(QDate(2009, 3, 6), QTime(9, 0)), ajouter);
    });

    QStringList notes;
    // Counts the notes really written, not those planned: in the refused case the game stops long
    // before 1000.
    for (int i = 1; i <= fait; ++i)
        notes << QStringLiteral("note %1").arg(i);
    const Fiche disque = lireFiche(kDossierEleves, "Ana");
    const QStringList entete{QStringLiteral("Tes résultats :")};
    if (enregistree) {
        // The message is normally absent here, so value_or supplies a text for the description
        // without reading an empty optional.
        QVERIFY2(!message, qPrintable(message.value_or(QString())));
        // The notes come before the line of the game: it was added to the file as last seen on
        // disk, not to the version loaded at the start.
        QCOMPARE(disque.historique(), entete + notes + QStringList{kLigne});
        QCOMPARE(disque.niveau, 2);
    } else {
        QVERIFY2(message, "aucune ErreurFichier");
        QVERIFY2(message->contains(QStringLiteral("points restent en attente")),
                 qPrintable(*message));
        // A refused game leaves the teacher's notes, adds no line of its own and keeps the old
        // level.
        QCOMPARE(disque.historique(), entete + notes);
        QCOMPARE(disque.niveau, 1);
    }
    // The teacher's last line is kept in the newest backup when the game wrote over it.
    const QStringList copies = sauvegardes(kDossierEleves, "Ana");
    QVERIFY(!copies.isEmpty());
    // The names are sorted from oldest to newest, and the folder path already ends with a
    // separator.
    const QByteArray derniere =
        lireOctets(dossierSauvegardes(kDossierEleves, "Ana") + copies.last());
    // mid(2) drops the marker and the level. What remains must be the history just before the
    // game's line, with the last note included.
    if (enregistree)
        QCOMPARE(decouperLignes(derniere).mid(2), entete + notes);
}

void TestFiche::ficheChangeeSansChangerDeTaille_data()
{
    QTest::addColumn<Changement>("changement");
    // The new content is written beside the record and renamed over it, so the path now leads to
    // another file of the same size.
    QTest::newRow("rewritten by rename") << Changement([](const QString& f, const QByteArray& o) {
        QVERIFY(ecrireOctets(f + QStringLiteral(".neuf"), o));
        QCOMPARE(::rename(QFile::encodeName(f + QStringLiteral(".neuf")).constData(),
                          QFile::encodeName(f).constData()),
                 0);
    });
    // The same file with the same size and modification time, so neither of those two can reveal
    // the change.
    QTest::newRow("written in place, its date put back")
        << Changement([](const QString& f, const QByteArray& o) {
               struct stat avant {};
               QCOMPARE(::stat(QFile::encodeName(f).constData(), &avant), 0);
               QFile fichier(f);
               // ReadWrite does not empty the file. Writing starts at its beginning and covers it
               // exactly, since both versions have the same length.
               QVERIFY(fichier.open(QIODevice::ReadWrite));
               QCOMPARE(fichier.write(o), o.size());
               // Closing flushes the bytes; done after the date is restored, it would move the
               // date again.
               fichier.close();
               remettreLaDate(f, avant);
           });
    // The system may give the new file the inode number of the old one, so the number, the size
    // and the date can all match.
    QTest::newRow("removed and made again, its date put back")
        << Changement([](const QString& f, const QByteArray& o) {
               struct stat avant {};
               QCOMPARE(::stat(QFile::encodeName(f).constData(), &avant), 0);
               QVERIFY(QFile::remove(f));
               QVERIFY(ecrireOctets(f, o));
               remettreLaDate(f, avant);
           });
}

// Another program changes a line of the record while a game writes its new version, leaving
// the size, and maybe the date, as they were: its change is seen, and the game's line is added
// to it, never written over it.
void TestFiche::ficheChangeeSansChangerDeTaille()
{
    QFETCH(Changement, changement);

    creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1");
    QFile f(fiche("Ana"));
    QVERIFY(f.open(QIODevice::Append));
    f.write("note a\r\n");
    // Closed at once so that the note is on disk when the record is read just below.
    f.close();
    const Fiche chargee = lireFiche(kDossierEleves, "Ana");
    QByteArray change = chargee.octets;
    // Both texts have six bytes, so the record keeps its size while its content differs.
    change.replace("note a", "note b");
    bool fait = false;
    enregistrerPartie(kDossierEleves, donneesDuPoste(), "Ana", chargee, 2, false, nullptr, kLigne,
                      QDateTime(QDate(2009, 3, 6), QTime(9, 0)), [&] {
                          // Only the first call changes the file, so a second attempt by the game
                          // finds it stable and can succeed.
                          if (!std::exchange(fait, true))
                              changement(fiche("Ana"), change);
                      });

    // Without this, the test could pass even if the change had never been made.
    QVERIFY(fait);
    const Fiche disque = lireFiche(kDossierEleves, "Ana");
    // "note b" replaces "note a" and the game's line follows: the version loaded at the start does
    // not come back.
    QCOMPARE(disque.historique(),
             (QStringList{QStringLiteral("Tes résultats :"), QStringLiteral("note b"), kLigne}));
    // The call passed level 2 with false, so the level on disk stays at 1; in
    // ligneAjouteeAvantLeRenommage the same call with true writes 2.
    QCOMPARE(disque.niveau, 1);
}

void TestFiche::ficheEffaceeAvantLaFinDeLaPartie_data()
{
    QTest::addColumn<QString>("efface"); // below the test's folder
    QTest::newRow("the record") << QStringLiteral("Eleve/KAVRO/Ana");
    QTest::newRow("the class folder") << QStringLiteral("Eleve/KAVRO");
}

// A record removed while the pupil plays is not made again by her game: she is told where it
// went, and her points wait.
void TestFiche::ficheEffaceeAvantLaFinDeLaPartie()
{
    QFETCH(QString, efface);

    creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1");
    const Fiche chargee = lireFiche(kDossierEleves, "Ana");
    const QString chemin = m_racine->filePath(efface);
    // remove_all takes a file as well as a folder, which serves both rows. A count above zero
    // shows that the path was right and that something was really deleted.
    QVERIFY(std::filesystem::remove_all(QFile::encodeName(chemin).toStdString()) > 0);

    const auto message = erreurDe<ErreurFichier>([&] {
        enregistrerPartie(kDossierEleves, donneesDuPoste(), "Ana", chargee, 2, true, nullptr,
                          kLigne, QDateTime(QDate(2009, 3, 6), QTime(9, 0)));
    });
    QVERIFY2(message, "aucune ErreurFichier");
    // Both parts are needed: the first says what happened to the record, the second that the
    // points are not lost.
    QVERIFY2(message->contains(QStringLiteral("n'est plus dans le dossier des fiches")) &&
                 message->contains(QStringLiteral("points restent en attente")),
             qPrintable(*message));
    QVERIFY(!QFileInfo::exists(fiche("Ana")));
}

void TestFiche::inscriptionRefusee_data()
{
    // What already stands at the record's place, put there given the record's path and a path
    // outside the data folder.
    QTest::addColumn<Occupant>("occupant");
    // Registering the same name again must not put this pupil back to level 1 or erase her
    // history.
    QTest::newRow("fiche existante") << Occupant([](const QString&, const QString&) {
        creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1");
        enregistrer(kDossierEleves, "Ana", 5, {QStringLiteral("Tes résultats :")}, kLigne);
    });
    QTest::newRow("dossier") << Occupant(
        [](const QString& place, const QString&) { QVERIFY(QDir().mkpath(place)); });
    // The link leads to a path that does not exist. Creating a file through it would make that
    // target outside the data folder, which the test looks for afterwards.
    QTest::newRow("lien cassé") << Occupant(
        [](const QString& place, const QString& cible) { QVERIFY(QFile::link(cible, place)); });
}

void TestFiche::inscriptionRefusee()
{
    QFETCH(Occupant, occupant);

    const QString cible = m_racine->filePath(QStringLiteral("cible"));
    occupant(fiche("Ana"), cible);
    // As a failed check in the lambda leaves only the lambda, the test stops itself here.
    if (QTest::currentTestFailed())
        return;
    const QByteArray octets = lireOctets(fiche("Ana"));
    const QStringList avant = arborescence(m_racine->path());

    const auto message =
        erreurDe<ErreurFichier>([&] { creerFiche(kDossierEleves, donneesDuPoste(), "Ana", "1"); });
    QVERIFY2(message, "aucune ErreurFichier");
    QVERIFY2(message->contains(QStringLiteral("Ana")), qPrintable(*message));

    QCOMPARE(lireOctets(fiche("Ana")), octets);
    // The refusal must not have written through the broken link.
    QCOMPARE(QFileInfo::exists(cible), false);
    QStringList apres = arborescence(m_racine->path());
    // The work folder exists beforehand only in the row that registers a pupil first, and the
    // refusal may or may not create it. It is removed from both lists so that just the other
    // entries count.
    apres.removeOne(QStringLiteral("Eleve/KAVRO/.ecriture"));
    QStringList attendu = avant;
    attendu.removeOne(QStringLiteral("Eleve/KAVRO/.ecriture"));
    QCOMPARE(apres, attendu);
}

void TestFiche::citationNeCoupePasUnCaractere_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");
    // Seventy-nine letters place whatever follows exactly on the 80th unit, where the cut falls.
    const QString a79 = QString(79, u'a');
    QTest::newRow("court, tel quel") << QStringLiteral("Ana") << QStringLiteral("Ana");
    QTest::newRow("80 unités, tel quel") << QString(80, u'a') << QString(80, u'a');
    // Of 81 letters, 80 are kept and the ellipsis is added beyond them, so the result has 81
    // units. When a character straddles the limit, the cut moves back to 79 instead.
    QTest::newRow("coupé après 80") << QString(81, u'a') << QString(80, u'a') + u'…';
    // U+1F600 is two UTF-16 units: the 80th unit is its first half.
    QTest::newRow("émoji à cheval") << a79 + QStringLiteral("\U0001F600b") << a79 + u'…';
    // "e" then a combining acute accent: one letter, never split from its accent.
    QTest::newRow("accent combinant à cheval") << a79 + QStringLiteral("e\u0301b") << a79 + u'…';
}

void TestFiche::citationNeCoupePasUnCaractere()
{
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    QCOMPARE(citation(texte), attendu);
}

// One pupil, one key: however she types her name, the case and the accents' encoding aside.
void TestFiche::cleDUnEleve_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("meme");
    QTest::newRow("same") << "Ana"
                          << "Ana" << true;
    QTest::newRow("lower case") << "Ana"
                                << "ana" << true;
    QTest::newRow("upper case") << "Ana"
                                << "ANA" << true;
    // Combines two differences: "é" as one character against "E" followed by a combining accent,
    // and small letters against capitals.
    QTest::newRow("combining accent, capital")
        << QStringLiteral("Zo\u00e9") << QStringLiteral("ZOE\u0301") << true;
    QTest::newRow("capital with accent")
        << QStringLiteral("\u00e9lodie") << QStringLiteral("\u00c9LODIE") << true;
    // One letter for one, as Windows and Samba compare names: "Straße" and "STRASSE" are two
    // files there.
    QTest::newRow("sharp s is not SS") << QStringLiteral("Stra\u00dfe") << "STRASSE" << false;
    QTest::newRow("another name") << "Ana"
                                  << "Anna" << false;
    QTest::newRow("accent is not case") << "Lea" << QStringLiteral("L\u00e9a") << false;
    QTest::newRow("blank is not case") << "Ana"
                                       << "Ana " << false;
}

void TestFiche::cleDUnEleve()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, meme);
    // Comparing two booleans checks both directions: the keys must be equal when meme is true and
    // different when it is false.
    QCOMPARE(cleEleve(a) == cleEleve(b), meme);
    // The key of a key is itself, so a value already converted can be converted again without
    // harm.
    QCOMPARE(cleEleve(cleEleve(a)), cleEleve(a));
}

void TestFiche::nomTapeOuvreLaFicheInscrite_data()
{
    QTest::addColumn<QStringList>("inscrits");
    QTest::addColumn<QString>("saisi");
    QTest::addColumn<QString>("ouvre");
    QTest::newRow("its own spelling") << QStringList{"Ana", "Bob"} << "Ana"
                                      << "Ana";
    // The match is second in the list and must be found past "Bob"; the registered spelling is
    // returned, not the typed one.
    QTest::newRow("lower case") << QStringList{"Bob", "Ana"} << "ana"
                                << "Ana";
    QTest::newRow("upper case") << QStringList{"Ana"} << "ANA"
                                << "Ana";
    QTest::newRow("combining accent") << QStringList{QStringLiteral("Zo\u00e9")}
                                      << QStringLiteral("Zoe\u0301") << QStringLiteral("Zo\u00e9");
    QTest::newRow("combining accent, capitals")
        << QStringList{QStringLiteral("Zo\u00e9")} << QStringLiteral("ZOE\u0301")
        << QStringLiteral("Zo\u00e9");
    // Records made before, one per spelling: each opens under its own.
    QTest::newRow("both spellings, exact") << QStringList{"ana", "Ana"} << "Ana"
                                           << "Ana";
    QTest::newRow("both spellings, exact lower") << QStringList{"Ana", "ana"} << "ana"
                                                 << "ana";
    // Two records match apart from case and neither exactly. The typed name comes back unchanged,
    // so no pupil is sent into another's record.
    QTest::newRow("two others: none guessed") << QStringList{"Ana", "ANA"} << "ana"
                                              << "ana";
    // With no match the name is returned as typed, which leaves the caller to find that it has no
    // record.
    QTest::newRow("none") << QStringList{"Ana"} << "Anaïs"
                          << "Anaïs";
    // Whole names are compared; the beginning of one is not enough.
    QTest::newRow("a start of it") << QStringList{"Ana"} << "an"
                                   << "an";
}

void TestFiche::nomTapeOuvreLaFicheInscrite()
{
    QFETCH(QStringList, inscrits);
    QFETCH(QString, saisi);
    QFETCH(QString, ouvre);
    QCOMPARE(nomInscrit(saisi, inscrits), ouvre);
}

// Refused at registration, each with its reason in words; what a school's server keeps is not.
void TestFiche::nomsQueLeServeurNeGardePas_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("raison");
    // Builds the full expected sentence, so that a row gives only the character and its name in
    // words.
    const auto dedans = [](const QString& c, const QString& mots) {
        return QStringLiteral("le caractère « %1 » (%2) ne peut pas être dans un nom").arg(c, mots);
    };
    QTest::newRow("backslash") << "a\\b" << dedans("\\", "barre oblique inversée");
    QTest::newRow("slash") << "a/b" << dedans("/", "barre oblique");
    QTest::newRow("colon") << "Ana:B" << dedans(":", "deux-points");
    QTest::newRow("star") << "Ana*" << dedans("*", "astérisque");
    QTest::newRow("question mark") << "Ana?" << dedans("?", "point d'interrogation");
    QTest::newRow("quote") << "\"Ana\"" << dedans("\"", "guillemet");
    QTest::newRow("less than") << "<Ana" << dedans("<", "plus petit que");
    QTest::newRow("greater than") << "Ana>" << dedans(">", "plus grand que");
    QTest::newRow("bar") << "Ana|Bob" << dedans("|", "barre verticale");
    // The character named is the first in the order of the name: ":" comes before "*".
    QTest::newRow("first forbidden one named") << "a:b*c" << dedans(":", "deux-points");
    QTest::newRow("final dot") << "Ana."
                               << "un nom ne peut pas finir par un point";
    // No rule of its own is needed for the parent folder: the final dot already excludes it.
    QTest::newRow("dot dot") << ".."
                             << "un nom ne peut pas finir par un point";
    QTest::newRow("final space") << "Ana "
                                 << "un nom ne peut pas finir par un espace";
    // The name quoted is the part before the first dot, in the case typed: "Aux.tar.gz" gives
    // "Aux" and "con.txt" gives "con".
    const auto reserve = [](const QString& nom) {
        return QStringLiteral("« %1 » est un nom réservé par Windows").arg(nom);
    };
    QTest::newRow("CON") << "CON" << reserve("CON");
    QTest::newRow("con.txt") << "con.txt" << reserve("con");
    QTest::newRow("Com1.x") << "Com1.x" << reserve("Com1");
    QTest::newRow("PRN") << "prn" << reserve("prn");
    QTest::newRow("AUX, two extensions") << "Aux.tar.gz" << reserve("Aux");
    QTest::newRow("NUL") << "NUL" << reserve("NUL");
    QTest::newRow("COM9") << "COM9" << reserve("COM9");
    QTest::newRow("LPT1") << "lpt1" << reserve("lpt1");
    // The superscript digit is reserved in the same way as the ordinary one.
    QTest::newRow("LPT superscript 3") << QStringLiteral("LPT\u00b3") << reserve("LPT\u00b3");
    const auto invisible = [](const QString& code) {
        return QStringLiteral("un caractère invisible (%1) ne peut pas être dans un nom").arg(code);
    };
    QTest::newRow("TAB") << "Eva\tB"
                         << "une tabulation ne peut pas être dans un nom";
    QTest::newRow("LF") << "Eva\nB"
                        << "un retour à la ligne ne peut pas être dans un nom";
    QTest::newRow("CR") << "Eva\rB"
                        << "un retour à la ligne ne peut pas être dans un nom";
    QTest::newRow("NUL character") << QStringLiteral("a") + QChar(u'\0') << invisible("U+0000");
    QTest::newRow("U+0001") << "a\x01" << invisible("U+0001");
    QTest::newRow("DEL") << "a\x7f" << invisible("U+007F");
    QTest::newRow("C1 control") << QStringLiteral("a\u0085") << invisible("U+0085");
    const QString sens = QStringLiteral("un caractère invisible qui change le sens de l'écriture "
                                        "(%1) ne peut pas être dans un nom");
    // These characters do not show but reorder the text around them, so two names could look alike
    // on screen while being different files.
    for (const char16_t c : {u'\u200E', u'\u200F', u'\u202A', u'\u202B', u'\u202C', u'\u202D',
                             u'\u202E', u'\u2066', u'\u2067', u'\u2068', u'\u2069', u'\u061C'}) {
        // Four hexadecimal digits padded with zeros, then capitals: U+061C is first written "61c",
        // then "061c", and appears as "U+061C".
        const QString code = QStringLiteral("U+%1").arg(int(c), 4, 16, QLatin1Char('0')).toUpper();
        // addRow formats the row's name, so each character of the loop gets its own line in the
        // report.
        QTest::addRow("bidirectional %s", qPrintable(code))
            << QStringLiteral("Ana") + QChar(c) + QStringLiteral("B") << sens.arg(code);
    }

    // From here on an empty reason means that the name is accepted.
    QTest::newRow("a name") << "Ana"
                            << "";
    QTest::newRow("accents and blank") << QStringLiteral("Zoé Noël") << "";
    QTest::newRow("a dot inside") << "Ana.B"
                                  << "";
    QTest::newRow("hidden") << ".Ana"
                            << "";
    // A reserved word counts only when it is the whole part before the first dot, not when a
    // longer name starts with it.
    QTest::newRow("a device name's start") << "Constance"
                                           << "";
    QTest::newRow("a device name inside") << "Marie-CON"
                                          << "";
    // Only a single digit from 1 to 9 makes a port name, so neither 10 nor 0 is reserved.
    QTest::newRow("COM10") << "COM10"
                           << "";
    QTest::newRow("COM0") << "COM0"
                          << "";
    // The rule on final spaces concerns the ordinary space; a no-break space is kept.
    QTest::newRow("no-break space after") << QStringLiteral("Ana\u00a0") << "";
    // The joiner is invisible too, but it binds two emoji into one picture, so the ban on
    // invisible characters leaves it out.
    QTest::newRow("zero-width joiner of an emoji")
        << QStringLiteral("L\U0001F469\u200D\U0001F467") << "";
}

void TestFiche::nomsQueLeServeurNeGardePas()
{
    QFETCH(QString, nom);
    QFETCH(QString, raison);
    QCOMPARE(pourquoiNomInterdit(nom), raison);
    // The yes or no answer must agree with the reason, so that no name is refused without words or
    // explained and then accepted.
    QCOMPARE(inscriptionPossible(kDossierEleves, nom), raison.isEmpty());
}

// Runs without a graphical session. The moc output is included below because the class with
// Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestFiche)
#include "tst_fiche.moc"
