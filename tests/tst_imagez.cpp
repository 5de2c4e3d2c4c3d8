/*
 * Checks, by reading pixels back, what the drawing code paints: the Z picture, the logo, the about
 * image, the application icon and the frame of an answer box. A table function lists points, sizes
 * or colours, and the test sharing its name draws the image again for each row. Flat areas are
 * compared exactly; a tolerance comes in where blending, smoothing or rounding can move a channel.
 * The Z picture is checked both as an image and as a widget, the icon against its drawing for each
 * size, and the box against Fusion's own rendering. A QApplication must be running, as pixmaps are
 * already built while one table is filled.
 */
#include "dessins.h"
#include "ui/couleurs.h"
#include "ui/images.h"
#include "ui/imagez.h"
#include "ui/style.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtTest>

namespace {

// couleur() reads its bytes as blue, green, red, so 0x402000 is red 0, green 32, blue 64. Taking
// these constants for the usual RRGGBB order would swap red and blue.
constexpr QColor kFond = couleur(0x402000);
constexpr QColor kBande = couleur(0x767B5A);
constexpr QColor kCase = couleur(0xC4FFDD);
constexpr QColor kZ = couleur(0x500C9D);
constexpr QColor kCadre = couleur(0xAA10AA);
// One 80 % pass over kBande, to within one step: voile(kBande) works out at 195, 229, 180 against
// 194, 228, 180 here. The rows that use it therefore allow a tolerance of 1.
constexpr QColor kTigeSurBande = couleur(0xB4E4C2);

// The answer box colour laid at 80 % over `dessous`, as a single pass of the stem paints it.
QColor voile(const QColor& dessous)
{
    // Rounded once per channel: over kZ, red is 0.8 * 221 + 0.2 * 157 = 208.2, so 208. The QColor
    // built from the results is opaque, so it can be passed in again to stand for a second pass.
    const auto canal = [](int haut, int bas) { return qRound(0.8 * haut + 0.2 * bas); };
    return QColor(canal(kCase.red(), dessous.red()), canal(kCase.green(), dessous.green()),
                  canal(kCase.blue(), dessous.blue()));
}

bool proche(const QColor& a, const QColor& b, int tolerance)
{
    // The tolerance holds for each channel on its own, not for their sum, and alpha gets none: the
    // right colour, slightly transparent, still fails.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance && a.alpha() == b.alpha();
}

} // namespace

// Qt Test calls a slot ending in _data first, then the slot of the same name once per row, so the
// two names must stay paired and each QFETCH must name a column of its table. Slots are found
// through the meta-object, hence the moc file included at the end.
class TestImageZ : public QObject {
    Q_OBJECT

private slots:
    void couleurLitBleuEnHaut()
    {
        // Pins the byte order that the constants above rely on: 0xFB comes out as red 251 and 0xFC
        // as blue 252. Being constexpr, it also stops the build if couleur() can no longer run at
        // compile time.
        constexpr QColor c = couleur(0xFCDAFB);
        QCOMPARE(c, QColor(251, 218, 252));
    }

    void couleursDeLImage_data();
    void couleursDeLImage();
    void resteNetADoubleResolution_data();
    void resteNetADoubleResolution();

    void tailleDesPixmaps_data();
    void tailleDesPixmaps();
    void logoOpaque();
    void logoDessine_data();
    void logoDessine();
    void imageAProposTeintes_data();
    void imageAProposTeintes();
    void iconeDessineeAChaqueTaille_data();
    void iconeDessineeAChaqueTaille();
    void casesDessineesCommeParFusion_data();
    void casesDessineesCommeParFusion();
};

// Many rows sit in pairs on either side of an edge, so that a shift of one pixel fails. The band
// starts at x 181 and y 29, the answer box at x 219, and the stem covers x 286 to 295.
void TestImageZ::couleursDeLImage_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("attendu");
    QTest::addColumn<int>("tolerance");

    QTest::newRow("fond, coin haut gauche") << QPoint(10, 10) << kFond << 0;
    QTest::newRow("fond, coin bas droit") << QPoint(570, 489) << kFond << 0;
    QTest::newRow("bande") << QPoint(190, 300) << kBande << 0;
    QTest::newRow("bande, premiere colonne") << QPoint(181, 60) << kBande << 0;
    QTest::newRow("avant la bande") << QPoint(180, 60) << kFond << 0;
    QTest::newRow("bande, premiere ligne") << QPoint(250, 29) << kBande << 0;
    QTest::newRow("au-dessus de la bande") << QPoint(250, 28) << kFond << 0;
    QTest::newRow("case reponse") << QPoint(230, 450) << kCase << 0;
    QTest::newRow("case reponse, premiere colonne") << QPoint(219, 450) << kCase << 0;
    QTest::newRow("avant la case reponse") << QPoint(218, 450) << kBande << 0;
    QTest::newRow("case reponse, derniere ligne") << QPoint(290, 493) << kCase << 0;

    QTest::newRow("Z, trait du haut") << QPoint(150, 102) << kZ << 0;
    QTest::newRow("Z, diagonale") << QPoint(391, 177) << kZ << 0;
    QTest::newRow("Z, trait du bas") << QPoint(450, 374) << kZ << 0;
    QTest::newRow("Z, bout arrondi") << QPoint(97, 97) << kZ << 0;
    QTest::newRow("hors du bout arrondi") << QPoint(96, 92) << kFond << 0;

    QTest::newRow("tige sur la bande") << QPoint(290, 270) << kTigeSurBande << 1;
    QTest::newRow("tige, premiere colonne") << QPoint(286, 270) << kTigeSurBande << 1;
    QTest::newRow("avant la tige") << QPoint(285, 270) << kBande << 0;
    QTest::newRow("tige, derniere colonne") << QPoint(295, 270) << kTigeSurBande << 1;
    QTest::newRow("apres la tige") << QPoint(296, 270) << kBande << 0;
    QTest::newRow("tige, derniere ligne") << QPoint(290, 410) << kTigeSurBande << 1;
    QTest::newRow("au-dessus du bout de la tige") << QPoint(291, 110) << kBande << 0;
    QTest::newRow("tige sur le Z, sous la tache") << QPoint(291, 121) << voile(kZ) << 1;
    // Here the stem's colour lies twice over the Z: the second pass turns 208, 206, 173 into 218,
    // 245, 191. The tolerance of 2 leaves room for rounding in both passes.
    QTest::newRow("tache claire, centre") << QPoint(291, 116) << voile(voile(kZ)) << 2;
    QTest::newRow("tache claire, haut") << QPoint(291, 113) << voile(voile(kZ)) << 2;

    // The frame is not the same width all round. In the 580 by 500 picture it covers x 0 to 4, x
    // 576 to 579, y 0 to 3 and y 494 to 499, which makes 5, 4, 4 and 6 pixels.
    QTest::newRow("cadre gauche, 5e colonne") << QPoint(4, 250) << kCadre << 0;
    QTest::newRow("apres le cadre gauche") << QPoint(5, 250) << kFond << 0;
    QTest::newRow("avant le cadre droit") << QPoint(575, 250) << kFond << 0;
    QTest::newRow("cadre droit, 4e colonne") << QPoint(576, 250) << kCadre << 0;
    QTest::newRow("cadre haut, 4e ligne") << QPoint(290, 3) << kCadre << 0;
    QTest::newRow("sous le cadre haut") << QPoint(290, 4) << kFond << 0;
    QTest::newRow("cadre bas, 6e ligne") << QPoint(290, 494) << kCadre << 0;
}

// Checks the painting function and the widget that shows it, which must not differ.
void TestImageZ::couleursDeLImage()
{
    QFETCH(QPoint, point);
    QFETCH(QColor, attendu);
    QFETCH(int, tolerance);

    const QImage image = imageZ(1.0);
    const QColor peint = image.pixelColor(point);
    QVERIFY2(proche(peint, attendu, tolerance),
             "painted " + decrire(peint) + ", expected " + decrire(attendu));

    ImageZ widget;
    QCOMPARE(widget.minimumSize(), QSize(580, 500));
    QCOMPARE(widget.maximumSize(), QSize(580, 500));
    // grab() renders the widget without showing it. The size check comes first because the same
    // point can only be read in both images if the capture has one pixel per unit; the colours
    // must then match exactly, whatever the row's tolerance.
    const QImage capture = widget.grab().toImage();
    QCOMPARE(capture.size(), QSize(580, 500));
    QCOMPARE(capture.pixelColor(point), peint);
}

void TestImageZ::resteNetADoubleResolution_data()
{
    QTest::addColumn<QPoint>("dedans");
    QTest::addColumn<QPoint>("dehors");
    QTest::addColumn<QColor>("couleurDehors");

    QTest::newRow("cadre gauche, 10 pixels") << QPoint(9, 500) << QPoint(10, 500) << kFond;
    QTest::newRow("cadre bas, 12 pixels") << QPoint(580, 988) << QPoint(580, 987) << kCase;
}

void TestImageZ::resteNetADoubleResolution()
{
    QFETCH(QPoint, dedans);
    QFETCH(QPoint, dehors);
    QFETCH(QColor, couleurDehors);

    const QImage image = imageZ(2.0);
    QCOMPARE(image.size(), QSize(1160, 1000));
    // Both sides of the edge are compared exactly, so a small picture enlarged with smoothing,
    // which mixes neighbouring colours, would not pass.
    QCOMPARE(image.pixelColor(dedans), kCadre);
    QCOMPARE(image.pixelColor(dehors), couleurDehors);
}

void TestImageZ::tailleDesPixmaps_data()
{
    QTest::addColumn<QPixmap>("pixmap");
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<int>("cote");

    // The rows that give no argument also pin the default ratio at 1.
    QTest::newRow("logo") << logo() << 1.0 << 126;
    QTest::newRow("logo x2") << logo(2.0) << 2.0 << 126;
    QTest::newRow("a propos") << imageAPropos() << 1.0 << 60;
    QTest::newRow("a propos x2") << imageAPropos(2.0) << 2.0 << 60;
}

void TestImageZ::tailleDesPixmaps()
{
    QFETCH(QPixmap, pixmap);
    QFETCH(qreal, dpr);
    QFETCH(int, cote);

    // cote is in device-independent units: logo(2.0) must hold 252 by 252 pixels and still take up
    // 126 by 126. With the right pixels but no ratio set, it would show at twice its size.
    QCOMPARE(pixmap.devicePixelRatio(), dpr);
    QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(cote, cote));
    QCOMPARE(pixmap.size(), QSize(cote, cote) * dpr);
}

void TestImageZ::logoOpaque()
{
    for (const qreal dpr : {1.0, 2.0}) {
        const QImage image = logo(dpr).toImage();
        // An alpha channel is refused even if its pixels are all opaque, so the format is checked
        // as well as the corner.
        QVERIFY(!image.hasAlphaChannel());
        QCOMPARE(image.pixelColor(0, 0).alpha(), 255);
    }
}

void TestImageZ::logoDessine_data()
{
    QTest::addColumn<QPointF>("point"); // in the logo's 126-unit square
    QTest::addColumn<QColor>("attendu");
    // These three are the same colours as kZ, kFond and kCase, written here in red, green, blue
    // order.
    const QColor z(157, 12, 80);
    const QColor chiffre(0, 32, 64);
    const QColor pastille(221, 255, 196);
    // Where pieces of one line overlap (a corner, a round end, the 3's middle), a piece turning
    // the wrong way would leave a hole.
    QTest::newRow("Z, coin du haut") << QPointF(98, 34) << z;
    QTest::newRow("Z, coin du bas") << QPointF(28, 92) << z;
    QTest::newRow("Z, trait du haut") << QPointF(63, 32) << z;
    QTest::newRow("Z, hors du coin arrondi") << QPointF(104, 28) << QColor(255, 243, 212);
    QTest::newRow("flèche, aile") << QPointF(63, 102) << z;
    QTest::newRow("pastille, bord") << QPointF(46, 30) << QColor(46, 139, 87);
    QTest::newRow("pastille, fond") << QPointF(29, 43) << pastille;
    QTest::newRow("3, arc du haut") << QPointF(34, 24) << chiffre;
    QTest::newRow("3, milieu") << QPointF(29, 29) << chiffre;
    QTest::newRow("3, creux") << QPointF(24, 29) << pastille;
    QTest::newRow("7, coin") << QPointF(102, 85) << chiffre;
}

void TestImageZ::logoDessine()
{
    QFETCH(QPointF, point);
    QFETCH(QColor, attendu);
    for (const qreal dpr : {1.0, 2.0}) {
        // Multiplying by the ratio reads the same spot of the drawing at both sizes: (98, 34) is
        // looked up at (196, 68) when dpr is 2. The tolerance of 12 leaves room for smoothing near
        // an edge.
        const QColor peint = logo(dpr).toImage().pixelColor((point * dpr).toPoint());
        QVERIFY2(proche(peint, attendu, 12), "x" + QByteArray::number(dpr) + ": painted " +
                                                 decrire(peint) + ", expected " + decrire(attendu));
    }
}

void TestImageZ::imageAProposTeintes_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("alpha");
    // Opaque points: the channel that stays under half of each of the two others.
    QTest::addColumn<int>("canalFaible");

    // -1 goes with a transparent point, where only alpha is checked because the colour says
    // nothing.
    QTest::newRow("coin haut gauche") << QPoint(0, 0) << 0 << -1;
    QTest::newRow("coin haut droit") << QPoint(59, 0) << 0 << -1;
    QTest::newRow("coin bas gauche") << QPoint(0, 59) << 0 << -1;
    QTest::newRow("coin bas droit") << QPoint(59, 59) << 0 << -1;
    QTest::newRow("disque magenta, a gauche") << QPoint(6, 30) << 255 << 1;
    QTest::newRow("disque magenta, en bas") << QPoint(30, 54) << 255 << 1;
    QTest::newRow("point du i, turquoise") << QPoint(30, 16) << 255 << 0;
    QTest::newRow("jambage du i, turquoise") << QPoint(30, 36) << 255 << 0;
    QTest::newRow("pied du i, turquoise") << QPoint(30, 45) << 255 << 0;
}

void TestImageZ::imageAProposTeintes()
{
    QFETCH(QPoint, point);
    QFETCH(int, alpha);
    QFETCH(int, canalFaible);

    const QImage image = imageAPropos().toImage();
    QVERIFY(image.hasAlphaChannel());
    const QColor c = image.pixelColor(point);
    QCOMPARE(c.alpha(), alpha);
    const int canaux[] = {c.red(), c.green(), c.blue()};
    // Checks a hue rather than an exact colour. For magenta canalFaible is 1, so red and blue must
    // each be more than twice green; for turquoise it is 0, so green and blue must each be more
    // than twice red. With -1 the loop does not start.
    for (int i = 0; i < 3 && canalFaible >= 0; ++i)
        if (i != canalFaible)
            QVERIFY2(canaux[i] > 2 * canaux[canalFaible], decrire(c));
}

void TestImageZ::iconeDessineeAChaqueTaille_data()
{
    QTest::addColumn<int>("taille");
    QTest::addColumn<bool>("fenetre"); // handed to X with the window, or only in the theme
    // iconeApplication() must list these sizes and must not list the two below, which imageIcone()
    // still has to draw.
    for (const int taille : {16, 22, 24, 32, 48, 64})
        QTest::addRow("%d", taille) << taille << true;
    QTest::newRow("128, thème seulement") << 128 << false;
    QTest::newRow("256, thème seulement") << 256 << false;
}

void TestImageZ::iconeDessineeAChaqueTaille()
{
    QFETCH(int, taille);
    QFETCH(bool, fenetre);

    // The icon's pixmaps are asked for at ratio 1 further down, so that each one can be compared
    // pixel for pixel with imageIcone() of the same width.
    const QIcon icone = iconeApplication();
    QCOMPARE(icone.availableSizes().contains(QSize(taille, taille)), fenetre);
    const QImage image = imageIcone(taille);
    QCOMPARE(image.size(), QSize(taille, taille));
    // Rounded corners show the desktop through; at 16 pixels the curve grazes the corner pixel.
    QVERIFY(image.pixelColor(0, 0).alpha() <= 2);
    QVERIFY(image.pixelColor(taille - 1, taille - 1).alpha() <= 2);
    QCOMPARE(image.pixelColor(taille / 2, taille / 2).alpha(), 255);
    // Each size of the window's icon is drawn for it, not scaled from another.
    for (const QSize& cote : icone.availableSizes())
        QCOMPARE(icone.pixmap(cote, 1.0).toImage(), imageIcone(cote.width()));
}

QTEST_MAIN(TestImageZ)
// The largest difference between two images of one size, over every pixel and channel.
int ecartMaximal(const QImage& a, const QImage& b)
{
    // A channel can differ by 255 at most, so 256 fails any tolerance. Returning here also keeps
    // the loops, which run over a's size, from reading outside b.
    if (a.size() != b.size())
        return 256;
    int ecart = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            ecart = std::max({ecart, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return ecart;
}

void TestImageZ::casesDessineesCommeParFusion_data()
{
    QTest::addColumn<QSize>("taille");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<QColor>("fond");
    QTest::addColumn<qreal>("dpr");
    // The first three rows keep one size and change one thing at a time, first the focus and then
    // the colour.
    QTest::newRow("case réponse") << QSize(70, 44) << false << QColor(Qt::white) << 1.0;
    QTest::newRow("case réponse, avec le focus")
        << QSize(70, 44) << true << QColor(Qt::white) << 1.0;
    QTest::newRow("réponse fausse, en rouge") << QSize(70, 44) << true << QColor(Qt::red) << 1.0;
    QTest::newRow("case de saut, zoom double") << QSize(57, 33) << false << QColor(0xFCDAFB) << 2.0;
}

void TestImageZ::casesDessineesCommeParFusion()
{
    QFETCH(QSize, taille);
    QFETCH(bool, focus);
    QFETCH(QColor, fond);
    QFETCH(qreal, dpr);

    // Drawn by Fusion itself, then three times through the game's style (straight, drawn and
    // kept, copied): the same look every time. One style for every row, so that a copy of
    // another row's look would show.
    static StyleJeu jeu;
    // setStyle() does not take ownership of the style, so this pointer must outlive the boxes that
    // dessiner builds with it.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const auto dessiner = [&](QStyle* style) {
        QLineEdit boite(QStringLiteral("57"));
        boite.setStyle(style);
        QPalette palette = boite.palette();
        palette.setColor(QPalette::Base, fond);
        boite.setPalette(palette);
        boite.resize(taille);
        // At ratio 2 a box of 57 by 33 gets 114 by 66 pixels. The ratio is set before the painter
        // opens, so that drawing stays in logical units, and the fill is needed because a new
        // QImage holds undefined pixels.
        QImage image(taille * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QStyleOptionFrame option;
        // initFrom() copies the box's palette, state and rectangle. The palette must therefore be
        // set before it, and the rectangle and focus flag after it, or they would be overwritten.
        // The box is never shown, so its focus has to be set by hand.
        option.initFrom(&boite);
        option.rect = QRect(QPoint(1, 1), taille - QSize(2, 2)); // not at the painter's origin
        option.lineWidth = 1;
        if (focus)
            option.state |= QStyle::State_HasFocus;
        QPainter p(&image);
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, &boite);
        return image;
    };
    const QImage attendu = dessiner(fusion.get());
    // Copied over the box, the frame's soft edges may round a step or two apart: never more.
    for (int fois = 0; fois < 3; ++fois)
        QVERIFY2(ecartMaximal(dessiner(&jeu), attendu) <= 2, qPrintable(QString::number(fois)));
}

#include "tst_imagez.moc"
