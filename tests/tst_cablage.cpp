// The program as `main` builds it, its clocks running through the real event loop: whole games,
// the pause between exercises, the end of a game in its order, the score on the gauge as drawn,
// and the ways out of the program.
#include "fenetre.h"

#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace {

const QByteArray kFicheNeuve = "*_*\r\n1\r\nTes r\xc3\xa9sultats :\r\n";

// Waits, through the event loop, for the pause after a right total to bring the next exercise.
bool exerciceSuivant(Fenetre& w)
{
    return QTest::qWaitFor([&] { return w.etat->reponseJuste == 0; }, 5000);
}

// Scores n points through the event loop: each answer, then the pause until the next exercise.
void marquerEnDirect(Fenetre& w, int n)
{
    for (int i = 0; i < n; ++i) {
        QVERIFY2(exerciceSuivant(w), "no next exercise after the pause");
        QVERIFY2(w.etat->tics < kTicsPartie, "the game ended before the points were scored");
        w.repondre();
        QCOMPARE(w.etat->points, i + 1);
    }
}

bool finDePartie(Fenetre& w)
{
    return QTest::qWaitFor([&] { return !w.f->Fini->isHidden(); }, 20000);
}

// The rectangle the dark pixels of the picture fill: the digits of the score, the only black
// drawn on the gauge.
QRect encre(const QImage& image)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qMax(c.red(), qMax(c.green(), c.blue())) < 100)
                r |= QRect(x, y, 1, 1);
        }
    return r;
}

// What the gauge must show with no bar in its middle: the score in Arial bold 48 pt, black,
// centred by its measured width and height.
QImage scoreAttendu(const QImage& modele, const QWidget* jauge, int score)
{
    QImage image(modele.size(), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(jauge->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(jauge->logicalDpiY() / 0.0254));
    image.fill(QColor(170, 16, 170));
    QPainter p(&image);
    QFont police(QStringLiteral("Arial"));
    police.setPointSize(48);
    police.setBold(true);
    p.setFont(police);
    const QString texte = QString::number(score);
    const QFontMetrics fm = p.fontMetrics();
    const QSize taille(fm.horizontalAdvance(texte), fm.height());
    const QPoint coin((image.width() - taille.width()) / 2, (image.height() - taille.height()) / 2);
    p.setPen(Qt::black);
    p.drawText(QRect(coin, taille), Qt::AlignLeft | Qt::AlignTop, texte);
    return image;
}

using Geste = void (*)(Fenetre&);

} // namespace

Q_DECLARE_METATYPE(Geste)

class TestCablage : public QObject {
    Q_OBJECT
private slots:
    void partieEntiereParLesHorloges_data();
    void partieEntiereParLesHorloges();
    void anneauGardeDUnePartieALAutre();
    void compteurTourneDesLeDebut();
    void scoreEn48PointsGrasAuCentre_data();
    void scoreEn48PointsGrasAuCentre();
    void boiteOuverteNeVidePasLaCase_data();
    void boiteOuverteNeVidePasLaCase();
    void menuOuvertNeVidePasLaCase();
    void sortieDuProgramme_data();
    void sortieDuProgramme();
};

void TestCablage::partieEntiereParLesHorloges_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<QByteArray>("fiche");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("niveau");
    QTest::newRow("10 points: one level up")
        << 10
        << QByteArray("*_*\r\n2\r\nTes r\xc3\xa9sultats :\r\n"
                      "05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 10 point(s).\r\n")
        << QStringLiteral("Bravo !\nTu passes au niveau 2.") << 2;
    QTest::newRow("3 points: same level")
        << 3
        << QByteArray("*_*\r\n1\r\nTes r\xc3\xa9sultats :\r\n"
                      "05/03/2009 -> Niveau 1. Nombres 20 \xc3\xa0 59 : 3 point(s).\r\n")
        << QStringLiteral("Pas assez de points.\nTu restes au niveau 1.") << 1;
    QTest::newRow("no point: nothing written, and the panel says so")
        << 0 << kFicheNeuve << QStringLiteral("Pas de point cette fois :\nta fiche ne change pas.")
        << 1;
}

// A game of 100 ticks played as the pupil plays it: no handler is called by the test.
void TestCablage::partieEntiereParLesHorloges()
{
    QFETCH(int, points);
    QFETCH(QByteArray, fiche);
    QFETCH(QString, message);
    QFETCH(int, niveau);
    Fenetre w({}, parametresRapides(30));
    w.commencer(QStringLiteral("Ana"));
    QVERIFY(w.f->Timer2->isActive());
    marquerEnDirect(w, points);
    if (QTest::currentTestFailed())
        return;

    // While "C'est fini pour cette fois." waits for the pupil, the game is over but not yet
    // decided: full gauge and final score, boxes off, clocks stopped, no panel, nothing written.
    struct Instant {
        bool fini = true;
        QString label4;
        QByteArray fiche;
        bool edit1 = true, bitBtn5 = true, timer2 = true, timer3 = true;
        int tics = 0;
        int percent = 0;
        std::optional<int> score;
    } pendant;
    w.boites.pendant = [&](QMessageBox*) {
        pendant = {!w.f->Fini->isHidden(),
                   w.f->Label4->text(),
                   Fenetre::lire(QStringLiteral("Ana")),
                   w.f->Edit1->isEnabled(),
                   w.f->BitBtn5->isEnabled(),
                   w.f->Timer2->isActive(),
                   w.f->Timer3->isActive(),
                   w.etat->tics,
                   w.gauge()->percent(),
                   w.gauge()->score()};
    };
    QVERIFY(finDePartie(w));
    QCOMPARE(w.boites.vues.size(), 1);
    QCOMPARE(w.boites.vues[0].titre, QStringLiteral("Bravo !"));
    QCOMPARE(w.boites.vues[0].texte, QStringLiteral("C'est fini pour cette fois."));
    QCOMPARE(w.boites.vues[0].icone, QMessageBox::Information);
    QVERIFY(!pendant.fini);
    QCOMPARE(pendant.label4, QStringLiteral("Tu passes"));
    QCOMPARE(pendant.fiche, kFicheNeuve);
    QVERIFY(!pendant.edit1);
    QVERIFY(!pendant.bitBtn5);
    QVERIFY(!pendant.timer2);
    QVERIFY(!pendant.timer3);
    QCOMPARE(pendant.tics, kTicsPartie);
    QCOMPARE(pendant.percent, 100);
    QCOMPARE(pendant.score, std::optional<int>(points));

    // Once answered: the panel, the decision and the record.
    QCOMPARE(Fenetre::lire(QStringLiteral("Ana")), fiche);
    QCOMPARE(w.f->Label4->text(), message);
    QCOMPARE(w.etat->niveau, niveau);
    QCOMPARE(w.etat->points, 0);
    // No 101st tick.
    QTest::qWait(100);
    QCOMPARE(w.etat->tics, kTicsPartie);
    QCOMPARE(w.boites.vues.size(), 1);
}

// The ring of recent draws runs on across games and levels: a new level does not let the
// exercises just played come back.
void TestCablage::anneauGardeDUnePartieALAutre()
{
    Fenetre w({}, parametresRapides(30));
    w.commencer(QStringLiteral("Ana"));
    marquerEnDirect(w, 10);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(finDePartie(w));
    QCOMPARE(w.etat->niveau, 2);
    const Anneau avant = w.etat->dejaFaits;
    const int index = w.etat->indexDejaFaits;
    QVERIFY(std::count(avant.begin(), avant.end(), 0) <= 1);

    QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton); // "Continuer"
    QVERIFY(!w.f->commence->isHidden());
    QCOMPARE(w.etat->dejaFaits, avant);
    QCOMPARE(w.etat->indexDejaFaits, index);
    QTest::mouseClick(w.f->commence, Qt::LeftButton);
    // One more draw, in the next slot; the others stay.
    QCOMPARE(w.etat->indexDejaFaits, (index + 1) % kTailleAnneau);
    Anneau attendu = avant;
    attendu[std::size_t(index)] = w.etat->tirage;
    QCOMPARE(w.etat->dejaFaits, attendu);

    // The same through the menu's level command during the game.
    const Anneau pendantLaPartie = w.etat->dejaFaits;
    w.f->MenuItem7->trigger(); // "Niveau suivant"
    QCOMPARE(w.etat->niveau, 3);
    QCOMPARE(w.etat->dejaFaits, pendantLaPartie);
}

// The counter mixed into every draw advances from start-up, with or without a game.
void TestCablage::compteurTourneDesLeDebut()
{
    Fenetre w({}, parametresRapides(30));
    const int depart = w.etat->compteur;
    QVERIFY(QTest::qWaitFor([&] { return w.etat->compteur >= depart + 5; }, 5000));
    w.commencer(QStringLiteral("Ana"));
    const int enJeu = w.etat->compteur;
    QVERIFY(QTest::qWaitFor([&] { return w.etat->compteur >= enJeu + 5; }, 5000));
}

void TestCablage::scoreEn48PointsGrasAuCentre_data()
{
    QTest::addColumn<int>("points");
    QTest::newRow("0, as a game starts") << 0;
    QTest::newRow("one digit") << 7;
    QTest::newRow("two digits") << 12;
}

// The score as it is on screen after real answers, against the same digits set by hand in a
// picture of the gauge's size.
void TestCablage::scoreEn48PointsGrasAuCentre()
{
    QFETCH(int, points);
    // The game clock slow enough that the bar stays at the foot of the gauge.
    Fenetre w({}, parametresRapides(60000));
    w.commencer(QStringLiteral("Ana"));
    marquerEnDirect(w, points);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(w.etat->tics, 0);
    QCOMPARE(w.gauge()->score(), std::optional<int>(points));
    const QImage rendu = w.gauge()->grab().toImage();
    const QImage attendu = scoreAttendu(rendu, w.gauge(), points);
    const QRect chiffres = encre(rendu);
    QCOMPARE(chiffres, encre(attendu));
    // 48 pt digits stand about 46 pixels high on a 96 dpi screen; 20 pt ones, 19.
    QVERIFY2(chiffres.height() > 40, qPrintable(QString::number(chiffres.height())));
    const QPoint milieu = chiffres.center() - w.gauge()->rect().center();
    QVERIFY2(qAbs(milieu.x()) <= 3 && qAbs(milieu.y()) <= 12,
             qPrintable(QStringLiteral("%1 %2").arg(milieu.x()).arg(milieu.y())));
}

void TestCablage::boiteOuverteNeVidePasLaCase_data()
{
    QTest::addColumn<QString>("boite");
    QTest::newRow("a jump box") << QStringLiteral("Edit6");
    QTest::newRow("a tens box") << QStringLiteral("Edit3");
}

// A box the pupil has just emptied still holds nothing while the end-of-game box is up: opening
// a message box is not leaving the box, which would put 0 in it.
void TestCablage::boiteOuverteNeVidePasLaCase()
{
    QFETCH(QString, boite);
    Fenetre w({}, parametresRapides(10));
    w.commencer(QStringLiteral("Ana"));
    auto* edit = w.f->findChild<QLineEdit*>(boite);
    QVERIFY(edit);
    edit->setFocus(Qt::MouseFocusReason);
    edit->clear();
    QVERIFY(edit->hasFocus());
    QString pendant = QStringLiteral("<no box>");
    bool active = false;
    w.boites.pendant = [&](QMessageBox* b) {
        // Once the box has taken the focus from the window, the window's box has lost it.
        active = QTest::qWaitFor([b] { return QApplication::activeWindow() == b; });
        pendant = edit->text();
    };
    QVERIFY(finDePartie(w));
    QVERIFY(active);
    QCOMPARE(pendant, QString());
}

// The same for a menu opened over the game.
void TestCablage::menuOuvertNeVidePasLaCase()
{
    Fenetre w({}, parametresRapides(60000));
    w.commencer(QStringLiteral("Ana"));
    w.f->Edit6->setFocus(Qt::MouseFocusReason);
    w.f->Edit6->clear();
    w.f->MenuItem1->popup(w.f->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    QCOMPARE(w.f->Edit6->text(), QString());
    w.f->MenuItem1->close();
}

void TestCablage::sortieDuProgramme_data()
{
    QTest::addColumn<Geste>("geste");
    QTest::addColumn<QMessageBox::StandardButton>("reponse");
    QTest::newRow("\"Quitter\" in the menu")
        << Geste([](Fenetre& w) { w.f->MenuItem4->trigger(); }) << QMessageBox::Ok;
    QTest::newRow("\"Quitter\" on the end-of-game panel") << Geste([](Fenetre& w) {
        w.f->Fini->show();
        QTest::mouseClick(w.f->BitBtn4, Qt::LeftButton);
    }) << QMessageBox::Ok;
    QTest::newRow("\"Quitter le jeu\" in the error report")
        << Geste([](Fenetre& w) { w.choisir(QStringLiteral("Eve")); }) << QMessageBox::Cancel;
    QTest::newRow("the window closed")
        << Geste([](Fenetre& w) { w.f->close(); }) << QMessageBox::Ok;
}

// The program's own loop, as `main` runs it, ends with code 0; a safety clock ends it with 99
// when nothing does.
void TestCablage::sortieDuProgramme()
{
    QFETCH(Geste, geste);
    QFETCH(QMessageBox::StandardButton, reponse);
    Fenetre w({{QStringLiteral("Eve"), "*_*\r\nabc\r\n"}});
    w.boites.reponse = reponse;
    QTimer securite;
    securite.setSingleShot(true);
    connect(&securite, &QTimer::timeout, this, [] { QCoreApplication::exit(99); });
    securite.start(10000);
    QTimer::singleShot(0, w.f, [&] { geste(w); });
    QCOMPARE(QApplication::exec(), 0);
}

QTEST_MAIN(TestCablage)
#include "tst_cablage.moc"
