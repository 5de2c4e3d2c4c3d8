// Two pupil accounts over one data folder: each seat is this program run again under another
// user number (setpriv), playing one game through the real window.
#include "fenetre.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"

#include <QProcess>
#include <QStandardPaths>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kCompteA = 61001;
constexpr uid_t kCompteB = 61002;
constexpr gid_t kGroupeClasse = 61000;

const QString kFin = QStringLiteral("C'est fini pour cette fois.");

// A seat: registers the pupil if needed, plays one game of `points` points, and prints every
// message box it met, one per line.
int poste(const QString& dossier, const QString& nom, int points)
{
    Parametres parametres = parametresDesTests();
    parametres.dossierEleves = dossier;
    Fenetre w({}, parametres);
    if (!ficheExiste(dossier, nom))
        w.inscrire(nom);
    w.choisir(nom);
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(points);
    w.finirPartie();
    QTextStream sortie(stdout);
    for (const QString& texte : w.boites.textes())
        sortie << texte << Qt::endl;
    return 0;
}

mode_t mode(const QString& chemin)
{
    struct stat etat {};
    return ::lstat(QFile::encodeName(chemin).constData(), &etat) == 0 ? etat.st_mode & 07777 : 0;
}

uid_t proprietaire(const QString& chemin)
{
    struct stat etat {};
    return ::lstat(QFile::encodeName(chemin).constData(), &etat) == 0 ? etat.st_uid : 0;
}

} // namespace

class TestComptes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void deuxComptesDansUnDossier_data();
    void deuxComptesDansUnDossier();

private:
    // Runs a seat as `compte`, in the class group or with no group at all.
    QStringList jouer(uid_t compte, bool groupe, const QString& nom, int points);

    std::unique_ptr<QTemporaryDir> m_racine;
    QString m_programme;
    QString m_dossier;
};

void TestComptes::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("il faut être root pour jouer sous deux autres comptes (setpriv) : "
              "le partage du dossier entre comptes n'est pas éprouvé");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) manque : le partage du dossier entre comptes n'est pas "
              "éprouvé");
}

QStringList TestComptes::jouer(uid_t compte, bool groupe, const QString& nom, int points)
{
    QProcess programme;
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    const QString maison = m_racine->filePath(QStringLiteral("maison-%1").arg(compte));
    QDir().mkpath(maison);
    if (::chown(QFile::encodeName(maison).constData(), compte, compte) != 0)
        return {QStringLiteral("chown impossible")};
    environnement.insert(QStringLiteral("HOME"), maison);
    environnement.insert(QStringLiteral("TMPDIR"), maison);
    environnement.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environnement.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    programme.setProcessEnvironment(environnement);
    programme.setWorkingDirectory(maison);
    QStringList arguments{QStringLiteral("--reuid=%1").arg(compte),
                          QStringLiteral("--regid=%1").arg(compte)};
    arguments << (groupe ? QStringLiteral("--groups=%1").arg(kGroupeClasse)
                         : QStringLiteral("--clear-groups"));
    arguments << m_programme << QStringLiteral("--poste") << m_dossier << nom
              << QString::number(points);
    programme.start(QStringLiteral("setpriv"), arguments);
    if (!programme.waitForFinished(120000))
        return {QStringLiteral("le poste ne répond plus")};
    QStringList vues =
        QString::fromUtf8(programme.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    qInfo("%s", qPrintable(vues.join(u"/")));
    if (programme.exitStatus() != QProcess::NormalExit || programme.exitCode() != 0)
        vues << QStringLiteral("poste arrêté (%1) : %2")
                    .arg(programme.exitCode())
                    .arg(QString::fromUtf8(programme.readAllStandardError()));
    return vues;
}

void TestComptes::deuxComptesDansUnDossier_data()
{
    QTest::addColumn<QString>("cas");
    QTest::addColumn<bool>("groupe"); // the seats share the class group
    QTest::newRow("class folder of a group (2775)") << "groupe" << true;
    QTest::newRow("class folder open to all (777)") << "tous" << false;
    QTest::newRow("writing folder left closed (755) by another account") << "ferme" << false;
    QTest::newRow("writing folder replaced by a link") << "lien" << false;
}

void TestComptes::deuxComptesDansUnDossier()
{
    QFETCH(QString, cas);
    QFETCH(bool, groupe);

    m_racine = std::make_unique<QTemporaryDir>();
    QVERIFY(m_racine->isValid());
    QCOMPARE(::chmod(QFile::encodeName(m_racine->path()).constData(), 0755), 0);
    // The seats run a copy of this program that every account can reach.
    m_programme = m_racine->filePath(QStringLiteral("tst_comptes"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), m_programme));
    QVERIFY(QFile::setPermissions(m_programme, QFile::ReadOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther));
    const QString classe = m_racine->filePath(QStringLiteral("classe"));
    QVERIFY(QDir().mkpath(classe));
    const QByteArray classeNatif = QFile::encodeName(classe);
    if (cas == QLatin1String("groupe")) {
        QCOMPARE(::chown(classeNatif.constData(), 0, kGroupeClasse), 0);
        QCOMPARE(::chmod(classeNatif.constData(), 02775), 0);
    } else {
        QCOMPARE(::chmod(classeNatif.constData(), 0777), 0);
    }
    m_dossier = classe + QStringLiteral("/Eleve/KAVRO/");
    const QString ecriture = m_dossier + QLatin1String(kDossierEcriture);
    // On another file system where there is one: a rename from there fails.
    QTemporaryDir autre(QStringLiteral("/dev/shm/piege-XXXXXX"));
    const QString piege =
        autre.isValid() ? autre.path() : m_racine->filePath(QStringLiteral("piege"));
    if (cas == QLatin1String("ferme") || cas == QLatin1String("lien")) {
        // What an older version left behind, made by account A with the usual umask.
        QVERIFY(QDir().mkpath(m_dossier));
        QCOMPARE(::chmod(QFile::encodeName(classe + QStringLiteral("/Eleve")).constData(), 0777),
                 0);
        QCOMPARE(::chmod(QFile::encodeName(m_dossier).constData(), 0777), 0);
        if (cas == QLatin1String("ferme")) {
            QVERIFY(QDir().mkpath(ecriture));
            QCOMPARE(::chmod(QFile::encodeName(ecriture).constData(), 0755), 0);
            QCOMPARE(::lchown(QFile::encodeName(ecriture).constData(), kCompteA, kCompteA), 0);
        } else {
            // Account A points the writing folder at a folder of its own on another file
            // system: what B writes there would be A's to read, and could not be renamed back.
            QVERIFY(QDir().mkpath(piege));
            QCOMPARE(::chmod(QFile::encodeName(piege).constData(), 0777), 0);
            QVERIFY(QFile::link(piege, ecriture));
            QCOMPARE(::lchown(QFile::encodeName(ecriture).constData(), kCompteA, kCompteA), 0);
        }
    }
    const mode_t masque = ::umask(022);

    QCOMPARE(jouer(kCompteA, groupe, QStringLiteral("Ana"), 3), QStringList{kFin});
    QCOMPARE(jouer(kCompteB, groupe, QStringLiteral("Ana"), 2), QStringList{kFin});
    QCOMPARE(jouer(kCompteB, groupe, QStringLiteral("Bob"), 1), QStringList{kFin});
    QCOMPARE(jouer(kCompteA, groupe, QStringLiteral("Bob"), 4), QStringList{kFin});
    ::umask(masque);

    const Fiche ana = lireFiche(m_dossier, QStringLiteral("Ana"));
    QCOMPARE(ana.historique,
             (QStringList{QStringLiteral("Tes résultats :"), ligneDesTests(1, 20, 59, 3),
                          ligneDesTests(1, 20, 59, 2)}));
    QCOMPARE(lireFiche(m_dossier, QStringLiteral("Bob")).historique.size(), 3);
    QCOMPARE(listerDossier(m_dossier).joueurs.size(), 2);
    if (cas == QLatin1String("groupe")) {
        QCOMPARE(mode(m_dossier), mode_t(02775));
        QCOMPARE(mode(ecriture), mode_t(03775));
        QCOMPARE(mode(m_dossier + QStringLiteral("Ana")), mode_t(0664));
    } else if (cas == QLatin1String("tous")) {
        QCOMPARE(mode(m_dossier), mode_t(0777));
        QCOMPARE(mode(ecriture), mode_t(01777));
    } else {
        // B wrote through its own folder, which nobody else may enter.
        const QString personnel = ecriture + QStringLiteral("-%1").arg(kCompteB);
        QCOMPARE(mode(personnel), mode_t(0700));
        QCOMPARE(proprietaire(personnel), kCompteB);
    }
    if (cas == QLatin1String("lien"))
        QCOMPARE(QDir(piege).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
}

int main(int argc, char* argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--poste") == 0) {
        QApplication application(argc, argv);
        return poste(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                     std::atoi(argv[4]));
    }
    QApplication application(argc, argv);
    TestComptes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_comptes.moc"
