// The entry panel in a classroom: a pupil another seat holds, the roster as the server holds it
// now, a teacher's edit seen at "Jouer", a class folder that is not there, names typed as some
// keyboards send them.
#include "fenetre.h"
#include "players/dossiereleves.h"
#include "players/verrou.h"
#include "ui/annonce.h"

#include <QComboBox>
#include <QPushButton>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString ligne(const Fenetre& w)
{
    return w.f->messageInscription->isVisible() ? w.f->messageInscription->text() : QString();
}

// A lock of another machine, last touched `age` ago.
void verrouDAilleurs(const QString& nom, std::chrono::seconds age)
{
    InfosVerrou infos = infosDeCeProcessus(nom);
    infos.poste = QStringLiteral("poste07");
    const QString chemin = Verrou::chemin(kDossierEleves, nom);
    QVERIFY(QDir().mkpath(QFileInfo(chemin).path()));
    QVERIFY(ecrireOctets(chemin, contenuVerrou(infos)));
    timespec temps[2];
    ::clock_gettime(CLOCK_REALTIME, &temps[0]);
    temps[0].tv_sec -= age.count();
    temps[1] = temps[0];
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(chemin).constData(), temps, 0), 0);
}

} // namespace

class TestAccueil : public QObject {
    Q_OBJECT
private slots:
    void eleveRetenuSansBoite();
    void verrouAbandonneDitLeReste();
    void listeAJourALOuverture();
    void jouerRelitLaFicheModifiee();
    void dossierDeClasseAbsent();
    void nomTapeDecompose();
    void raisonDuDossierAbsent_data();
    void raisonDuDossierAbsent();
};

void TestAccueil::eleveRetenuSansBoite()
{
    // Another window of this machine holds Ana; here Anaïs types her own name.
    Fenetre w({{QStringLiteral("Ana"), fiche(2)}, {QStringLiteral("Anaïs"), fiche(3)}});
    JoueurCharge ailleurs(kDossierEleves, donneesDuPoste());
    QVERIFY(ailleurs.charger(QStringLiteral("Ana")));
    const QString titre = w.f->windowTitle();

    w.choisir(QStringLiteral("Ana"));
    QCOMPARE(w.boites.textes(), QStringList());
    QVERIFY2(ligne(w).startsWith(QStringLiteral("Ana est déjà ouvert dans une autre fenêtre")),
             qPrintable(ligne(w)));
    QVERIFY(!w.f->BitBtn1->isEnabled());
    QCOMPARE(w.f->windowTitle(), titre);

    // She goes on typing: her own record loads, no box at any letter.
    taper(w.f->ComboBox1->lineEdit(), QStringLiteral("ïs"));
    QCOMPARE(w.boites.textes(), QStringList());
    QCOMPARE(w.etat->joueur, QStringLiteral("Anaïs"));
    QVERIFY(w.f->BitBtn1->isEnabled());

    // Back to "Ana": once the other window lets her go, she loads here by herself.
    w.choisir(QStringLiteral("Ana"));
    QVERIFY(!w.f->BitBtn1->isEnabled());
    ailleurs.oublier();
    QTRY_VERIFY_WITH_TIMEOUT(w.f->BitBtn1->isEnabled(), 10000);
    QCOMPARE(w.etat->joueur, QStringLiteral("Ana"));
    QCOMPARE(w.etat->niveau, 2);
    QCOMPARE(w.boites.textes(), QStringList());
}

void TestAccueil::verrouAbandonneDitLeReste()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(2)}});
    verrouDAilleurs(QStringLiteral("Ana"), std::chrono::minutes(3));
    w.choisir(QStringLiteral("Ana"));
    QCOMPARE(w.boites.textes(), QStringList());
    QVERIFY2(ligne(w).contains(QStringLiteral("poste07")), qPrintable(ligne(w)));
    QVERIFY2(ligne(w).contains(QStringLiteral("attendre 2 minutes au plus")), qPrintable(ligne(w)));
    QVERIFY(!w.f->BitBtn1->isEnabled());
}

void TestAccueil::listeAJourALOuverture()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(2)}});
    // Another seat registers Zoé after this one started.
    Fenetre::ecrire(QStringLiteral("Zoé"), fiche(1));
    QCOMPARE(w.f->ComboBox1->findText(QStringLiteral("Zoé")), -1);
    QTest::mousePress(w.f->ComboBox1, Qt::LeftButton);
    QVERIFY(w.f->ComboBox1->findText(QStringLiteral("Zoé")) >= 0);
    w.f->ComboBox1->hidePopup();

    // And when the entry panel comes back after a game.
    Fenetre::ecrire(QStringLiteral("Léo"), fiche(1));
    w.choisir(QStringLiteral("Ana"));
    partie(w.f, *w.etat, 1);
    QTest::mouseClick(w.f->BitBtn3, Qt::LeftButton);
    QVERIFY(w.f->ComboBox1->findText(QStringLiteral("Léo")) >= 0);
}

void TestAccueil::jouerRelitLaFicheModifiee()
{
    Fenetre w({{QStringLiteral("Ana"), fiche(2)}});
    w.choisir(QStringLiteral("Ana"));
    QCOMPARE(w.etat->niveau, 2);
    // The teacher sets 5 in an editor that keeps the size and the line ends.
    QByteArray modifiee = fiche(2);
    modifiee.replace("\r\n2\r\n", "\r\n5\r\n");
    Fenetre::ecrire(QStringLiteral("Ana"), modifiee);
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QCOMPARE(w.etat->niveau, 5);
    QVERIFY(w.f->windowTitle().contains(QStringLiteral("5")));
}

void TestAccueil::dossierDeClasseAbsent()
{
    // The school's share is not mounted: nothing is made on this seat's disk.
    QTemporaryDir montage;
    Parametres p = parametresDesTests();
    p.dossierEleves = montage.path() + QStringLiteral("/127.0.0.1/classes/CE1/");
    Fenetre w({}, p);
    QCOMPARE(ligne(w), messageDossierAbsent(p.dossierEleves));
    QVERIFY(!w.f->Button5->isEnabled());
    QCOMPARE(QDir(montage.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());

    // The share is back: the seat sees it as soon as a name is typed.
    QVERIFY(QDir().mkpath(p.dossierEleves));
    QVERIFY(ecrireOctets(p.dossierEleves + QStringLiteral("Ana"), fiche(2)));
    w.choisir(QStringLiteral("A"));
    QVERIFY(w.f->Button5->isEnabled());
    QVERIFY(w.f->ComboBox1->findText(QStringLiteral("Ana")) >= 0);
    QCOMPARE(ligne(w), QString());
}

void TestAccueil::raisonDuDossierAbsent_data()
{
    QTest::addColumn<int>("droits");      // of the folder CE1, root's
    QTest::addColumn<QString>("dessous"); // what CE1 holds: "", "lien" (Eleve a link), "dossier"
    QTest::addColumn<QString>("attendu"); // a part of the entry line; empty: none, folder usable
    QTest::newRow("server not mounted: an empty mount point of root's")
        << 0755 << ""
        << "le serveur de l'école est-il connecté ?";
    QTest::newRow("missing on this computer: a class folder prepared above the records")
        << 02775 << ""
        << "n'existe pas sur cet ordinateur : « Eleve/KAVRO » manque dans";
    QTest::newRow("a link in a folder the class can change") << 02775 << "lien"
                                                             << "passe par un lien";
    QTest::newRow("a link in the administrator's folders is his") << 0755 << "lien"
                                                                  << "";
    QTest::newRow("there") << 02775 << "dossier"
                           << "";
}

// The entry panel tells a server not connected from a folder missing on this computer, and a
// link another account could have put on the path from one of the administrator's.
void TestAccueil::raisonDuDossierAbsent()
{
    QFETCH(int, droits);
    QFETCH(QString, dessous);
    QFETCH(QString, attendu);
    QTemporaryDir racine;
    const QString ce1 = racine.filePath(QStringLiteral("CE1"));
    QVERIFY(QDir().mkpath(ce1));
    const QString ailleurs = racine.filePath(QStringLiteral("ailleurs"));
    QVERIFY(QDir().mkpath(ailleurs + QStringLiteral("/KAVRO")));
    if (dessous == QLatin1String("lien"))
        QVERIFY(QFile::link(ailleurs, ce1 + QStringLiteral("/Eleve")));
    else if (dessous == QLatin1String("dossier"))
        QVERIFY(QDir().mkpath(ce1 + QStringLiteral("/Eleve/KAVRO")));
    QCOMPARE(::chmod(QFile::encodeName(ce1).constData(), static_cast<mode_t>(droits)), 0);
    Parametres p = parametresDesTests();
    p.dossierEleves = ce1 + QStringLiteral("/Eleve/KAVRO/");
    Fenetre w({}, p);
    QVERIFY2(attendu.isEmpty() ? ligne(w).isEmpty() : ligne(w).contains(attendu),
             qPrintable(ligne(w)));
    QCOMPARE(w.f->Button5->isEnabled(), attendu.isEmpty());
    // Nothing made through the link.
    QCOMPARE(QDir(ailleurs + QStringLiteral("/KAVRO"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestAccueil::nomTapeDecompose()
{
    // Some input methods send "é" as "e" and a combining accent; the record's name is in NFC.
    Fenetre w({{QStringLiteral("Zoé"), fiche(4)}});
    w.inscrire(QStringLiteral("Léa"));
    QVERIFY(!ligne(w).isEmpty());
    w.choisir(QStringLiteral("Zoe\u0301"));
    QCOMPARE(w.etat->joueur, QStringLiteral("Zoé"));
    QCOMPARE(w.etat->niveau, 4);
    QVERIFY(w.f->BitBtn1->isEnabled());
    // The registration line was for Léa: it goes once a pupil is loaded.
    QCOMPARE(ligne(w), QString());
}

QTEST_MAIN(TestAccueil)
#include "tst_accueil.moc"
