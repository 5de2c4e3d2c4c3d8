// Real faults of the file system while a game is recorded, through the real window.

#include "enfant.h"
#include "fenetre.h"
#include "journaux_de_test.h"

#include <QDataStream>
#include <QDirIterator>

#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

const QByteArray kAncien = "*_*\r\n2\r\nTes r\xc3\xa9sultats :\r\n"
                           "01/02/2026 -> Niveau 2. Nombres 40 \xc3\xa0 99 : 3 point(s).\r\n";

// What the record must hold once the game of 12 points at level 2 is recorded.
QByteArray nouveau()
{
    return "*_*\r\n3\r\nTes r\xc3\xa9sultats :\r\n"
           "01/02/2026 -> Niveau 2. Nombres 40 \xc3\xa0 99 : 3 point(s).\r\n"
           "05/03/2009 -> Niveau 2. Nombres 40 \xc3\xa0 99 : 12 point(s).\r\n";
}

QStringList fichiersProvisoires()
{
    return QDir(QStringLiteral("Eleve/KAVRO/.ecriture")).entryList(QDir::Files | QDir::Hidden);
}

// What the pupil and the disk show after the failed recording, then after the retry.
struct Bilan {
    bool provoquee = false;
    bool reparee = false;
    QStringList messages;
    int icone = 0;
    int points = 0;
    int niveau = 0;
    int dejaSauve = 0;
    QString label4;
    QByteArray garde; // the bytes the fault must not touch
    QStringList restes;
    bool fermeeMalgrePanne = true;
    QStringList messagesReprise;
    bool fermee = false;
    int pointsReprise = -1;
    int niveauReprise = -1;
    QString label4Reprise;
    QByteArray fiche;
};

QDataStream& operator<<(QDataStream& s, const Bilan& b)
{
    return s << b.provoquee << b.reparee << b.messages << b.icone << b.points << b.niveau
             << b.dejaSauve << b.label4 << b.garde << b.restes << b.fermeeMalgrePanne
             << b.messagesReprise << b.fermee << b.pointsReprise << b.niveauReprise
             << b.label4Reprise << b.fiche;
}

QDataStream& operator>>(QDataStream& s, Bilan& b)
{
    return s >> b.provoquee >> b.reparee >> b.messages >> b.icone >> b.points >> b.niveau >>
           b.dejaSauve >> b.label4 >> b.garde >> b.restes >> b.fermeeMalgrePanne >>
           b.messagesReprise >> b.fermee >> b.pointsReprise >> b.niveauReprise >> b.label4Reprise >>
           b.fiche;
}

// One fault: how to cause it, which file it must leave alone, how to take it away.
class Panne {
public:
    virtual ~Panne() = default;
    virtual bool provoquer() = 0;
    virtual QString garde() const { return QStringLiteral("Eleve/KAVRO/Ana"); }
    virtual bool reparer() = 0;
    // A limit set on the whole process would bind the test's own files too.
    virtual bool dansUnEnfant() const { return false; }
    // Whether the protected file can only be read once the fault is gone.
    virtual bool lireApresReparation() const { return false; }
};

class LimiteDeTaille : public Panne {
public:
    bool provoquer() override
    {
        // Root is bound by it too. Without SIGXFSZ ignored the first write past it would kill.
        std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &m_avant) != 0)
            return false;
        const rlimit limite{64, m_avant.rlim_max};
        return ::setrlimit(RLIMIT_FSIZE, &limite) == 0;
    }
    bool reparer() override { return ::setrlimit(RLIMIT_FSIZE, &m_avant) == 0; }
    bool dansUnEnfant() const override { return true; }

private:
    rlimit m_avant{};
};

class DossierALaPlace : public Panne {
public:
    bool provoquer() override
    {
        return QFile::remove(QStringLiteral("Eleve/KAVRO/Ana")) &&
               QDir().mkdir(QStringLiteral("Eleve/KAVRO/Ana")) &&
               ecrireOctets(garde(), QByteArrayLiteral("garde-moi"));
    }
    QString garde() const override { return QStringLiteral("Eleve/KAVRO/Ana/dedans"); }
    // The record comes back as it was: a record that is gone is never made again from memory.
    bool reparer() override
    {
        return QDir(QStringLiteral("Eleve/KAVRO/Ana")).removeRecursively() &&
               ecrireOctets(QStringLiteral("Eleve/KAVRO/Ana"), kAncien);
    }
};

class DonneesRemplaceesParUnFichier : public Panne {
public:
    bool provoquer() override
    {
        return QDir().rename(QStringLiteral("Eleve/KAVRO"), QStringLiteral("Eleve/KAVRO.range")) &&
               ecrireOctets(QStringLiteral("Eleve/KAVRO"), QByteArrayLiteral("pas un dossier"));
    }
    QString garde() const override { return QStringLiteral("Eleve/KAVRO.range/Ana"); }
    bool reparer() override
    {
        return QFile::remove(QStringLiteral("Eleve/KAVRO")) &&
               QDir().rename(QStringLiteral("Eleve/KAVRO.range"), QStringLiteral("Eleve/KAVRO"));
    }
};

class PlusDeDescripteurs : public Panne {
public:
    bool provoquer() override
    {
        // A low ceiling, so that filling it up takes a few opens and not a million.
        if (::getrlimit(RLIMIT_NOFILE, &m_avant) != 0)
            return false;
        const rlimit bas{std::min<rlim_t>(m_avant.rlim_cur, 1024), m_avant.rlim_max};
        if (::setrlimit(RLIMIT_NOFILE, &bas) != 0)
            return false;
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return errno == EMFILE;
            m_ouverts.append(fd);
        }
    }
    bool reparer() override
    {
        for (const int fd : std::as_const(m_ouverts))
            ::close(fd);
        m_ouverts.clear();
        return ::setrlimit(RLIMIT_NOFILE, &m_avant) == 0;
    }
    bool lireApresReparation() const override { return true; }

private:
    rlimit m_avant{};
    QList<int> m_ouverts;
};

// The data folder lives on a tiny tmpfs (mounted by the test); filling it leaves no room.
class DisquePlein : public Panne {
public:
    bool provoquer() override
    {
        const int fd = ::open("Eleve/remplissage", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray bloc(4096, 'x');
        while (::write(fd, bloc.constData(), static_cast<size_t>(bloc.size())) > 0) {
        }
        const bool plein = errno == ENOSPC;
        ::close(fd);
        return plein;
    }
    bool reparer() override { return QFile::remove(QStringLiteral("Eleve/remplissage")); }
};

std::unique_ptr<Panne> panne(const QString& nom)
{
    if (nom == QLatin1String("taille"))
        return std::make_unique<LimiteDeTaille>();
    if (nom == QLatin1String("dossier"))
        return std::make_unique<DossierALaPlace>();
    if (nom == QLatin1String("donnees"))
        return std::make_unique<DonneesRemplaceesParUnFichier>();
    if (nom == QLatin1String("descripteurs"))
        return std::make_unique<PlusDeDescripteurs>();
    return std::make_unique<DisquePlein>();
}

bool envoyerFermeture(TForm1* f)
{
    QCloseEvent fermeture;
    QApplication::sendEvent(f, &fermeture);
    return fermeture.isAccepted();
}

QStringList textes(const Boites& boites)
{
    QStringList t;
    for (const Boites::Vue& v : boites.vues)
        t << v.texte;
    return t;
}

// The game on screen ends under the fault, the window is closed while the fault lasts, then
// again once it is gone.
Bilan derouler(Fenetre& w, Panne& p)
{
    Bilan b;
    b.provoquee = p.provoquer();
    if (!b.provoquee)
        return b;
    w.finirPartie();
    b.icone = w.boites.vues.isEmpty() ? 0 : int(w.boites.vues.last().icone);
    b.points = w.etat->points;
    b.niveau = w.etat->niveau;
    b.dejaSauve = w.etat->dejaSauve;
    b.label4 = w.f->Label4->text();
    b.fermeeMalgrePanne = envoyerFermeture(w.f);
    b.messages = textes(w.boites);
    if (!p.lireApresReparation())
        b.garde = lireOctets(p.garde());
    b.restes = fichiersProvisoires();
    b.reparee = p.reparer();
    if (p.lireApresReparation())
        b.garde = lireOctets(p.garde());
    w.boites.vues.clear();
    b.fermee = envoyerFermeture(w.f);
    b.messagesReprise = textes(w.boites);
    b.pointsReprise = w.etat->points;
    b.niveauReprise = w.etat->niveau;
    b.label4Reprise = w.f->Label4->text();
    b.fiche = lireOctets(QStringLiteral("Eleve/KAVRO/Ana"));
    return b;
}

// Unmounts what the test mounted before the temporary folder under it goes.
struct Montage {
    QByteArray point;
    ~Montage()
    {
        if (!point.isEmpty())
            ::umount2(point.constData(), MNT_DETACH);
    }
};

} // namespace

class TestPannes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void enregistrementSousUnePanne_data();
    void enregistrementSousUnePanne();

private:
    QString m_sansMontage; // why no tmpfs can be mounted here, if it cannot
};

void TestPannes::initTestCase()
{
    // A private mount namespace: the tmpfs of the full-disk case is seen by this process only
    // and vanishes with it, whatever happens.
    if (::unshare(CLONE_NEWNS) != 0)
        m_sansMontage = QStringLiteral("unshare(CLONE_NEWNS) : %1").arg(std::strerror(errno));
    else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        m_sansMontage = QStringLiteral("mount --make-rprivate / : %1").arg(std::strerror(errno));
}

void TestPannes::enregistrementSousUnePanne_data()
{
    QTest::addColumn<QString>("panne");
    QTest::addColumn<QString>("raison");
    QTest::newRow("file-size limit cuts the rewrite") << "taille"
                                                      << "fichier trop gros";
    QTest::newRow("a folder where the record goes") << "dossier"
                                                    << "un dossier porte ce nom";
    QTest::newRow("data folder replaced by a file") << "donnees"
                                                    << "un élément du chemin n'est pas un dossier";
    QTest::newRow("out of file descriptors") << "descripteurs"
                                             << "trop de fichiers ouverts";
    QTest::newRow("really full disk") << "disque"
                                      << "disque plein";
}

void TestPannes::enregistrementSousUnePanne()
{
    QFETCH(QString, panne);
    QFETCH(QString, raison);

    Fenetre w;
    Montage montage;
    if (panne == QLatin1String("disque")) {
        if (!m_sansMontage.isEmpty())
            QSKIP(qPrintable(QStringLiteral("pas de tmpfs possible ici (%1) : le cas du disque "
                                            "plein n'est pas éprouvé")
                                 .arg(m_sansMontage)));
        if (::mount("tmpfs", "Eleve", "tmpfs", 0, "size=256k") != 0)
            QSKIP(qPrintable(QStringLiteral("mount -t tmpfs refusé (%1) : le cas du disque plein "
                                            "n'est pas éprouvé")
                                 .arg(std::strerror(errno))));
        montage.point = QFile::encodeName(QDir::current().filePath(QStringLiteral("Eleve")));
    }
    QVERIFY(QDir().mkpath(QStringLiteral("Eleve/KAVRO")));
    QVERIFY(ecrireOctets(QStringLiteral("Eleve/KAVRO/Ana"), kAncien));
    // Neither journal takes the game either: the points are kept for a retry.
    QVERIFY(bloquerLesJournaux(kDossierEleves));
    w.f->Toutdebut();
    w.choisir(QStringLiteral("Ana"));
    QCOMPARE(w.etat->niveau, 2);
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    w.marquer(12);
    const QString label4 = w.f->Label4->text();

    std::unique_ptr<Panne> p = ::panne(panne);
    Bilan b;
    if (p->dansUnEnfant()) {
        const RetourEnfant retour = dansUnEnfant([&] {
            QByteArray octets;
            QDataStream flux(&octets, QIODevice::WriteOnly);
            flux << derouler(w, *p);
            return octets;
        });
        QVERIFY2(retour.probleme.isEmpty(), qPrintable(retour.probleme));
        QDataStream flux(retour.donnees);
        flux >> b;
    } else {
        b = derouler(w, *p);
    }
    QVERIFY2(b.provoquee, "la panne n'a pas pu être provoquée");
    QVERIFY2(b.reparee, "la panne n'a pas pu être réparée");

    // One clear message about the record, besides the end of the game; the close that
    // follows while the fault lasts is refused with the same message and the way out, and
    // nothing is lost.
    QCOMPARE(b.messages.size(), 3);
    QCOMPARE(b.messages[0], QStringLiteral("C'est fini pour cette fois."));
    QCOMPARE(b.messages[1],
             QStringLiteral("Impossible d'enregistrer le fichier de Ana : %1.").arg(raison));
    QCOMPARE(b.messages[2],
             b.messages[1] + QStringLiteral("\n\nLe jeu reste ouvert pour garder cette partie. "
                                            "Pour le fermer sans l'enregistrer, choisis « Quitter "
                                            "le jeu »."));
    QCOMPARE(b.icone, int(QMessageBox::Critical));
    QCOMPARE(b.fermeeMalgrePanne, false);
    QCOMPARE(b.points, 12);
    QCOMPARE(b.niveau, 2);
    QCOMPARE(b.dejaSauve, 0);
    QCOMPARE(b.label4, label4);
    QCOMPARE(b.garde, panne == QLatin1String("dossier") ? QByteArray("garde-moi") : kAncien);
    QCOMPARE(b.restes, QStringList());

    // Once the fault is gone, the next try records the game.
    QCOMPARE(b.messagesReprise, QStringList());
    QCOMPARE(b.fermee, true);
    QCOMPARE(b.pointsReprise, 0);
    QCOMPARE(b.niveauReprise, 3);
    QCOMPARE(b.label4Reprise, QStringLiteral("Bravo !\nTu passes au niveau 3."));
    QCOMPARE(b.fiche, nouveau());
}

QTEST_MAIN(TestPannes)
#include "tst_pannes.moc"
