// The zoom of "Affichage": the whole window scaled alike at each step, drawn sharp, remembered
// between runs; and where the window goes on screens of every size. Run on a 1920 × 1080 screen.
#include "fenetre.h"
#include "game/annonces.h"
#include "players/attente.h"
#include "players/dossiereleves.h"
#include "players/verrou.h"
#include "ui/annonce.h"
#include "ui/couleurs.h"
#include "ui/imagez.h"
#include "ui/zoom.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>

#include <sys/stat.h>

namespace {

// Size of the whole window at 100 %, menu bar included: the client area starts 19 pixels down
// inside it. Every expected window size below is scaled from it.
constexpr QSize kBase(779, 668);

// Rounds halves away from zero, so 779 at 1.5 is 1168.5 and becomes 1169. The expected sizes match
// only if the window's own scaling rounds the same way.
int fois(int v, qreal f)
{
    return static_cast<int>(std::lround(v * f));
}

// Position and size are rounded separately, so the right edge can be a pixel off the scaled right
// edge: x 35 and width 35 at 1.5 give 53 + 53 = 106, not 105.
QRect fois(const QRect& r, qreal f)
{
    return {fois(r.x(), f), fois(r.y(), f), fois(r.width(), f), fois(r.height(), f)};
}

} // namespace

// Qt Test runs the private slots, feeding each one the rows of its _data twin when it has one. The
// first two tests call the step and placement functions with plain numbers; the others build a
// real Fenetre, change the step through its zoom object and measure the widgets. Each window reads
// the settings folder that init() has just emptied, so it must be created after any value the test
// wants it to find.
class TestZoom : public QObject {
    Q_OBJECT
private slots:
    void init();

    void palierDeDepart_data();
    void palierDeDepart();
    void placeALEcran_data();
    void placeALEcran();

    void toutGranditPareil_data();
    void toutGranditPareil();
    void imageZNetteAChaquePalier_data();
    void imageZNetteAChaquePalier();
    void palierGardePourLaProchaineFois();
    void ajustementChoisiSeulQuandTropPetit();
    void zoomGardeLaFenetreDansLEspaceDeTravail();
    void ligneDAccueilEntiere_data();
    void ligneDAccueilEntiere();

private:
    // Owns the settings folder and deletes it on replacement or destruction, so it has to outlive
    // every window and QSettings of the running test.
    std::unique_ptr<QTemporaryDir> m_reglages;
};

// Runs before each data row too, so a step saved by the "150 %" row is not found by the "200 %"
// row.
void TestZoom::init()
{
    // Each test starts with no saved settings of its own, and never touches the user's.
    m_reglages = std::make_unique<QTemporaryDir>();
    // QSettings keeps the folder it found first: tell it the new one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_reglages->path());
}

void TestZoom::palierDeDepart_data()
{
    QTest::addColumn<int>("enregistre"); // -1: nothing saved
    QTest::addColumn<QSize>("travail");
    QTest::addColumn<int>("attendu");
    const int cent = int(PasZoom::Cent), cent50 = int(PasZoom::CentCinquante),
              deux = int(PasZoom::Deux), ajuste = int(PasZoom::Ajuste);
    QTest::newRow("rien, grand écran") << -1 << QSize(1280, 994) << cent;
    // The limit is inclusive: a work area of exactly 779 × 668 still takes 100 %, and one row of
    // pixels less goes to the fitting step.
    QTest::newRow("rien, juste assez") << -1 << QSize(779, 668) << cent;
    QTest::newRow("rien, netbook") << -1 << QSize(1024, 570) << ajuste;
    QTest::newRow("rien, un pixel de trop") << -1 << QSize(779, 667) << ajuste;
    QTest::newRow("150 sur projecteur") << cent50 << QSize(1920, 1050) << cent50;
    // 200 % needs 1558 × 1336, taller than 1050, while 150 % needs 1169 × 1002 and is kept in the
    // row above.
    QTest::newRow("200 sur projecteur") << deux << QSize(1920, 1050) << ajuste;
    QTest::newRow("150 sur netbook") << cent50 << QSize(1024, 570) << ajuste;
    // A saved fitting step stays even where 100 % would fit: only a missing choice leads to 100 %.
    QTest::newRow("ajuster") << ajuste << QSize(1280, 994) << ajuste;
}

void TestZoom::palierDeDepart()
{
    QFETCH(int, enregistre);
    QFETCH(QSize, travail);
    // The -1 of the table becomes an empty optional here, before any cast to PasZoom.
    const auto pas =
        pasDeDepart(enregistre < 0 ? std::nullopt : std::optional(static_cast<PasZoom>(enregistre)),
                    kBase, travail);
    QTEST(int(pas), "attendu");
    // Whatever the step, the window fits once it is applied.
    const qreal f = facteurZoom(pas, kBase, travail);
    QVERIFY(fois(kBase.width(), f) <= travail.width());
    QVERIFY(fois(kBase.height(), f) <= travail.height());
}

void TestZoom::placeALEcran_data()
{
    QTest::addColumn<QRect>("ecran");
    QTest::addColumn<QRect>("travail");
    QTest::addColumn<QSize>("taille");
    QTest::addColumn<QPoint>("attendu");
    // Centred on the whole screen, not on the work area: (1024 - 668) / 2 = 178, where the work
    // area's height would give 163. The odd half pixel in x is dropped: 501 / 2 gives 250.
    QTest::newRow("centrée") << QRect(0, 0, 1280, 1024) << QRect(0, 0, 1280, 994) << kBase
                             << QPoint(250, 178);
    QTest::newRow("netbook, barre en bas")
        << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 570) << kBase << QPoint(122, 0);
    // Centring would give y = -34, so the top is held at the work area's first row, 30, although
    // the bottom then passes its end.
    QTest::newRow("netbook, barre en haut")
        << QRect(0, 0, 1024, 600) << QRect(0, 30, 1024, 570) << kBase << QPoint(122, 30);
    // Centring gives x = 10, under the bar, so x moves to 48. The window is wider than the 752
    // pixels left, and the left edge wins over the right.
    QTest::newRow("barre à gauche, fenêtre large")
        << QRect(0, 0, 800, 700) << QRect(48, 0, 752, 700) << kBase << QPoint(48, 16);
    // The screen's own origin counts: 1280 + (1920 - 1169) / 2 = 1655.
    QTest::newRow("second écran") << QRect(1280, 0, 1920, 1080) << QRect(1280, 0, 1920, 1050)
                                  << QSize(1169, 1002) << QPoint(1655, 39);
    QTest::newRow("trop grande : coin haut gauche")
        << QRect(0, 0, 640, 480) << QRect(0, 20, 640, 460) << kBase << QPoint(0, 20);
}

void TestZoom::placeALEcran()
{
    QFETCH(QRect, ecran);
    QFETCH(QRect, travail);
    QFETCH(QSize, taille);
    QTEST(placeFenetre(ecran, travail, taille), "attendu");
}

void TestZoom::toutGranditPareil_data()
{
    QTest::addColumn<int>("pas");
    QTest::addColumn<qreal>("facteur");
    QTest::newRow("150 %") << int(PasZoom::CentCinquante) << 1.5;
    QTest::newRow("200 %") << int(PasZoom::Deux) << 2.0;
    QTest::newRow("100 % après 200 %") << int(PasZoom::Cent) << 1.0;
}

void TestZoom::toutGranditPareil()
{
    QFETCH(int, pas);
    QFETCH(qreal, facteur);
    Fenetre w;
    // Recorded at 100 %, the layout.
    QList<std::tuple<QWidget*, QRect, int>> avant;
    // Each geometry is relative to the widget's parent, so one factor applies at any depth of
    // nesting.
    for (QWidget* x :
         QList<QWidget*>{w.f->Image1, w.f->Edit1, w.f->Edit9, w.f->Panel1, w.f->gauge, w.f->BitBtn5,
                         w.f->Entree, w.f->ComboBox1, w.f->Memo1, w.f->Button5})
        avant.append({x, x->geometry(), x->font().pixelSize()});
    // The menu font is measured in points, unlike the pixel sizes above, and is expected to scale
    // without rounding.
    const int policeMenu = w.f->MenuItem3->font().pointSize();
    // A new window with no saved step already opens at 100 %. Going through 200 % first proves
    // that coming back restores the recorded layout exactly, with no rounding left over.
    if (pas == int(PasZoom::Cent))
        w.f->zoom->action(PasZoom::Deux)->trigger();
    w.f->zoom->action(static_cast<PasZoom>(pas))->trigger();
    QApplication::processEvents();

    QCOMPARE(w.f->size(), QSize(fois(779, facteur), fois(668, facteur)));
    QCOMPARE(w.f->MainMenu1->height(), fois(19, facteur));
    QCOMPARE(w.f->client->mapTo(w.f, QPoint(0, 0)), QPoint(0, fois(19, facteur)));
    for (const auto& [x, g, pixels] : avant) {
        QCOMPARE(x->geometry(), fois(g, facteur));
        // pixelSize() is -1 for a font set in points, which leaves nothing to compare.
        if (pixels > 0)
            QCOMPARE(x->font().pixelSize(), fois(pixels, facteur));
    }
    QCOMPARE(w.f->MenuItem3->font().pointSizeF(), policeMenu * facteur);
    // Labels size themselves to their scaled text.
    QCOMPARE(w.f->Label1->pos(), QPoint(fois(35, facteur), fois(8, facteur)));
    QCOMPARE(w.f->Label1->size(), w.f->Label1->sizeHint());
    QCOMPARE(w.f->Label1->font().pixelSize(), fois(21, facteur));
    QVERIFY(w.f->zoom->action(static_cast<PasZoom>(pas))->isChecked());
}

void TestZoom::imageZNetteAChaquePalier_data()
{
    QTest::addColumn<int>("pas");
    QTest::addColumn<qreal>("facteur");
    QTest::newRow("100 %") << int(PasZoom::Cent) << 1.0;
    QTest::newRow("150 %") << int(PasZoom::CentCinquante) << 1.5;
    QTest::newRow("200 %") << int(PasZoom::Deux) << 2.0;
}

void TestZoom::imageZNetteAChaquePalier()
{
    QFETCH(int, pas);
    QFETCH(qreal, facteur);
    Fenetre w;
    w.f->Entree->hide();
    w.f->zoom->action(static_cast<PasZoom>(pas))->trigger();
    QApplication::processEvents();
    // RGB32 makes every pixel opaque, so it compares directly with the value of QColor::rgb().
    const QImage image = w.f->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(fois(580, facteur), fois(500, facteur)));
    // A row below the Z's strokes crosses only flat areas: the frame, the background, the band
    // and the answer's box. Drawn at the zoom's size, every pixel is one of their colours; a
    // picture stretched from 580 × 500 would blend them at each edge.
    const QList<QRgb> aplats = {couleur(palette::kJauge).rgb(), couleur(palette::kFondZ).rgb(),
                                couleur(palette::kBandeZ).rgb(),
                                couleur(palette::kCaseReponseZ).rgb()};
    // 450 becomes 675 at 150 % and 900 at 200 %, the same place in the picture each time.
    const int y = fois(450, facteur);
    int changements = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        QVERIFY2(aplats.contains(c),
                 qPrintable(QStringLiteral("x = %1 : %2").arg(x).arg(QColor(c).name())));
        if (x > 0 && c != image.pixel(x - 1, y))
            ++changements;
    }
    // The colour check alone would accept a picture of one flat colour. Six changes mean seven
    // runs along the row, so a missing area or a stray line fails.
    QCOMPARE(changements, 6);
    // The band starts where the layout puts it, scaled.
    QCOMPARE(image.pixel(fois(181, facteur) + 1, y), couleur(palette::kBandeZ).rgb());
    QCOMPARE(image.pixel(fois(181, facteur) - 2, y), couleur(palette::kFondZ).rgb());
}

void TestZoom::palierGardePourLaProchaineFois()
{
    {
        // The inner scope destroys this window before the settings are read and the second one
        // opens, as between two runs.
        Fenetre w;
        QCOMPARE(w.f->size(), kBase);
        w.f->zoom->action(PasZoom::CentCinquante)->trigger();
        QCOMPARE(w.f->size(), QSize(1169, 1002));
    }
    QSettings lu(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("complements"),
                 QStringLiteral("complements"));
    QCOMPARE(lu.value(QStringLiteral("affichage/zoom")).toString(), QStringLiteral("150"));
    // Proves that the value came from the temporary folder, not from the user's own settings.
    QVERIFY(QFileInfo(lu.fileName()).absoluteFilePath().startsWith(m_reglages->path()));
    Fenetre encore;
    QCOMPARE(encore.f->size(), QSize(1169, 1002));
    QVERIFY(encore.f->zoom->action(PasZoom::CentCinquante)->isChecked());
    // The restored step must reach the contents as well, not just the window's size.
    QCOMPARE(encore.f->Edit1->font().pixelSize(), 80);
}

void TestZoom::ajustementChoisiSeulQuandTropPetit()
{
    // 200 % saved on this 1920 × 1080 screen: 1558 × 1336 would not fit, the fitting step is
    // taken, and is not saved over the teacher's choice.
    {
        // The temporary QSettings is destroyed at the end of the statement, which writes the value
        // out before the window looks for it.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("complements"),
                  QStringLiteral("complements"))
            .setValue(QStringLiteral("affichage/zoom"), QStringLiteral("200"));
    }
    Fenetre w;
    const QRect travail = w.f->screen()->availableGeometry();
    QVERIFY(w.f->zoom->action(PasZoom::Ajuste)->isChecked());
    QCOMPARE(w.f->zoom->facteur(), facteurAjuste(kBase, travail.size()));
    QVERIFY(travail.contains(w.f->frameGeometry()));
    QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("complements"),
                       QStringLiteral("complements"))
                 .value(QStringLiteral("affichage/zoom"))
                 .toString(),
             QStringLiteral("200"));
}

void TestZoom::zoomGardeLaFenetreDansLEspaceDeTravail()
{
    Fenetre w;
    const QRect travail = w.f->screen()->availableGeometry();
    // 100 % comes last so that placement is also checked after the window shrinks.
    for (PasZoom pas : {PasZoom::CentCinquante, PasZoom::Ajuste, PasZoom::Cent}) {
        w.f->zoom->action(pas)->trigger();
        QVERIFY2(travail.contains(w.f->frameGeometry()),
                 qPrintable(QStringLiteral("%1").arg(int(pas))));
        // The work area is passed as the screen too, so the expected place is centred in the work
        // area. placeFenetre gives a top left corner; adding rect().center() turns it into the
        // window's centre.
        QCOMPARE(w.f->frameGeometry().center(),
                 placeFenetre(travail, travail, w.f->size()) + w.f->rect().center());
    }
}

// The main it generates finds the tests through the class's slots, so those defined further down
// run as well.
QTEST_MAIN(TestZoom)
void TestZoom::ligneDAccueilEntiere_data()
{
    QTest::addColumn<int>("pas");
    QTest::addColumn<QSize>("travail"); // the screen's work area
    // 600 is less than the 668 of the layout, so this row goes below 100 %.
    QTest::newRow("1024 × 600, fitted") << int(PasZoom::Ajuste) << QSize(1024, 600);
    QTest::newRow("1280 × 1024, 100 %") << int(PasZoom::Cent) << QSize(1280, 984);
    QTest::newRow("1920 × 1080, 150 %") << int(PasZoom::CentCinquante) << QSize(1920, 1040);
    QTest::newRow("2560 × 1440, 200 %") << int(PasZoom::Deux) << QSize(2560, 1400);
    QTest::newRow("3840 × 2160, fitted") << int(PasZoom::Ajuste) << QSize(3840, 2120);
}

// Every message of the entry panel's line, at its longest with the names a class uses, is
// whole in its place: nothing hidden behind the roster box.
void TestZoom::ligneDAccueilEntiere()
{
    QFETCH(int, pas);
    QFETCH(QSize, travail);
    const QString nom = QStringLiteral("Marie-Charlotte Delaforêt-Wąsowska"); // 34 letters
    Detenteur ailleurs{
        QStringLiteral("poste-salle-informatique-07"), {}, false, std::chrono::minutes(5)};
    Detenteur ici = ailleurs;
    ici.ici = true;
    // A class folder on a share whose path is long, with a link refused in it.
    QTemporaryDir racine;
    const QString classe =
        racine.filePath(QStringLiteral("srv/ecole-elementaire-jules-ferry/CE1-CE2"));
    QVERIFY(QDir().mkpath(classe));
    // The link is named Eleve and points back to the root folder, so the path built below passes
    // through it.
    QVERIFY(QFile::link(racine.path(), classe + QStringLiteral("/Eleve")));
    QCOMPARE(::chmod(QFile::encodeName(classe).constData(), 02775), 0);
    const QString dossier = classe + QStringLiteral("/Eleve/KAVRO/");
    const std::optional<QString> lien = dossierInutilisable(dossier);
    QVERIFY(lien);
    // The first reason has to be obtained before this point: the mode changes and the link goes,
    // so the second call meets a folder that is simply not there.
    QCOMPARE(::chmod(QFile::encodeName(classe).constData(), 0755), 0);
    QVERIFY(QFile::remove(classe + QStringLiteral("/Eleve")));
    const std::optional<QString> manquant = dossierInutilisable(dossier);
    QVERIFY(manquant);
    const QStringList messages{messageRetenu(nom, ailleurs),
                               messageRetenu(nom, ici),
                               *lien,
                               *manquant,
                               messageDossierAbsent(dossier),
                               messageAttenteAjoutee(12),
                               annonceInscription(nom)};

    Fenetre w;
    // The work area is given by hand, so a 3840 × 2160 screen can be tried on a smaller one.
    w.f->zoom->appliquer(static_cast<PasZoom>(pas), travail);
    QApplication::processEvents();
    Annonce* ligne = w.f->messageInscription;
    const QRect place = ligne->contentsRect();
    // bottom() is the last row inside the line, so the strict comparison means no shared row.
    QVERIFY(ligne->geometry().bottom() < w.f->ComboBox1->geometry().top());
    for (const QString& message : messages) {
        ligne->annoncer(message);
        const QFont police = ligne->policeDuTexte();
        // Still readable: at least two thirds of the line's own size.
        QVERIFY(police.pixelSize() * 3 >= ligne->font().pixelSize() * 2);
        QVERIFY2(hauteurTexte(police, message, place.width()) <= place.height(),
                 qPrintable(QStringLiteral("%1 px : %2").arg(police.pixelSize()).arg(message)));
    }
}

#include "tst_zoom.moc"
