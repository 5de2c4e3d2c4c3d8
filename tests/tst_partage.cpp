// What another account can plant in a shared class folder: each row prepares the folder as
// account B (or as the school's IT), then account A plays Ana once in this program run again
// under A's user number (setpriv), and the row checks what A's game did.
#include "journaux_de_test.h"
#include "octets.h"
#include "players/attente.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"
#include "players/joueur.h"
#include "players/liste.h"
#include "players/sauvegarde.h"

#include "game/erreurs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kCompteA = 61001;
constexpr uid_t kCompteB = 61002;
constexpr gid_t kGroupeClasse = 61000;

const QString kLigne = QStringLiteral("le 15/12/2026 à 10:35 : 3 points au niveau 1");

// A's seat: makes the data folder as the game does at start, registers Ana if she has no record
// yet, loads her and records one game. Prints "ok" or the message the pupil would read.
int poste(const QString& dossier, const QString& nom)
{
    QTextStream sortie(stdout);
    try {
        creerDossier(dossier);
        if (!ficheExiste(dossier, nom))
            creerFiche(dossier, donneesDuPoste(), nom, QStringLiteral("1"));
        JoueurCharge joueur(dossier, donneesDuPoste());
        if (!joueur.charger(nom)) {
            sortie << "pas de fiche" << Qt::endl;
            return 0;
        }
        try {
            joueur.enregistrer(1, false, nullptr, kLigne, QDateTime::currentDateTime());
        } catch (const Erreur& e) {
            // As a seat does, the game waits in the journal.
            sortie << e.message() << Qt::endl;
            mettreEnAttente(dossier, donneesDuPoste(), nom, kLigne);
            sortie << "en attente" << Qt::endl;
            return 0;
        }
        sortie << "ok" << Qt::endl;
    } catch (const Erreur& e) {
        sortie << e.message() << Qt::endl;
    }
    return 0;
}

// The places of one row, all under a fresh temporary folder.
struct Scene {
    QString racine;
    QString classe;   // the class folder the school made
    QString dossier;  // its Eleve/KAVRO/, the data folder
    QString prive;    // a private folder of account A (mode 700), outside the class folder
    QString ailleurs; // a folder open to all, outside the class folder
};

QByteArray natif(const QString& chemin)
{
    return QFile::encodeName(chemin);
}

// Puts a file, a folder or a link in place as account `compte` would have made it.
void fichier(const QString& chemin, const QByteArray& octets, uid_t compte, mode_t mode)
{
    QVERIFY(ecrireOctets(chemin, octets));
    QCOMPARE(::chown(natif(chemin).constData(), compte, kGroupeClasse), 0);
    QCOMPARE(::chmod(natif(chemin).constData(), mode), 0);
}

void dossier(const QString& chemin, uid_t compte, mode_t mode)
{
    QVERIFY(QDir().mkpath(chemin));
    QCOMPARE(::chown(natif(chemin).constData(), compte, kGroupeClasse), 0);
    QCOMPARE(::chmod(natif(chemin).constData(), mode), 0);
}

void lien(const QString& chemin, const QString& cible, uid_t compte)
{
    QCOMPARE(::symlink(natif(cible).constData(), natif(chemin).constData()), 0);
    QCOMPARE(::lchown(natif(chemin).constData(), compte, kGroupeClasse), 0);
}

mode_t modeDe(const QString& chemin)
{
    struct stat etat {};
    return ::lstat(natif(chemin).constData(), &etat) == 0 ? etat.st_mode & 07777 : 0;
}

// Every entry below `racine`, with its bytes for a file: what must not change.
QStringList contenu(const QString& racine)
{
    QStringList vu;
    const QDir d(racine);
    for (const QFileInfo& entree : d.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        vu << entree.fileName() + u'=' + QString::fromLatin1(lireOctets(entree.filePath()));
    return vu;
}

QList<QByteArray> docs()
{
    QList<QByteArray> noms;
    for (int i = 1; i <= 12; ++i)
        noms << QByteArray("doc") + QByteArray::number(i).rightJustified(2, '0');
    return noms;
}

// A class folder of the README's layout: 2775, the class group; Ana registered by A.
void classeDeGroupe(const Scene& s)
{
    dossier(s.classe, 0, 02775);
    dossier(s.classe + QStringLiteral("/Eleve"), 0, 02775);
    dossier(s.dossier, 0, 02775);
    fichier(s.dossier + QStringLiteral("Ana"), fiche(1), kCompteA, 0664);
}

// A class folder open to all and sticky, as /tmp is.
void classeCollante(const Scene& s)
{
    dossier(s.classe, 0, 01777);
    dossier(s.classe + QStringLiteral("/Eleve"), 0, 01777);
    dossier(s.dossier, 0, 01777);
    fichier(s.dossier + QStringLiteral("Ana"), fiche(1), kCompteA, 0644);
}

using Preparation = void (*)(const Scene&);
using Verification = void (*)(const Scene&);

void anaEnregistree(const Scene& s)
{
    QCOMPARE(lireOctets(s.dossier + QStringLiteral("Ana")), fiche(1, {kEntete, kLigne.toUtf8()}));
}

} // namespace

class TestPartage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void attaques_data();
    void attaques();

private:
    QString jouerCommeA(const Scene& s, bool groupe);
};

void TestPartage::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("il faut être root pour jouer sous un autre compte (setpriv) : ce qu'un autre "
              "compte peut faire au dossier de la classe n'est pas éprouvé");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) manque : ce qu'un autre compte peut faire au dossier de la "
              "classe n'est pas éprouvé");
}

QString TestPartage::jouerCommeA(const Scene& s, bool groupe)
{
    const QString programme = s.racine + QStringLiteral("/tst_partage");
    if (!QFile::exists(programme) &&
        (!QFile::copy(QCoreApplication::applicationFilePath(), programme) ||
         ::chmod(natif(programme).constData(), 0755) != 0))
        return QStringLiteral("copie impossible");
    QProcess poste;
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    environnement.insert(QStringLiteral("HOME"), s.prive);
    environnement.insert(QStringLiteral("TMPDIR"), s.prive);
    poste.setProcessEnvironment(environnement);
    poste.setWorkingDirectory(s.racine);
    poste.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(kCompteA),
                 QStringLiteral("--regid=%1").arg(kCompteA),
                 groupe ? QStringLiteral("--groups=%1").arg(kGroupeClasse)
                        : QStringLiteral("--clear-groups"),
                 programme, QStringLiteral("--poste"), s.dossier, QStringLiteral("Ana")});
    // A seat stuck on a pipe would never end: a minute is many times what a game's recording
    // takes.
    if (!poste.waitForFinished(60000)) {
        poste.kill();
        poste.waitForFinished();
        return QStringLiteral("le poste ne répond plus");
    }
    return QString::fromUtf8(poste.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(poste.readAllStandardError()).trimmed();
}

void TestPartage::attaques_data()
{
    QTest::addColumn<void*>("preparer");
    QTest::addColumn<bool>("groupe");     // A is in the class group
    QTest::addColumn<QString>("attendu"); // what A's seat says, in part
    QTest::addColumn<void*>("verifier");

    const auto ligne = [](const char* nom, Preparation p, bool groupe, const QString& attendu,
                          Verification v) {
        QTest::newRow(nom) << reinterpret_cast<void*>(p) << groupe << attendu
                           << reinterpret_cast<void*>(v);
    };

    // B renames Ana's backups away and points the name at A's private folder: the pruning of
    // old backups would delete A's documents and the backup would land there.
    ligne(
        "backups of Ana a link to A's private folder",
        [](const Scene& s) {
            classeDeGroupe(s);
            dossier(s.dossier + QLatin1String(kDossierSauvegardes), kCompteB, 02775);
            dossier(s.prive + QStringLiteral("/docs"), kCompteA, 0700);
            for (const QByteArray& nom : docs())
                fichier(s.prive + QStringLiteral("/docs/") + QString::fromLatin1(nom), nom,
                        kCompteA, 0600);
            lien(s.dossier + QStringLiteral(".sauvegardes/Ana"), s.prive + QStringLiteral("/docs"),
                 kCompteB);
        },
        true, QStringLiteral("ok"),
        [](const Scene& s) {
            anaEnregistree(s);
            QStringList attendu;
            for (const QByteArray& nom : docs())
                attendu << QString::fromLatin1(nom + '=' + nom);
            QCOMPARE(contenu(s.prive + QStringLiteral("/docs")), attendu);
        });

    // In a sticky folder B cannot remove A's records, but a link to ".." would have A's own
    // pruning remove them.
    ligne(
        "backups of Ana a link to the class folder (sticky)",
        [](const Scene& s) {
            classeCollante(s);
            for (const QByteArray& nom : docs())
                fichier(s.dossier + QString::fromLatin1(nom), fiche(2), kCompteA, 0644);
            dossier(s.dossier + QLatin1String(kDossierSauvegardes), kCompteB, 0777);
            lien(s.dossier + QStringLiteral(".sauvegardes/Ana"), QStringLiteral(".."), kCompteB);
        },
        false, QStringLiteral("ok"),
        [](const Scene& s) {
            anaEnregistree(s);
            for (const QByteArray& nom : docs())
                QCOMPARE(lireOctets(s.dossier + QString::fromLatin1(nom)), fiche(2));
            QCOMPARE(listerDossier(s.dossier).joueurs.size(), docs().size() + 1);
        });

    // B takes the writing folder's name and A's own fallback's: A still records, and nothing
    // lands where B's link points.
    ligne(
        "writing folder taken by B and A's own one a link",
        [](const Scene& s) {
            classeCollante(s);
            dossier(s.dossier + QLatin1String(kDossierEcriture), kCompteB, 0755);
            dossier(s.ailleurs, kCompteB, 0777);
            lien(s.dossier + QStringLiteral(".ecriture-%1").arg(kCompteA), s.ailleurs, kCompteB);
        },
        false, QStringLiteral("ok"),
        [](const Scene& s) {
            anaEnregistree(s);
            QCOMPARE(contenu(s.ailleurs), QStringList());
            QCOMPARE(modeDe(s.dossier + QLatin1String(kDossierEcriture)), mode_t(0755));
        });

    // B offers a writing folder open to all without the sticky bit: B could swap the file A
    // writes there before it takes Ana's name, so A writes through a folder of its own.
    ligne(
        "writing folder of B open to all, not sticky",
        [](const Scene& s) {
            classeCollante(s);
            dossier(s.dossier + QLatin1String(kDossierEcriture), kCompteB, 0777);
        },
        false, QStringLiteral("ok"),
        [](const Scene& s) {
            anaEnregistree(s);
            const QString personnel = s.dossier + QStringLiteral(".ecriture-%1").arg(kCompteA);
            QCOMPARE(modeDe(personnel), mode_t(0700));
            QCOMPARE(QFileInfo(personnel).ownerId(), kCompteA);
        });

    // A game started in a folder open to all (/tmp): what it makes is not open to all.
    ligne(
        "data folder made in a sticky folder open to all",
        [](const Scene& s) { dossier(s.classe, 0, 01777); }, false, QStringLiteral("ok"),
        [](const Scene& s) {
            anaEnregistree(s);
            for (const QString& chemin : {s.classe + QStringLiteral("/Eleve"), s.dossier,
                                          s.dossier + QLatin1String(kDossierSauvegardes),
                                          s.dossier + QLatin1String(kDossierEcriture),
                                          s.dossier + QStringLiteral(".sauvegardes/Ana"),
                                          s.dossier + QStringLiteral("Ana")})
                QVERIFY2((modeDe(chemin) & S_IWOTH) == 0, qPrintable(chemin));
            QCOMPARE(modeDe(s.dossier), mode_t(0775));
            QCOMPARE(modeDe(s.dossier + QStringLiteral("Ana")), mode_t(0664));
        });

    // The README's class folder: the group's bits, and the shared folders sticky.
    ligne(
        "data folder made in the class group's folder",
        [](const Scene& s) { dossier(s.classe, 0, 02775); }, true, QStringLiteral("ok"),
        [](const Scene& s) {
            anaEnregistree(s);
            QCOMPARE(modeDe(s.dossier), mode_t(02775));
            QCOMPARE(modeDe(s.dossier + QStringLiteral("Ana")), mode_t(0664));
            QCOMPARE(modeDe(s.dossier + QLatin1String(kDossierEcriture)), mode_t(03775));
            QCOMPARE(modeDe(s.dossier + QLatin1String(kDossierSauvegardes)), mode_t(03775));
        });

    // B puts its own copy of Ana in place, with every bit of the mode set: A's game keeps only
    // what a file of A's may have there (the folder grants the group, not the others, write).
    ligne(
        "record replaced by B's copy of mode 6777",
        [](const Scene& s) {
            classeDeGroupe(s);
            fichier(s.dossier + QStringLiteral("Ana"), fiche(1), kCompteB, 06777);
        },
        true, QStringLiteral("ok"),
        [](const Scene& s) {
            anaEnregistree(s);
            QCOMPARE(modeDe(s.dossier + QStringLiteral("Ana")), mode_t(0664));
        });

    // The same for the journal of pending results: Ana's record is frozen, so the game goes
    // there, over B's copy.
    ligne(
        "journal replaced by B's copy of mode 6777",
        [](const Scene& s) {
            classeDeGroupe(s);
            fichier(s.dossier + QStringLiteral("Ana"), fiche(1), 0, 0444);
            dossier(s.dossier + QLatin1String(kDossierAttente), kCompteB, 02775);
            fichier(s.dossier + QStringLiteral(".en-attente/Ana"), QByteArray(), kCompteB, 06777);
        },
        true, QStringLiteral("en attente"),
        [](const Scene& s) {
            const QString journal = s.dossier + QStringLiteral(".en-attente/Ana");
            QVERIFY(lireOctets(journal).contains(kLigne.toUtf8()));
            QCOMPARE(modeDe(journal), mode_t(0664));
            QCOMPARE(QFileInfo(journal).ownerId(), kCompteA);
        });

    // In a folder open to all, others' write stays only where the folder gives it to new files.
    ligne(
        "record of mode 6777 in a folder open to all (sticky)",
        [](const Scene& s) {
            classeCollante(s);
            fichier(s.dossier + QStringLiteral("Ana"), fiche(1), kCompteA, 06777);
        },
        false, QStringLiteral("ok"),
        [](const Scene& s) {
            anaEnregistree(s);
            QCOMPARE(modeDe(s.dossier + QStringLiteral("Ana")), mode_t(0664));
        });

    // The data folder belongs to another account and is closed to A.
    ligne(
        "data folder of another account, closed",
        [](const Scene& s) {
            dossier(s.classe, kCompteB, 0755);
            dossier(s.classe + QStringLiteral("/Eleve"), kCompteB, 0755);
            dossier(s.dossier, kCompteB, 0755);
        },
        false, QStringLiteral("permission refusée dans le dossier des fiches"),
        [](const Scene& s) { QCOMPARE(contenu(s.dossier), QStringList()); });
}

void TestPartage::attaques()
{
    QFETCH(void*, preparer);
    QFETCH(bool, groupe);
    QFETCH(QString, attendu);
    QFETCH(void*, verifier);

    QTemporaryDir racine;
    QVERIFY(racine.isValid());
    QCOMPARE(::chmod(natif(racine.path()).constData(), 0755), 0);
    Scene s;
    s.racine = racine.path();
    s.classe = s.racine + QStringLiteral("/classe");
    s.dossier = s.classe + QStringLiteral("/Eleve/KAVRO/");
    s.prive = s.racine + QStringLiteral("/maison-a");
    s.ailleurs = s.racine + QStringLiteral("/ailleurs");
    dossier(s.prive, kCompteA, 0700);
    QCOMPARE(::chown(natif(s.prive).constData(), kCompteA, kCompteA), 0);
    reinterpret_cast<Preparation>(preparer)(s);
    if (QTest::currentTestFailed())
        return;

    const mode_t masque = ::umask(022);
    const QString vu = jouerCommeA(s, groupe);
    ::umask(masque);
    QVERIFY2(vu.contains(attendu), qPrintable(vu));
    reinterpret_cast<Verification>(verifier)(s);
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--poste") == 0)
        return poste(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestPartage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_partage.moc"
