// What the window leaves undone to go faster must not show: the About picture painted only
// when the menu asks for it, the boxes of the Z left alone when they already hold what the
// next exercise puts in them, and the fonts of the play area given after the first frame.
#include "fenetre.h"
#include "ui/couleurs.h"
#include "ui/images.h"
#include "ui/zoom.h"

#include <QAction>
#include <QMenu>

class TestEconomies : public QObject {
    Q_OBJECT
private slots:
    void imageAProposALaDemande_data();
    void imageAProposALaDemande();
    void boitesRemisesAZero_data();
    void boitesRemisesAZero();
    void policesDeLAireDeJeu_data();
    void policesDeLAireDeJeu();
};

void TestEconomies::imageAProposALaDemande_data()
{
    QTest::addColumn<qreal>("echelle");
    QTest::newRow("écran ordinaire") << 1.0;
    QTest::newRow("écran double") << 2.0;
    QTest::newRow("écran 1,5") << 1.5;
}

// The menu's picture is the one painted for that scale, pixel for pixel, as when it was
// painted at start-up.
void TestEconomies::imageAProposALaDemande()
{
    QFETCH(qreal, echelle);
    Fenetre w;
    const QIcon icone = w.f->MenuItem2->icon();
    QCOMPARE(icone.availableSizes(), QList<QSize>{QSize(60, 60)});
    const QPixmap vue = icone.pixmap(QSize(60, 60), echelle);
    const QPixmap attendue = imageAPropos(echelle);
    QCOMPARE(vue.size(), attendue.size());
    QCOMPARE(vue.devicePixelRatio(), echelle);
    QCOMPARE(vue.toImage().convertToFormat(QImage::Format_ARGB32),
             attendue.toImage().convertToFormat(QImage::Format_ARGB32));
    // Greyed when disabled, as a picture given as pixmaps would be.
    QVERIFY(icone.pixmap(QSize(60, 60), echelle, QIcon::Disabled).toImage() != vue.toImage());
}

void TestEconomies::boitesRemisesAZero_data()
{
    QTest::addColumn<QString>("tape");
    // What the pupil leaves in the first jump box before the next exercise.
    QTest::newRow("rien tapé") << QString();
    QTest::newRow("un nombre") << QStringLiteral("7");
    QTest::newRow("zéro tapé après l'avoir vidée") << QStringLiteral("0");
}

// Whatever the pupil left in a box, the next exercise shows "0" there with nothing to undo
// and the resting colour.
void TestEconomies::boitesRemisesAZero()
{
    QFETCH(QString, tape);
    Fenetre w;
    w.commencer(QStringLiteral("Ana"));
    if (!tape.isEmpty()) {
        QTest::mouseDClick(w.f->Edit6, Qt::LeftButton);
        taper(w.f->Edit6, tape);
        QVERIFY(w.f->Edit6->isUndoAvailable());
    }
    w.repondre();
    w.finirPause();
    for (QLineEdit* boite : {w.f->Edit3, w.f->Edit4, w.f->Edit6, w.f->Edit7, w.f->Edit8}) {
        QCOMPARE(boite->text(), QStringLiteral("0"));
        QVERIFY2(!boite->isUndoAvailable(), qPrintable(boite->objectName()));
    }
    for (QLineEdit* saut : {w.f->Edit6, w.f->Edit7, w.f->Edit8})
        QCOMPARE(saut->palette().color(QPalette::Base), couleur(palette::kSaut));
    QCOMPARE(w.f->Edit9->text(), QString::number(w.etat->depart));
    QCOMPARE(w.f->Edit5->text(), QString::number(w.etat->arrivee));
}

void TestEconomies::policesDeLAireDeJeu_data()
{
    QTest::addColumn<QString>("avant"); // what happens before the first frame
    QTest::addColumn<qreal>("facteur");
    QTest::newRow("rien") << QString() << 1.0;
    QTest::newRow("une partie commencée") << QStringLiteral("jouer") << 1.0;
    QTest::newRow("zoom à 150 %") << QStringLiteral("zoom") << 1.5;
}

// The boxes under the entry panel get their fonts once the first frame is shown, or as soon as
// a game starts, at the zoom of the moment: never seen in another font.
void TestEconomies::policesDeLAireDeJeu()
{
    QFETCH(QString, avant);
    QFETCH(qreal, facteur);
    Fenetre w({}, parametresDesTests(), false);
    QCOMPARE(w.f->policesDifferees.size(), 8);
    QVERIFY(w.f->Edit1->font().pixelSize() != 53);
    QCOMPARE(w.f->ComboBox1->font().pixelSize(), 32); // the entry panel's own, for that frame
    if (avant == QLatin1String("jouer")) {
        w.f->jouer();
        QVERIFY(w.f->policesDifferees.isEmpty());
    } else if (avant == QLatin1String("zoom")) {
        w.f->zoom->appliquer(PasZoom::CentCinquante, QSize(4000, 3000));
    }
    QVERIFY(QTest::qWaitForWindowExposed(w.f));
    QTRY_VERIFY(w.f->policesDifferees.isEmpty());
    const auto taille = [facteur](int pixels) { return qRound(pixels * facteur); };
    QCOMPARE(w.f->Edit1->font().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(w.f->Edit1->font().pixelSize(), taille(53));
    QVERIFY(w.f->Edit1->font().bold());
    QCOMPARE(w.f->Edit4->font().family(), QStringLiteral("Arial"));
    QCOMPARE(w.f->Edit4->font().pixelSize(), taille(32));
    QCOMPARE(w.f->Edit9->font().pixelSize(), taille(35));
    QCOMPARE(w.f->Edit9->text(), QStringLiteral("67"));
    // Kept as the box's own: back at 100 %, the zoom gives the font as laid out.
    w.f->zoom->appliquer(PasZoom::Cent, QSize(4000, 3000));
    QCOMPARE(w.f->Edit1->font().pixelSize(), 53);
}

QTEST_MAIN(TestEconomies)
#include "tst_economies.moc"
