// The window on a screen with two device pixels per pixel (run with QT_SCALE_FACTOR=2): the same
// layout, twice as many pixels, and pictures drawn for that resolution rather than stretched.
#include "dessins.h"
#include "fenetre.h"
#include "ui/couleurs.h"
#include "ui/disposition.h"
#include "ui/images.h"
#include "ui/imagez.h"

#include <QMenu>

namespace {

constexpr qreal kEchelle = 2.0;

constexpr QColor kFenetre = couleur(0xFFAEF9);
constexpr QColor kFondZ = couleur(0x402000);
constexpr QColor kCadreZ = couleur(0xAA10AA);

QImage rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// Where a widget lies in the window's own pixels, in device pixels.
QRect rectangleEcran(const QWidget* w, const QWidget* fenetre)
{
    const QRect logique(w->mapTo(fenetre, QPoint(0, 0)), w->size());
    return QRect(logique.topLeft() * kEchelle, logique.size() * kEchelle);
}

// A picture stretched from one drawn at half the resolution has every aligned 2 × 2 block of one
// colour; a picture drawn for the device does not.
bool detailAuPixelPres(const QImage& image)
{
    const QImage i = rgb(image);
    for (int y = 0; y + 1 < i.height(); y += 2)
        for (int x = 0; x + 1 < i.width(); x += 2) {
            const QRgb c = i.pixel(x, y);
            if (i.pixel(x + 1, y) != c || i.pixel(x, y + 1) != c || i.pixel(x + 1, y + 1) != c)
                return true;
        }
    return false;
}

// A game under way, the entry panel gone: the play area shows.
void jouer(Fenetre& w)
{
    w.f->Entree->hide();
    w.f->commenceClick();
    w.f->Timer2->stop();
    QApplication::processEvents();
}

} // namespace

class TestEcran2x : public QObject {
    Q_OBJECT
private slots:
    void fenetreDeuxFoisPlusDePixels();
    void widgetsAuxPlacesDoublees_data();
    void widgetsAuxPlacesDoublees();
    void cadresDuZNets_data();
    void cadresDuZNets();
    void imagesDessineesPourLEcran_data();
    void imagesDessineesPourLEcran();
    void jaugeDessineePourLEcran();
};

void TestEcran2x::fenetreDeuxFoisPlusDePixels()
{
    Fenetre w;
    QCOMPARE(w.f->devicePixelRatioF(), kEchelle);
    using disposition::kFenetre;
    QCOMPARE(w.f->size(), kFenetre);
    QCOMPARE(w.f->client->geometry(), QRect(0, disposition::kHauteurMenu, kFenetre.width(),
                                            kFenetre.height() - disposition::kHauteurMenu));
    const QPixmap capture = w.f->grab();
    QCOMPARE(capture.devicePixelRatio(), kEchelle);
    QCOMPARE(capture.size(), kFenetre * kEchelle);
}

void TestEcran2x::widgetsAuxPlacesDoublees_data()
{
    QTest::addColumn<bool>("enJeu");  // on the play area, or on the entry panel
    QTest::addColumn<QRect>("place"); // in its parent, as laid out

    using namespace disposition;
    for (const Place& p : {kImage2, kComboBox1, kMemo1, kBitBtn1, kEdit2, kButton5, kEdit9, kEdit3,
                           kEdit4, kEdit5, kEdit6, kEdit7, kEdit8, kEdit1, kBitBtn5, kGauge})
        QTest::newRow(p.nom) << (qstrcmp(p.parent, kEntree.nom) != 0) << p.place;
}

// Each widget keeps its place and size, and shows in the window exactly as it draws itself,
// at twice its place in device pixels. (The Z picture, under the play boxes, is pinned by its
// frames below.)
void TestEcran2x::widgetsAuxPlacesDoublees()
{
    QFETCH(bool, enJeu);
    QFETCH(QRect, place);
    Fenetre w;
    if (enJeu)
        jouer(w);
    auto* widget = w.f->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), place);

    const QImage fenetre = rgb(w.f->grab().toImage());
    // Drawn alone on a transparent page: wherever it is opaque, the widget painted the pixel.
    QImage seul(widget->size() * kEchelle, QImage::Format_ARGB32);
    seul.setDevicePixelRatio(kEchelle);
    seul.fill(Qt::transparent);
    widget->render(&seul, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect ecran = rectangleEcran(widget, w.f);
    QCOMPARE(seul.size(), ecran.size());
    int compares = 0;
    for (int y = 0; y < seul.height(); ++y)
        for (int x = 0; x < seul.width(); ++x) {
            const QRgb p = seul.pixel(x, y);
            if (qAlpha(p) != 255)
                continue; // the parent shows through here
            ++compares;
            const QRgb f = fenetre.pixel(ecran.topLeft() + QPoint(x, y));
            // Glyph edges blend a few shades differently on a transparent page than on the
            // window, and not always the same way; a stretched drawing is off by far more.
            const auto proche = [](int a, int b) { return qAbs(a - b) <= 8; };
            if (!proche(qRed(f), qRed(p)) || !proche(qGreen(f), qGreen(p)) ||
                !proche(qBlue(f), qBlue(p)))
                QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2) of the widget: %3 in the "
                                                "window, %4 drawn alone")
                                     .arg(x)
                                     .arg(y)
                                     .arg(QColor(f).name(), QColor(p).name())));
        }
    QVERIFY2(compares > seul.width() * seul.height() / 2, "too little of the widget is opaque");
}

void TestEcran2x::cadresDuZNets_data()
{
    // Walks from outside the picture inwards, across one side of the frame, in device pixels
    // of the Z picture.
    QTest::addColumn<QPoint>("debut");
    QTest::addColumn<QPoint>("pas");
    QTest::addColumn<int>("largeur");
    QTest::newRow("left, 5 px") << QPoint(0, 500) << QPoint(1, 0) << 10;
    QTest::newRow("top, 4 px") << QPoint(100, 0) << QPoint(0, 1) << 8;
    QTest::newRow("right, 4 px") << QPoint(1159, 500) << QPoint(-1, 0) << 8;
    QTest::newRow("bottom, 6 px") << QPoint(100, 999) << QPoint(0, -1) << 12;
}

void TestEcran2x::cadresDuZNets()
{
    QFETCH(QPoint, debut);
    QFETCH(QPoint, pas);
    QFETCH(int, largeur);
    Fenetre w;
    jouer(w);
    const QImage fenetre = w.f->grab().toImage();
    const QPoint coin = rectangleEcran(w.f->Image1, w.f).topLeft();
    QCOMPARE(coin, QPoint(80, 182));

    QPoint p = coin + debut;
    QCOMPARE(fenetre.pixelColor(p - pas), kFenetre);
    int cadre = 0;
    while (fenetre.pixelColor(p) == kCadreZ && cadre <= largeur) {
        ++cadre;
        p += pas;
    }
    QCOMPARE(cadre, largeur);
    // Straight from the frame to the background, no blended pixel between.
    QVERIFY2(fenetre.pixelColor(p) == kFondZ, decrire(fenetre.pixelColor(p)));
}

// The picture on screen and the one the painting code draws for it, given the window.
using Images = std::pair<QImage, QImage> (*)(Fenetre&);
Q_DECLARE_METATYPE(Images)

void TestEcran2x::imagesDessineesPourLEcran_data()
{
    QTest::addColumn<Images>("images");
    QTest::addColumn<QSize>("taille"); // in device pixels
    QTest::newRow("Z picture") << Images([](Fenetre& w) {
        jouer(w);
        return std::pair(w.f->Image1->grab().toImage(), imageZ(kEchelle));
    }) << QSize(1160, 1000);
    QTest::newRow("logo, on the entry panel") << Images([](Fenetre& w) {
        const QRect place(rectangleEcran(w.f->Image2, w.f).topLeft(), QSize(252, 252));
        return std::pair(w.f->grab().toImage().copy(place), logo(kEchelle).toImage());
    }) << QSize(252, 252);
    QTest::newRow("about picture, in the menu") << Images([](Fenetre& w) {
        return std::pair(w.f->MenuItem2->icon().pixmap(QSize(60, 60), kEchelle).toImage(),
                         imageAPropos(kEchelle).toImage());
    }) << QSize(120, 120);
    QTest::newRow("icon, 32 px") << Images([](Fenetre&) {
        QImage attendue = iconeApplication().pixmap(QSize(64, 64), 1.0).toImage();
        attendue.setDevicePixelRatio(kEchelle);
        return std::pair(iconeApplication().pixmap(QSize(32, 32), kEchelle).toImage(), attendue);
    }) << QSize(64, 64);
}

// What shows is what the painting code draws at this resolution, pixel for pixel.
void TestEcran2x::imagesDessineesPourLEcran()
{
    QFETCH(Images, images);
    QFETCH(QSize, taille);
    Fenetre w;
    const auto [montree, attendue] = images(w);
    QCOMPARE(montree.size(), taille);
    QCOMPARE(attendue.size(), taille);
    QVERIFY(detailAuPixelPres(montree));
    const QImage::Format format =
        attendue.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    QCOMPARE(montree.convertToFormat(format), attendue.convertToFormat(format));
}

void TestEcran2x::jaugeDessineePourLEcran()
{
    Fenetre w;
    jouer(w);
    w.etat->tics = 37;
    w.etat->points = 12;
    w.f->gaugeProgress(37);
    w.f->lescore(12);
    const QRect ecran = rectangleEcran(w.f->gauge, w.f);
    const QImage jauge = w.f->grab().toImage().copy(ecran);
    QCOMPARE(jauge.size(), QSize(240, 836));

    // Left of the score, the gauge holds only its four flat colours: nothing blurred.
    const QList<QColor> couleurs{couleur(0xAA10AA), couleur(0x008000), couleur(0x00FF00),
                                 couleur(0x0000FF)};
    for (int y = 0; y < jauge.height(); ++y)
        for (const int x : {0, 3, 6, 20}) {
            const QColor c = jauge.pixelColor(x, y);
            QVERIFY2(couleurs.contains(c),
                     qPrintable(QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(c.name())));
        }
    // The score is written at this resolution.
    const QRect score(0, jauge.height() / 2 - 80, jauge.width(), 160);
    QVERIFY(detailAuPixelPres(jauge.copy(score)));
}

QTEST_MAIN(TestEcran2x)
#include "tst_ecran2x.moc"
