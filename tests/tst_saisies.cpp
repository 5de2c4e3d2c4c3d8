// Bad input wherever it can come in: names typed or pasted, text typed into the history, and
// record files that are damaged, huge, empty, or not files at all.

#include "enregistrement.h"
#include "fenetre.h"
#include "game/erreurs.h"
#include "players/fiche.h"
#include "ui/resultats.h"
#include "ui/resultats.h"

#include <QCryptographicHash>

#include <sys/stat.h>

namespace {

const QByteArray kFiche = "*_*\r\n2\r\nTes r\xc3\xa9sultats :\r\n";

QByteArray empreinte(const QString& chemin)
{
    QFile f(chemin);
    QCryptographicHash h(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result() : QByteArray("<illisible>");
}

QStringList roster(const TForm1& f)
{
    QStringList noms;
    for (int i = 0; i < f.ComboBox1->count(); ++i)
        noms << f.ComboBox1->itemText(i);
    return noms;
}

// Ways for Eve's record to be damaged; `garde` is the file that must come out untouched.
using Poser = void (*)(Fenetre& w, const QByteArray& octets, QString& garde);
using Boite = QLineEdit* (*)(TForm1*);

void fichier(Fenetre&, const QByteArray& octets, QString& garde)
{
    garde = Fenetre::chemin(QStringLiteral("Eve"));
    Fenetre::ecrire(QStringLiteral("Eve"), octets);
}

void gros(Fenetre&, const QByteArray&, QString& garde)
{
    garde = Fenetre::chemin(QStringLiteral("Eve"));
    QFile f(garde);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray bloc = kFiche;
    while (bloc.size() < (1 << 20))
        bloc += "05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 7 point(s).\r\n";
    while (f.size() < 100 * 1000 * 1000)
        QCOMPARE(f.write(bloc), bloc.size());
}

void tube(Fenetre&, const QByteArray&, QString&)
{
    QCOMPARE(::mkfifo(QFile::encodeName(Fenetre::chemin(QStringLiteral("Eve"))).constData(), 0644),
             0);
}

void lien(Fenetre& w, const QByteArray& octets, QString& garde)
{
    garde = w.dossier.filePath(QStringLiteral("ailleurs"));
    QVERIFY(ecrireOctets(garde, octets));
    QVERIFY(QFile::link(garde, Fenetre::chemin(QStringLiteral("Eve"))));
}

} // namespace

Q_DECLARE_METATYPE(Poser)
Q_DECLARE_METATYPE(Boite)

class TestSaisies : public QObject {
    Q_OBJECT
private slots:
    void inscriptionDeNomsBizarres_data();
    void inscriptionDeNomsBizarres();
    void inviteRemplaceeParLeNom_data();
    void inviteRemplaceeParLeNom();
    void inscriptionApresUnClicDansLInvite();
    void ficheDUnNomInterditJouee_data();
    void ficheDUnNomInterditJouee();
    void collerDesNomsBizarresDansLaListe_data();
    void collerDesNomsBizarresDansLaListe();
    void fichesAbimees_data();
    void fichesAbimees();
    void lienVersAilleursPasSuivi();
    void historiqueBizarreGarde();
    void historiqueTropGrosPasEcrit();
};

void TestSaisies::inscriptionDeNomsBizarres_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("inscrit");
    QTest::addColumn<QString>("dit"); // how the refusal begins; empty when silent
    const QString refus = QStringLiteral("Impossible d'inscrire « %1 » : %2");
    // A school's server cannot keep them, and TAB, CR and LF cut the journal's lines.
    QTest::newRow("control characters")
        << QStringLiteral("Zoé\x01\x7f\tX") << false
        << refus.arg(QStringLiteral("Zoé\uFFFD\uFFFD\uFFFDX"),
                     QStringLiteral("un caractère invisible (U+0001)"));
    QTest::newRow("line breaks") << QStringLiteral("Ana\nBob\r") << false
                                 << refus.arg(QStringLiteral("Ana\uFFFDBob\uFFFD"),
                                              QStringLiteral("un retour à la ligne"));
    QTest::newRow("lone surrogate") << QStringLiteral("L") + QChar(0xD800) << true << QString();
    QTest::newRow("byte-order mark first") << QStringLiteral("\uFEFFAna") << true << QString();
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") << false
                         << refus.arg(QStringLiteral("a\uFFFDb"),
                                      QStringLiteral("un caractère invisible (U+0000)"));
    QTest::newRow("too long for the file system")
        << QString(256, u'x') << false << QStringLiteral("Ce nom est trop long");
    QTest::newRow("10,000 characters")
        << QString(10000, u'é') << false << QStringLiteral("Ce nom est trop long");
}

void TestSaisies::inscriptionDeNomsBizarres()
{
    QFETCH(QString, nom);
    QFETCH(bool, inscrit);
    QFETCH(QString, dit);

    Fenetre w({{QStringLiteral("Ana"), kFiche}});
    const QStringList avant = arborescence();
    w.inscrire(nom);
    // Taken, refused without a word when the pupil meant nothing, or told why.
    QCOMPARE(w.boites.textes().size(), dit.isEmpty() ? 0 : 1);
    QVERIFY2(w.boites.textes().value(0).startsWith(dit), qPrintable(w.boites.textes().join(u'|')));
    w.boites.vues.clear();
    QStringList attendu = roster(*w.f);
    if (!inscrit) {
        QCOMPARE(arborescence(), avant);
        QCOMPARE(roster(*w.f), QStringList{QStringLiteral("Ana")});
        return;
    }
    // One new file, in the data folder, named as the name typed; listed under a name that
    // opens that same file.
    QCOMPARE(lireOctets(Fenetre::chemin(nom)),
             QByteArray("*_*\r\n1\r\nTes r\xc3\xa9sultats :\r\n"));
    QCOMPARE(roster(*w.f).size(), 2);
    const QString liste = roster(*w.f).at(roster(*w.f).indexOf(QStringLiteral("Ana")) == 0 ? 1 : 0);
    QCOMPARE(QFile::encodeName(liste), QFile::encodeName(nom));
    w.prendre(liste);
    QCOMPARE(w.etat->niveau, 1);
    QVERIFY(w.f->BitBtn1->isEnabled());
    partie(w.f, *w.etat, 1);
    QCOMPARE(w.boites.textes(), QStringList{QStringLiteral("C'est fini pour cette fois.")});
    QCOMPARE(lireFiche(kDossierEleves, liste).historique().size(), 2);
    QCOMPARE(lireOctets(Fenetre::chemin(QStringLiteral("Ana"))), kFiche);
}

// A pupil clicks once into a box that shows its prompt, anywhere, and types a name: the name
// replaces the prompt. In the roster box it loads the pupil as she types.
void TestSaisies::inviteRemplaceeParLeNom_data()
{
    QTest::addColumn<Boite>("boite");
    QTest::addColumn<double>("ou"); // where the click falls, across the box
    QTest::addColumn<QString>("frappe");
    QTest::addColumn<QString>("invite");
    QTest::addColumn<QString>("joueur"); // who is loaded then
    const Boite inscription = [](TForm1* f) { return f->Edit2; };
    const Boite liste = [](TForm1* f) { return f->ComboBox1->lineEdit(); };
    const QString inscrire = QStringLiteral("Inscrire nouveau joueur ici.");
    const QString quiJoue = QStringLiteral("Qui joue ?");
    QTest::newRow("registration, click in the middle")
        << inscription << 0.4 << "Tom" << inscrire << "null";
    QTest::newRow("registration, click at the start")
        << inscription << 0.02 << "Tom" << inscrire << "null";
    QTest::newRow("registration, click past the end")
        << inscription << 0.97 << "Tom" << inscrire << "null";
    QTest::newRow("registration, Backspace first")
        << inscription << 0.4 << "\bTom" << inscrire << "null";
    QTest::newRow("roster, click in the middle") << liste << 0.2 << "Tom" << quiJoue << "Tom";
    QTest::newRow("roster, click at the start") << liste << 0.02 << "Tom" << quiJoue << "Tom";
    QTest::newRow("roster, click past the end") << liste << 0.97 << "Tom" << quiJoue << "Tom";
    QTest::newRow("roster, Backspace first") << liste << 0.2 << "\bTom" << quiJoue << "Tom";
}

void TestSaisies::inviteRemplaceeParLeNom()
{
    QFETCH(Boite, boite);
    QFETCH(double, ou);
    QFETCH(QString, frappe);
    QFETCH(QString, invite);
    QFETCH(QString, joueur);
    Fenetre w({{QStringLiteral("Ana"), kFiche}, {QStringLiteral("Tom"), kFiche}});
    w.auClavier();
    QLineEdit* ligne = boite(w.f);
    QCOMPARE(ligne->text(), invite);
    QTest::mouseClick(ligne, Qt::LeftButton, {},
                      QPoint(int(ligne->width() * ou), ligne->height() / 2));
    QCOMPARE(ligne->selectedText(), invite);
    // The keys go where the window sends them. End leaves the caret after the prompt, nothing
    // selected: the first letter still replaces it.
    QWidget* clavier = QApplication::focusWidget();
    QVERIFY(clavier);
    QTest::keyClick(clavier, Qt::Key_End);
    QCOMPARE(ligne->selectedText(), QString());
    QTest::keyClicks(clavier, frappe);
    QCOMPARE(ligne->text(), QStringLiteral("Tom"));
    QCOMPARE(w.etat->joueur, joueur);
    QCOMPARE(w.boites.textes(), QStringList());
}

// The gesture that registered "Inscrire nouveauTom joueur ici.": one click, then the name.
void TestSaisies::inscriptionApresUnClicDansLInvite()
{
    Fenetre w({{QStringLiteral("Ana"), kFiche}});
    w.auClavier();
    QTest::mouseClick(w.f->Edit2, Qt::LeftButton, {},
                      QPoint(w.f->Edit2->width() * 2 / 5, w.f->Edit2->height() / 2));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Tom"));
    QTest::mouseClick(w.f->Button5, Qt::LeftButton);
    QCOMPARE(w.boites.textes(), QStringList());
    QCOMPARE(QDir(QStringLiteral("Eleve/KAVRO")).entryList(QDir::Files),
             (QStringList{QStringLiteral("Ana"), QStringLiteral("Tom")}));
    QVERIFY(w.f->ComboBox1->findText(QStringLiteral("Tom")) >= 0);
}

// Records made before the server's rules, or by hand: each is still listed, played and
// recorded, under a name that opens that same file.
void TestSaisies::ficheDUnNomInterditJouee_data()
{
    QTest::addColumn<QString>("nom");
    QTest::newRow("control characters") << QStringLiteral("Zoé\x01\x7f\tX");
    QTest::newRow("line breaks") << QStringLiteral("Ana\nBob\r");
    QTest::newRow("final dot") << QStringLiteral("Eva.");
    QTest::newRow("colon") << QStringLiteral("Eva:B");
    QTest::newRow("device name") << QStringLiteral("con.txt");
    QTest::newRow("bidirectional control") << QStringLiteral("Eva\u202EB");
}

void TestSaisies::ficheDUnNomInterditJouee()
{
    QFETCH(QString, nom);
    Fenetre w({{QStringLiteral("Ana"), kFiche}, {nom, kFiche}});
    QCOMPARE(roster(*w.f).size(), 2);
    w.prendre(nom);
    QCOMPARE(w.etat->niveau, 2);
    QVERIFY(w.f->BitBtn1->isEnabled());
    partie(w.f, *w.etat, 1);
    QCOMPARE(w.boites.textes(), QStringList{QStringLiteral("C'est fini pour cette fois.")});
    QCOMPARE(lireFiche(kDossierEleves, nom).historique().size(), 2);
    QCOMPARE(lireOctets(Fenetre::chemin(QStringLiteral("Ana"))), kFiche);
}

void TestSaisies::collerDesNomsBizarresDansLaListe_data()
{
    QTest::addColumn<QString>("texte");
    QTest::newRow("10,000 characters") << QString(10000, u'a');
    QTest::newRow("control characters") << QStringLiteral("\x01\x02\x1b[2J");
    QTest::newRow("a path out of the folder") << QStringLiteral("../../etc/passwd");
}

void TestSaisies::collerDesNomsBizarresDansLaListe()
{
    QFETCH(QString, texte);
    Fenetre w({{QStringLiteral("Ana"), kFiche}});
    w.choisir(QStringLiteral("Ana"));
    QVERIFY(w.f->BitBtn1->isEnabled());
    w.f->ComboBox1->lineEdit()->selectAll();
    w.f->ComboBox1->lineEdit()->insert(texte); // a paste
    QCOMPARE(w.etat->joueur, texte);
    QCOMPARE(w.f->Memo1->toPlainText(), QString());
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton); // no record of that name: nothing
    QVERIFY(!w.f->Entree->isHidden());
    QCOMPARE(w.boites.textes(), QStringList());
    QCOMPARE(lireOctets(Fenetre::chemin(QStringLiteral("Ana"))), kFiche);
}

void TestSaisies::fichesAbimees_data()
{
    // Puts Eve's entry in place and names the file whose bytes must come out untouched (none
    // for a pipe, which cannot be read twice).
    QTest::addColumn<Poser>("poser");
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("message"); // empty when the record loads
    QTest::addColumn<int>("niveau");
    QTest::addColumn<QString>("memo");

    QTest::newRow("empty file")
        << Poser(&fichier) << QByteArray()
        << QStringLiteral(
               "Le niveau inscrit dans le fichier de Eve n'est pas un nombre entier : «  ».")
        << 5 << QString();
    QTest::newRow("invalid UTF-8")
        << Poser(&fichier)
        << QByteArray("*_*\r\n2\r\nTes r\xe9sultats :\r\nmot \xff\xfe du ma\xc3\r\n") << QString()
        << 2 << QStringLiteral("Tes résultats :\nmot ÿþ du maÃ"); // Windows-1252
    QTest::newRow("level line of a megabyte")
        << Poser(&fichier) << QByteArray("*_*\r\n") + QByteArray(1 << 20, '7') + 'x'
        << QStringLiteral("Le niveau inscrit dans le fichier de Eve n'est pas un nombre entier : "
                          "« %1… ».")
               .arg(QString(40, u'7'))
        << 5 << QString();
    QTest::newRow("record of 100 MB")
        << Poser(&gros) << QByteArray()
        << QStringLiteral(
               "Impossible de lire le fichier de Eve : le fichier dépasse 10 Mo, il est laissé "
               "tel quel.")
        << 5 << QString();
    QTest::newRow("named pipe") << Poser(&tube) << QByteArray()
                                << QStringLiteral("Impossible de lire le fichier de Eve : ce n'est "
                                                  "pas un fichier ordinaire.")
                                << 5 << QString();
    QTest::newRow("link to a file outside the data folder")
        << Poser(&lien) << kFiche
        << QStringLiteral("Impossible de lire le fichier de Eve : c'est un lien symbolique, que "
                          "le jeu ne suit pas ; la fiche doit être un fichier ordinaire.")
        << 5 << QString();
}

void TestSaisies::fichesAbimees()
{
    QFETCH(Poser, poser);
    QFETCH(QByteArray, octets);
    QFETCH(QString, message);
    QFETCH(int, niveau);

    Fenetre w({{QStringLiteral("Ana"), "*_*\r\n5\r\nTes r\xc3\xa9sultats :\r\n"}});
    const QString eve = Fenetre::chemin(QStringLiteral("Eve"));
    QString garde;
    poser(w, octets, garde);
    if (QTest::currentTestFailed())
        return;
    const QByteArray avant = garde.isEmpty() ? QByteArray() : empreinte(garde);
    w.f->Toutdebut();
    QVERIFY(roster(*w.f).contains(QStringLiteral("Eve")));
    w.choisir(QStringLiteral("Ana"));

    w.prendre(QStringLiteral("Eve"));
    QCOMPARE(w.etat->joueur, QStringLiteral("Eve"));
    QTEST(w.f->Memo1->toPlainText(), "memo");
    QCOMPARE(w.etat->niveau, niveau);
    if (message.isEmpty()) {
        QCOMPARE(w.boites.textes(), QStringList());
    } else {
        // One message, then the window as it was: nothing of Eve is loaded.
        QCOMPARE(w.boites.textes(), QStringList{message});
        QCOMPARE(w.f->windowTitle(),
                 QStringLiteral(" Trouver la différence par compléments successifs. Tu es Ana "
                                "et tu joues au niveau 5."));
    }
    QCOMPARE(garde.isEmpty() ? QByteArray() : empreinte(garde), avant);
    QVERIFY(QFileInfo(eve).exists() || QFileInfo(eve).isSymLink());
}

// Another account puts a link in place of the record while the pupil plays: the game copies
// what it points to neither into a backup nor into a new record, and says why.
void TestSaisies::lienVersAilleursPasSuivi()
{
    Fenetre w({{QStringLiteral("Eve"), kFiche}});
    const QString eve = Fenetre::chemin(QStringLiteral("Eve"));
    const QString ailleurs = w.dossier.filePath(QStringLiteral("ailleurs"));
    const QByteArray secret = "*_*\r\n7\r\nmot de passe\r\n";
    QVERIFY(ecrireOctets(ailleurs, secret));
    w.f->Toutdebut();
    w.prendre(QStringLiteral("Eve"));
    QCOMPARE(w.etat->niveau, 2);
    QVERIFY(QFile::remove(eve));
    QVERIFY(QFile::link(ailleurs, eve));
    partie(w.f, *w.etat, 1);

    QVERIFY2(w.boites.textes().join(u'\n').contains(QStringLiteral("lien symbolique")),
             qPrintable(w.boites.textes().join(u'\n')));
    QCOMPARE(lireOctets(ailleurs), secret);
    QVERIFY(QFileInfo(eve).isSymLink());
    QDirIterator copies(QFileInfo(eve).absolutePath(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
    while (copies.hasNext()) {
        const QString copie = copies.next();
        if (!QFileInfo(copie).isSymLink())
            QVERIFY2(!lireOctets(copie).contains("mot de passe"), qPrintable(copie));
    }
}

void TestSaisies::historiqueBizarreGarde()
{
    Fenetre w({{QStringLiteral("Ana"), kFiche}});
    w.choisir(QStringLiteral("Ana"));
    const QStringList typees{QString(10000, u'z'), QStringLiteral("\x01\x1b[31m\t\x7f"),
                             QStringLiteral("😀 élève"), QString()};
    for (const QString& ligne : typees)
        w.f->Memo1->appendPlainText(ligne);
    partie(w.f, *w.etat, 1);
    const QStringList historique = lireFiche(kDossierEleves, QStringLiteral("Ana")).historique();
    QCOMPARE(historique.mid(0, 5), QStringList{QStringLiteral("Tes résultats :")} + typees);
    QCOMPARE(historique.size(), 6);
    // The box shows the file again, the line too long to read cut, and says so.
    QStringList vue = historique;
    vue[1] = QString(kColonnesMontrees, u'z') + signeLigneCoupee();
    QCOMPARE(w.f->Memo1->toPlainText(), vue.join(QLatin1Char('\n')));
}

void TestSaisies::historiqueTropGrosPasEcrit()
{
    // Pasted into the history, more than a record may hold: written, it could never be loaded
    // again, so the game is not recorded and the file stays as it was.
    QTemporaryDir racine;
    const QString dossier = racine.path() + QStringLiteral("/");
    {
        QFile f(dossier + QStringLiteral("Ana"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kFiche);
    }
    const QStringList historique(11, QString(1024 * 1024, u'z'));
    try {
        enregistrer(dossier, QStringLiteral("Ana"), 3, historique, QStringLiteral("x"));
        QFAIL("un historique de 11 Mo a été écrit");
    } catch (const ErreurFichier& e) {
        QCOMPARE(e.message(), QStringLiteral("Impossible d'enregistrer le fichier de Ana : "
                                             "l'historique dépasse 10 Mo ; raccourcis-le puis "
                                             "réessaie."));
    }
    QCOMPARE(lireOctets(dossier + QStringLiteral("Ana")), kFiche);
    // Just under the bound, it is written and loads again.
    const QStringList juste(9, QString(1024 * 1024, u'z'));
    enregistrer(dossier, QStringLiteral("Ana"), 3, juste, QStringLiteral("x"));
    QCOMPARE(lireFiche(dossier, QStringLiteral("Ana")).historique().size(), 10);
}

QTEST_MAIN(TestSaisies)
#include "tst_saisies.moc"
