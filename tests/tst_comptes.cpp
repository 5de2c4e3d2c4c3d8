// Two pupil accounts over one data folder: each seat is this program run again under another
// user number (setpriv), playing one game through the real window.
#include "fenetre.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"
#include "players/verrou.h"
#include "ui/annonce.h"

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>
#include <sys/inotify.h>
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
    QTextStream sortie(stdout);
    // Refused: what the entry panel's line says instead.
    if (!w.f->BitBtn1->isEnabled()) {
        sortie << w.f->messageInscription->text() << Qt::endl;
        return 0;
    }
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(points);
    w.finirPartie();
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
    void posteDUnAutreCompteTue_data();
    void posteDUnAutreCompteTue();
    void lienAuDessusDesFiches();
    void sosiesDuSecoursJamaisOuverts();

private:
    void preparerClasse(mode_t mode);
    // Starts this program as `compte`, in the class group or with no group at all.
    void lancer(QProcess& programme, uid_t compte, bool groupe, const QStringList& commande);
    // Runs a seat as `compte` that plays one game of `nom`; what its boxes said.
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

void TestComptes::lancer(QProcess& programme, uid_t compte, bool groupe,
                         const QStringList& commande)
{
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    const QString maison = m_racine->filePath(QStringLiteral("maison-%1").arg(compte));
    QDir().mkpath(maison);
    QCOMPARE(::chown(QFile::encodeName(maison).constData(), compte, compte), 0);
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
    arguments << m_programme << commande;
    programme.start(QStringLiteral("setpriv"), arguments);
}

QStringList TestComptes::jouer(uid_t compte, bool groupe, const QString& nom, int points)
{
    QProcess programme;
    lancer(programme, compte, groupe,
           {QStringLiteral("--poste"), m_dossier, nom, QString::number(points)});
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

// A folder of class `mode` (group 61000), shared by the accounts, and this program copied
// where they can run it.
void TestComptes::preparerClasse(mode_t mode)
{
    m_racine = std::make_unique<QTemporaryDir>();
    QVERIFY(m_racine->isValid());
    QCOMPARE(::chmod(QFile::encodeName(m_racine->path()).constData(), 0755), 0);
    m_programme = m_racine->filePath(QStringLiteral("tst_comptes"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), m_programme));
    QVERIFY(QFile::setPermissions(m_programme, QFile::ReadOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther));
    const QString classe = m_racine->filePath(QStringLiteral("classe"));
    m_dossier = classe + QStringLiteral("/Eleve/KAVRO/");
    // The school's IT makes the class folder, path and all: the game never makes a folder given
    // to it from outside.
    QVERIFY(QDir().mkpath(m_dossier));
    for (const QString& niveau : {classe, classe + QStringLiteral("/Eleve"), m_dossier}) {
        const QByteArray natif = QFile::encodeName(niveau);
        QCOMPARE(::chown(natif.constData(), 0, kGroupeClasse), 0);
        QCOMPARE(::chmod(natif.constData(), mode), 0);
    }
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

    preparerClasse(cas == QLatin1String("groupe") ? 02775 : 0777);
    const QString classe = m_racine->filePath(QStringLiteral("classe"));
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
    QCOMPARE(ana.historique(),
             (QStringList{QStringLiteral("Tes résultats :"), ligneDesTests(1, 20, 59, 3),
                          ligneDesTests(1, 20, 59, 2)}));
    QCOMPARE(lireFiche(m_dossier, QStringLiteral("Bob")).historique().size(), 3);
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

void TestComptes::posteDUnAutreCompteTue_data()
{
    QTest::addColumn<int>("droits"); // of the class folder
    QTest::newRow("class folder of a group (2775)") << 02775;
    QTest::newRow("class folder open to all (777)") << 0777;
}

// B's seat holds Ana and is killed: A picks Ana at once, though the lock is B's file.
void TestComptes::posteDUnAutreCompteTue()
{
    QFETCH(int, droits);
    preparerClasse(static_cast<mode_t>(droits));
    const bool groupe = droits == 02775;
    const mode_t masque = ::umask(022);
    QCOMPARE(jouer(kCompteA, groupe, QStringLiteral("Ana"), 1), QStringList{kFin});
    // The locks' folder as B makes it.
    QVERIFY(QDir(m_dossier + QLatin1String(kDossierVerrous)).removeRecursively());
    QProcess tenant;
    lancer(tenant, kCompteB, groupe, {QStringLiteral("--tenir"), m_dossier, QStringLiteral("Ana")});
    QVERIFY(tenant.waitForReadyRead(60000));
    QCOMPARE(tenant.readAllStandardOutput(), QByteArray("tenue\n"));
    QCOMPARE(proprietaire(Verrou::chemin(m_dossier, QStringLiteral("Ana"))), kCompteB);
    // While B lives, A is told.
    const QStringList refus = jouer(kCompteA, groupe, QStringLiteral("Ana"), 2);
    QVERIFY2(refus.value(0).startsWith(QStringLiteral("Ana est déjà ouvert dans une autre "
                                                      "fenêtre")),
             qPrintable(refus.join(u'/')));
    tenant.kill();
    QVERIFY(tenant.waitForFinished(60000));
    // A takes B's dead lock over, and holds Ana.
    QProcess repreneur;
    lancer(repreneur, kCompteA, groupe,
           {QStringLiteral("--tenir"), m_dossier, QStringLiteral("Ana")});
    QVERIFY(repreneur.waitForReadyRead(60000));
    QCOMPARE(repreneur.readAllStandardOutput(), QByteArray("tenue\n"));
    repreneur.kill();
    QVERIFY(repreneur.waitForFinished(60000));
    QCOMPARE(jouer(kCompteA, groupe, QStringLiteral("Ana"), 3), QStringList{kFin});
    ::umask(masque);
    QCOMPARE(lireFiche(m_dossier, QStringLiteral("Ana")).historique(),
             (QStringList{QStringLiteral("Tes résultats :"), ligneDesTests(1, 20, 59, 1),
                          ligneDesTests(1, 20, 59, 3)}));
    // Never sticky, so that any seat of the class can replace a dead seat's lock.
    QCOMPARE(mode(m_dossier + QLatin1String(kDossierVerrous)) & S_ISVTX, mode_t(0));
}

// The class folder's path made as an older IT page said: the folder above the records writable by
// the class. B puts a link there to a private folder of A's that holds a record of A's own: A's
// seat neither reads nor writes through it, and says why.
void TestComptes::lienAuDessusDesFiches()
{
    preparerClasse(02775);
    const mode_t masque = ::umask(022);
    QCOMPARE(jouer(kCompteA, true, QStringLiteral("Ana"), 1), QStringList{kFin});
    const QString prive = m_racine->filePath(QStringLiteral("maison-%1/prive").arg(kCompteA));
    QVERIFY(QDir().mkpath(prive + QStringLiteral("/KAVRO")));
    const QByteArray secret = "*_*\r\n3\r\nTes r\xc3\xa9sultats :\r\n";
    const QString fichePrivee = prive + QStringLiteral("/KAVRO/Ana");
    QVERIFY(ecrireOctets(fichePrivee, secret));
    for (const QString& chemin : {prive, prive + QStringLiteral("/KAVRO"), fichePrivee}) {
        QCOMPARE(::chown(QFile::encodeName(chemin).constData(), kCompteA, kCompteA), 0);
        QCOMPARE(
            ::chmod(QFile::encodeName(chemin).constData(), chemin == fichePrivee ? 0600 : 0700), 0);
    }
    const QString eleve = m_racine->filePath(QStringLiteral("classe/Eleve"));
    QVERIFY(QFile::rename(eleve, eleve + QStringLiteral(".vole")));
    QVERIFY(QFile::link(prive, eleve));
    QCOMPARE(::lchown(QFile::encodeName(eleve).constData(), kCompteB, kCompteB), 0);

    const QStringList vues = jouer(kCompteA, true, QStringLiteral("Ana"), 2);
    ::umask(masque);
    QVERIFY2(vues.value(0).contains(QStringLiteral("passe par un lien")),
             qPrintable(vues.join(u'/')));
    QCOMPARE(lireOctets(fichePrivee), secret);
    QCOMPARE(mode(fichePrivee), mode_t(0600));
    QCOMPARE(QDir(prive + QStringLiteral("/KAVRO"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Ana")});
}

// B takes the shared writing folder (closed to A) and A's own one's name, and fills the class
// folder with look-alikes of A's fallback: A still records, through a fallback of its own that
// it finds again at the next game, and opens none of B's.
void TestComptes::sosiesDuSecoursJamaisOuverts()
{
    preparerClasse(0777);
    const QString ecriture = m_dossier + QLatin1String(kDossierEcriture);
    const QString personnel = ecriture + QStringLiteral("-%1").arg(kCompteA);
    QStringList sosies;
    for (int i = 0; i < 300; ++i)
        sosies << personnel + QStringLiteral("-%1").arg(0x1000 + i, 0, 16);
    for (const QString& d : QStringList{ecriture, personnel} + sosies) {
        QVERIFY(QDir().mkpath(d));
        QCOMPARE(::chown(QFile::encodeName(d).constData(), kCompteB, kCompteB), 0);
        QCOMPARE(::chmod(QFile::encodeName(d).constData(), 0755), 0);
    }
    // Every opening of a look-alike, by anyone, is seen here.
    const int veille = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(veille >= 0);
    const auto fermer = qScopeGuard([veille] { ::close(veille); });
    for (const QString& d : std::as_const(sosies))
        QVERIFY(::inotify_add_watch(veille, QFile::encodeName(d).constData(), IN_OPEN) >= 0);

    const mode_t masque = ::umask(022);
    QCOMPARE(jouer(kCompteA, false, QStringLiteral("Ana"), 3), QStringList{kFin});
    QCOMPARE(jouer(kCompteA, false, QStringLiteral("Ana"), 2), QStringList{kFin});
    ::umask(masque);

    int ouvertures = 0;
    alignas(inotify_event) char tampon[16384];
    for (ssize_t n; (n = ::read(veille, tampon, sizeof tampon)) > 0;) {
        for (ssize_t i = 0; i < n;) {
            const auto* evenement = reinterpret_cast<const inotify_event*>(tampon + i);
            if (evenement->mask & IN_OPEN)
                ++ouvertures;
            i += ssize_t(sizeof(inotify_event)) + evenement->len;
        }
    }
    QCOMPARE(ouvertures, 0);
    QCOMPARE(lireFiche(m_dossier, QStringLiteral("Ana")).historique(),
             (QStringList{QStringLiteral("Tes résultats :"), ligneDesTests(1, 20, 59, 3),
                          ligneDesTests(1, 20, 59, 2)}));
    QStringList siens;
    for (const QFileInfo& d : QDir(m_dossier).entryInfoList(QDir::Dirs | QDir::Hidden)) {
        if (d.fileName().startsWith(QFileInfo(personnel).fileName() + u'-') &&
            d.ownerId() == kCompteA)
            siens << d.fileName();
    }
    QCOMPARE(siens.size(), 1);
    QCOMPARE(mode(m_dossier + siens.value(0)), mode_t(0700));
}

int main(int argc, char* argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--tenir") == 0) {
        // A seat that holds a pupil until it is killed.
        QCoreApplication application(argc, argv);
        Verrou verrou;
        verrou.prendre(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        std::fputs(verrou.tient(QString::fromLocal8Bit(argv[3])) ? "tenue\n" : "libre\n", stdout);
        std::fflush(stdout);
        return application.exec();
    }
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
