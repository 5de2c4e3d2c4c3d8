/*
 * Checks the main window at start-up and after simple commands: layout, fonts and colours, menus,
 * tab order, the setting of an exercise, the picture's pixels, the timers, the backdrop and the
 * quit signal. Each test builds its own Fenetre, then calls slots or triggers menu actions
 * directly and reads the results back from the widgets (f), the game state (etat), the backdrop
 * (fond) and the recorded message boxes (boites). Tests that look at the play area hide the entry
 * panel first, because it covers that area and keeps its boxes hidden. Colours are written in
 * $BBGGRR order and go through couleur() before they are compared.
 */
#include "fenetre.h"
#include "ui/couleurs.h"
#include "ui/imagez.h"
#include "ui/reglages.h"

#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

class TestTForm1 : public QObject {
    Q_OBJECT
private slots:
    void widgetsAuDemarrage_data();
    void widgetsAuDemarrage();
    void fenetreAuDemarrage();
    void ordreDuMenu();
    void ordreDeTabulation();
    void proposerPoseUnExercice();
    void proposerApresUneVerificationFausse();
    void imageZALEcran_data();
    void imageZALEcran();
    void compteurAvance();
    void fondPleinEcran();
    void aProposLaisseTournerLHorloge();
    void commandesQuitter();
};

namespace {

// Stands in the width and height of a row's rectangle; the test looks at the width alone to choose
// between a fixed size and the size hint.
constexpr int kLibre = -1; // a label that sizes itself to its text

// Picks the palette role by the kind of widget, since Qt draws label text, button text and text in
// entry fields with different roles. Asking for the wrong one would compare a colour that is not
// on screen.
QPalette::ColorRole roleTexte(const QWidget* w)
{
    if (qobject_cast<const QLabel*>(w))
        return QPalette::WindowText;
    if (qobject_cast<const QPushButton*>(w))
        return QPalette::ButtonText;
    return QPalette::Text;
}

// The same choice for backgrounds: Base for entry fields, Button for buttons, and Window for the
// rest, such as the panels. The combo box falls under Window too, but its row gives -1 and is not
// checked.
QPalette::ColorRole roleFond(const QWidget* w)
{
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return QPalette::Base;
    if (qobject_cast<const QPushButton*>(w))
        return QPalette::Button;
    return QPalette::Window;
}

} // namespace

void TestTForm1::widgetsAuDemarrage_data()
{
    QTest::addColumn<QString>("parent");
    // The position is relative to the parent named in the row, not to the window.
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("police"); // face, pixels, style letters (b, i)
    // Blue comes first: 0x000080 is a dark red and 0xFF0000 a pure blue.
    QTest::addColumn<int>("couleur");    // $BBGGRR of the text, or -1
    QTest::addColumn<int>("fond");       // $BBGGRR of the background, or -1
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("actif");

    // The first argument serves twice, as the row's name and as the object name by which the test
    // finds the widget. Only the displayed text is taken as UTF-8, because it holds accents; the
    // other strings are plain ASCII.
    auto ligne = [](const char* nom, const char* parent, QRect place, const char* texte,
                    const char* police, int couleur, int fond, bool visible = true,
                    bool actif = true) {
        QTest::newRow(nom) << QString::fromLatin1(parent) << place << QString::fromUtf8(texte)
                           << QString::fromLatin1(police) << couleur << fond << visible << actif;
    };
    ligne("Label1", "client", {35, 8, kLibre, kLibre},
          "Après avoir complété le \"Z\", indiquer la différence entre les deux nombres donnés.",
          "Times New Roman 21", 0x000000, -1);
    // An empty font and the two -1 switch those checks off for this widget, while the empty text
    // is still compared.
    ligne("Image1", "client", {40, 72, 580, 500}, "", "", -1, -1);
    ligne("Label2", "client", {20, 600, kLibre, kLibre},
          "Combien pour aller de 67 à 123 ?  Réponse : ", "Arial 27", 0x000000, -1);
    ligne("Edit4", "client", {76, 341, 95, 44}, "0", "Arial 32", 0x000000, 0xDBFCBA);
    ligne("Edit9", "client", {76, 151, 95, 44}, "67", "Arial 35", 0x000080, 0x18EDF8);
    ligne("Edit1", "client", {268, 495, 124, 64}, "0", "Times New Roman 53 b", 0xFF0000, 0xFFFFFF,
          true, false);
    ligne("Edit8", "client", {296, 392, 70, 40}, "0", "Arial 32", 0xFF0000, 0xFCDAFB);
    ligne("Edit7", "client", {296, 271, 70, 40}, "0", "Arial 32", 0xFF0000, 0xFCDAFB);
    ligne("Edit6", "client", {296, 170, 70, 40}, "0", "Arial 32", 0xFF0000, 0xFCDAFB);
    ligne("Edit3", "client", {496, 194, 95, 44}, "0", "Arial 32", 0x000000, 0xBBFBE4);
    ligne("Edit5", "client", {496, 426, 95, 44}, "123", "Arial 35", 0x000080, 0xEACC22);
    ligne("Panel2", "client", {631, 504, 138, 70}, "", "", -1, 0xFFAEF9);
    // Placed inside Panel2, which stands at (631, 504), so (7, 12) here is (638, 516) in the
    // client area. The last two values say shown but disabled.
    ligne("BitBtn5", "Panel2", {7, 12, 124, 51}, "Vérifier", "Times New Roman 24 b", 0xFF00FF, -1,
          true, false);
    ligne("Panel1", "client", {632, 72, 137, 431}, "", "", -1, 0xFFAEF9);
    ligne("gauge", "Panel1", {8, 5, 120, 418}, "", "", -1, -1);
    ligne("commence", "client", {224, 240, 214, 121}, "Commencer", "Times New Roman 32 b", 0x0000FF,
          0xFF0000, false);
    ligne("Fini", "client", {140, 77, 363, 491}, "", "", -1, 0x00AA30, false);
    ligne("Label4", "Fini", {46, 224, kLibre, kLibre}, "Tu passes", "Times New Roman 32", 0x0000FF,
          -1);
    ligne("BitBtn2", "Fini", {125, 56, 112, 34}, "Continuer", "Times New Roman 21 b", 0x000000, -1);
    ligne("BitBtn3", "Fini", {114, 151, 134, 34}, "Autre joueur", "Times New Roman 21 b", 0x000000,
          -1);
    ligne("BitBtn4", "Fini", {125, 414, 112, 34}, "Quitter", "Times New Roman 19 i", 0x000000, -1);
    ligne("Entree", "client", {5, 6, 764, 638}, "", "", -1, 0xFFDDDD);
    ligne("Image2", "Entree", {3, 4, 126, 127}, "", "", -1, -1);
    ligne("Label3", "Entree", {11, 577, kLibre, kLibre},
          "Nombre de niveaux disponibles : 8 \nPassage au niveau suivant : 10 points minimum.",
          "Arial 15", 0x000000, -1);
    // No player is listed at start-up, so this text cannot be an entry of the list; currentText()
    // gives it from the combo box's edit line.
    ligne("ComboBox1", "Entree", {41, 364, 288, 44}, "Qui joue ?", "Times New Roman 32", 0x800080,
          -1);
    ligne("Memo1", "Entree", {344, 11, 409, 617}, "", "Times New Roman 16", 0x000000, 0xCFFFD0);
    ligne("BitBtn1", "Entree", {133, 431, 109, 92}, "Jouer", "Times New Roman 24 b", 0x000000, -1,
          true, false);
    ligne("Edit2", "Entree", {41, 156, 288, 29}, "Inscrire nouveau joueur ici.",
          "Times New Roman 21", 0x000000, 0xFDE9FE);
    ligne("Button5", "Entree", {139, 197, 93, 50}, "Inscrire", "Times New Roman 21 b", 0x000000,
          -1);
    ligne("ListBox1", "Entree", {476, 448, 100, 24}, "", "", -1, -1, false);
}

void TestTForm1::widgetsAuDemarrage()
{
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, texte);
    QFETCH(QString, police);
    QFETCH(int, couleur);
    QFETCH(int, fond);
    Fenetre w;
    // A widget that was renamed or removed makes this null, and the check after it stops the row
    // before anything is dereferenced.
    auto* widget = w.f->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->pos(), place.topLeft());
    if (place.width() != kLibre)
        QCOMPARE(widget->size(), place.size());
    else
        QCOMPARE(widget->size(), widget->sizeHint());

    // Stays empty for a widget of none of the kinds below, such as a panel, which agrees with the
    // empty text in its row.
    QString lu;
    if (auto* l = qobject_cast<QLabel*>(widget))
        lu = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(widget))
        lu = e->text();
    else if (auto* b = qobject_cast<QPushButton*>(widget))
        lu = b->text();
    else if (auto* c = qobject_cast<QComboBox*>(widget))
        lu = c->currentText();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(widget))
        lu = m->toPlainText();
    QCOMPARE(lu, texte);

    if (!police.isEmpty()) {
        const QStringList p = police.split(u' ');
        // The last word is a style only if it is a single letter. "Times New Roman 24 b" gives the
        // style b, then the size 24 and the face "Times New Roman"; in "Arial 27" the last word
        // starts with a digit, so there is no style.
        const QString style = p.last().front().isLetter() && p.size() > 2 &&
                                      !p.last().front().isDigit() && p.last().size() == 1
                                  ? p.last()
                                  : QString();
        const QStringList sansStyle = style.isEmpty() ? p : p.mid(0, p.size() - 1);
        QCOMPARE(widget->font().family(), sansStyle.mid(0, sansStyle.size() - 1).join(u' '));
        QCOMPARE(widget->font().pixelSize(), sansStyle.last().toInt());
        // Without a style letter both comparisons expect false, so a font that turned bold or
        // italic by mistake is caught.
        QCOMPARE(widget->font().bold(), style == QLatin1String("b"));
        QCOMPARE(widget->font().italic(), style == QLatin1String("i"));
    }
    // The Active group is named because the short form of color() answers for the widget's current
    // state, which for Edit1, disabled at start-up, would be the Disabled colour.
    if (couleur >= 0)
        QCOMPARE(widget->palette().color(QPalette::Active, roleTexte(widget)),
                 ::couleur(quint32(couleur)));
    if (fond >= 0)
        QCOMPARE(widget->palette().color(roleFond(widget)), ::couleur(quint32(fond)));
    // The play area lies hidden under the entry panel while it is shown, so that nothing there
    // takes the Tab key or is reported to screen readers; it shows as laid out once the panel
    // has gone.
    QFETCH(bool, visible);
    // Only direct children of the client area count. BitBtn5 belongs to Panel2 and is not hidden
    // itself; it merely disappears with its parent.
    const bool sousLAccueil = widget->parentWidget() == w.f->client && widget != w.f->Entree &&
                              widget != w.f->Fini && widget != w.f->commence;
    // isHidden() tells whether the widget itself was hidden, whatever its parents do. isVisible()
    // would be false for the children of Fini, whose rows say true, as long as that panel is
    // hidden.
    QCOMPARE(!widget->isHidden(), visible && !sousLAccueil);
    if (sousLAccueil) {
        w.f->Entree->hide();
        QCOMPARE(!widget->isHidden(), visible);
    }
    QTEST(widget->isEnabled(), "actif");
}

void TestTForm1::fenetreAuDemarrage()
{
    Fenetre w;
    QCOMPARE(w.f->size(), QSize(779, 668));
    QCOMPARE(w.f->client->size(), QSize(779, 649));
    // The client area starts below the menu bar: 668 - 649 = 19 pixels.
    QCOMPARE(w.f->client->mapTo(w.f, QPoint(0, 0)), QPoint(0, 19));
    QVERIFY(w.f->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(w.f->windowFlags() & Qt::WindowStaysOnTopHint));
    QCOMPARE(
        w.f->windowTitle(),
        QStringLiteral("Trouver la différence entre deux nombres par compléments successifs."));
    QCOMPARE(w.f->client->palette().color(QPalette::Window), couleur(0xFFAEF9));
    QCOMPARE(w.f->frameGeometry().center(), w.f->screen()->geometry().center());
    QCOMPARE(w.etat->joueur, QStringLiteral("null"));
    QVERIFY(w.f->Edit9->isReadOnly());
    QVERIFY(w.f->Edit5->isReadOnly());
    QCOMPARE(w.f->Edit1->maxLength(), 3);
    QCOMPARE(w.f->Edit1->alignment(), Qt::AlignCenter);
    // Timer1 runs from the start and drives the counter checked in compteurAvance; the other two
    // timers must wait.
    QVERIFY(w.f->Timer1->isActive());
    QCOMPARE(w.f->Timer1->interval(), 456);
    QVERIFY(!w.f->Timer2->isActive());
    QCOMPARE(w.f->Timer2->interval(), 1000);
    QVERIFY(!w.f->Timer3->isActive());
    QVERIFY(!w.fond->isVisible());
    QVERIFY(!w.fond->isEnabled());
    // The first start made the data folder.
    QVERIFY(QFileInfo(QStringLiteral("Eleve/KAVRO")).isDir());
    QCOMPARE(w.f->ComboBox1->count(), 0);
    // Labels lie under the boxes and panels: the entry panel covers the play area.
    QCOMPARE(w.f->client->childAt(330, 300), w.f->Entree);
    QCOMPARE(w.f->Image2->toolTip(), QString::fromUtf8(reglages::kSiteWeb));
    QCOMPARE(w.f->ComboBox1->itemDelegate()->sizeHint({}, {}).height(), 36);
}

void TestTForm1::ordreDuMenu()
{
    Fenetre w;
    // Lists the texts in menu order; a separator has no text and shows up as an empty string.
    auto titres = [](const QList<QAction*>& actions) {
        QStringList t;
        for (const QAction* a : actions)
            t << a->text();
        return t;
    };
    QCOMPARE(titres(w.f->MainMenu1->actions()), (QStringList{"Fichier", "Information"}));
    QCOMPARE(titres(w.f->MenuItem3->actions()),
             (QStringList{"Niveau précédent", "Niveau suivant", "Changer de joueur", "Affichage",
                          "Quitter"}));
    // The zoom's steps follow the backdrop's two commands, one of them checked.
    QCOMPARE(titres(w.f->MenuItem8->actions()),
             (QStringList{"Fond plein écran", "Déplaçable", "", "Zoom 100 %", "Zoom 150 %",
                          "Zoom 200 %", "Ajuster à l'écran"}));
    QCOMPARE(titres(w.f->MenuItem1->actions()), QStringList{"A propos ..."});
    QVERIFY(!w.f->MenuItem2->icon().isNull());
    QCOMPARE(w.f->MenuItem2->icon().availableSizes().value(0), QSize(60, 60));
    QCOMPARE(
        w.f->MenuItem1->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, w.f->MenuItem1),
        60);
    for (QAction* a : w.f->findChildren<QAction*>()) {
        QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
        // The actions of a group and the separator of MenuItem8 are let through. Any other action
        // of the window must be neither checkable nor a separator.
        if (a->actionGroup() || (a->isSeparator() && w.f->MenuItem8->actions().contains(a)))
            continue;
        QVERIFY2(!a->isCheckable() && !a->isSeparator(), qPrintable(a->text()));
    }
}

void TestTForm1::ordreDeTabulation()
{
    Fenetre w;
    // Walks Qt's focus chain, which is a ring, from ComboBox1 until it comes back there, and notes
    // the named widgets that Tab can reach now. The body runs before the test, so the starting
    // widget is examined too.
    const auto ordre = [&w] {
        QStringList noms;
        QWidget* debut = w.f->ComboBox1;
        QWidget* courant = debut;
        do {
            if (courant->isVisible() && courant->isEnabled() &&
                courant->focusPolicy() & Qt::TabFocus && !courant->objectName().isEmpty())
                noms << courant->objectName();
            courant = courant->nextInFocusChain();
        } while (courant != debut);
        return noms;
    };
    // The boxes under the entry panel are hidden with it shown.
    QCOMPARE(ordre(), (QStringList{"ComboBox1", "Memo1", "Edit2", "Button5"}));
    w.f->Entree->hide();
    // ComboBox1, now out of sight, still belongs to the ring and can start the walk. Edit1 is
    // missing because it stays disabled until an exercise is set, while the read-only Edit5 and
    // Edit9 still take the focus.
    QCOMPARE(ordre(), (QStringList{"Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9"}));
}

void TestTForm1::proposerPoseUnExercice()
{
    Fenetre w;
    w.f->Entree->hide();
    w.etat->compteur = 13;
    w.f->seance.proposer();
    const EtatJeu& e = *w.etat;
    // For example, from 67 to 100 the difference to find is 33.
    QCOMPARE(e.difference, e.arrivee - e.depart);
    QVERIFY(e.arrivee >= 50 && e.arrivee <= 109);
    // The draw is noted in the first slot and the index moves on to 1, which is how a later draw
    // can avoid it.
    QCOMPARE(e.dejaFaits[0], e.tirage);
    QCOMPARE(e.indexDejaFaits, 1);
    QCOMPARE(w.f->Edit9->text(), QString::number(e.depart));
    QCOMPARE(w.f->Edit5->text(), QString::number(e.arrivee));
    for (QLineEdit* b : {w.f->Edit3, w.f->Edit4, w.f->Edit6, w.f->Edit7, w.f->Edit8})
        QCOMPARE(b->text(), QStringLiteral("0"));
    QCOMPARE(
        e.question,
        QStringLiteral("Combien pour aller de %1 à %2 ?  Réponse : ").arg(e.depart).arg(e.arrivee));
    QCOMPARE(w.f->Label2->text(), e.question);
    QCOMPARE(w.f->Edit1->text(), QStringLiteral("0"));
    QVERIFY(w.f->Edit1->isEnabled());
    QVERIFY(w.f->BitBtn5->isEnabled());
    QCOMPARE(QApplication::focusWidget(), w.f->Edit1);
    // The 0 is selected and has the focus, so the first digit typed replaces it.
    QCOMPARE(w.f->Edit1->selectedText(), QStringLiteral("0"));
}

void TestTForm1::proposerApresUneVerificationFausse()
{
    Fenetre w;
    w.f->Entree->hide();
    w.f->seance.proposer();
    // One more than the right answer is wrong whatever numbers were drawn.
    w.f->Edit1->setText(QString::number(w.etat->difference + 1));
    w.f->verifier();
    QCOMPARE(w.f->Edit1->palette().color(QPalette::Base), couleur(0x0000DD));
    QCOMPARE(w.f->Edit6->palette().color(QPalette::Base), couleur(0x0000DD));
    // From here the state is spoiled by hand: an answer marked right, the answer box and its
    // button disabled, and stray text in a helper box. The next proposer() must undo it all along
    // with the red backgrounds.
    w.etat->reponseJuste = 1;
    w.f->Edit1->setEnabled(false);
    w.f->BitBtn5->setEnabled(false);
    w.f->Edit7->setText(QStringLiteral("5."));

    w.f->seance.proposer();
    QCOMPARE(w.etat->reponseJuste, 0);
    QCOMPARE(w.f->Edit1->palette().color(QPalette::Base), couleur(0xFFFFFF));
    for (QLineEdit* b : {w.f->Edit6, w.f->Edit7, w.f->Edit8}) {
        QCOMPARE(b->palette().color(QPalette::Base), couleur(0xFCDAFB));
        QCOMPARE(b->text(), QStringLiteral("0"));
    }
    QVERIFY(w.f->Edit1->isEnabled());
    QVERIFY(w.f->BitBtn5->isEnabled());
    QCOMPARE(w.f->Label2->text(), w.etat->question);
    // The two exercises are different draws: the ring keeps the first from coming back.
    QCOMPARE(w.etat->indexDejaFaits, 2);
    QVERIFY(w.etat->dejaFaits[0] != w.etat->dejaFaits[1]);
}

void TestTForm1::imageZALEcran_data()
{
    QTest::addColumn<QPoint>("point"); // in the client area
    QTest::addColumn<int>("couleur");
    // The picture's corner is at (40, 72) in the client area, so most points are written as that
    // corner plus an offset inside the picture.
    QTest::newRow("background") << QPoint(40 + 20, 72 + 20) << 0x402000;
    QTest::newRow("band") << QPoint(40 + 200, 72 + 40) << 0x767B5A;
    // x = 40 + 225 = 265, just left of Edit1, which starts at 268: the point shows the picture and
    // not the entry box over it.
    QTest::newRow("answer box") << QPoint(40 + 225, 72 + 480) << 0xC4FFDD;
    QTest::newRow("Z top stroke") << QPoint(250, 180) << 0x500C9D;
    QTest::newRow("Z bottom stroke") << QPoint(250, 391) << 0x500C9D;
    QTest::newRow("frame, left") << QPoint(40 + 2, 72 + 250) << 0xAA10AA;
    QTest::newRow("frame, bottom") << QPoint(40 + 100, 72 + 497) << 0xAA10AA;
}

void TestTForm1::imageZALEcran()
{
    QFETCH(QPoint, point);
    QFETCH(int, couleur);
    Fenetre w;
    w.f->Entree->hide();
    // grab() draws the client area with its visible children, so the entry panel has to be gone
    // first. The point is then used directly as a pixel index, which holds at a device pixel ratio
    // of 1.
    const QImage image = w.f->client->grab().toImage();
    QCOMPARE(image.pixelColor(point), ::couleur(quint32(couleur)));
}

void TestTForm1::compteurAvance()
{
    Fenetre w;
    const int avant = w.etat->compteur;
    for (int i = 0; i < 7; ++i)
        w.f->seance.Timer1Timer();
    // Exactly seven, because no event loop runs between the calls and the real timer cannot add a
    // tick of its own.
    QCOMPARE(w.etat->compteur, avant + 7);
    // Now the loop runs, and with an interval of 456 ms the timer has time for several ticks
    // within 2 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(w.etat->compteur > avant + 7, 2000);
}

void TestTForm1::fondPleinEcran()
{
    Fenetre w;
    const QRect place = w.f->geometry();
    const QRect ecran = QGuiApplication::primaryScreen()->geometry();
    // Half of the 75 by 25 button is taken off the middle of the screen: on 1920 by 1080 it stands
    // at (923, 527).
    QCOMPARE(w.fond->Button1->pos(), QPoint(ecran.width() / 2 - 37, ecran.height() / 2 - 13));
    QCOMPARE(w.fond->Button1->size(), QSize(75, 25));
    QCOMPARE(w.fond->palette().color(QPalette::Window), couleur(0x8A0080));

    w.f->MenuItem10Click(); // nothing to hide yet
    QVERIFY(!w.fond->isVisible());
    // The second round triggers the command with the backdrop already up; it must stay shown, not
    // toggle, and the window must not move.
    for (int fois = 0; fois < 2; ++fois) {
        w.f->MenuItem9->trigger();
        QVERIFY(w.fond->isVisible());
        QCOMPARE(w.fond->geometry(), QRect(QPoint(0, 0), ecran.size()));
        // The backdrop stays disabled while shown, so it takes neither clicks nor keys from the
        // game's window.
        QVERIFY(!w.fond->isEnabled());
        QCOMPARE(w.f->geometry(), place);
    }
    w.f->MenuItem10->trigger();
    QVERIFY(!w.fond->isVisible());
    QVERIFY(w.f->isVisible());
    QCOMPARE(w.f->geometry(), place);
    QVERIFY(w.f->windowFlags() & Qt::FramelessWindowHint);
}

void TestTForm1::aProposLaisseTournerLHorloge()
{
    Fenetre w;
    // A tick every millisecond, so the clock is really running when the box opens.
    w.f->Timer2->setInterval(1);
    w.f->Timer2->start();
    w.f->MenuItem2->trigger();
    QCOMPARE(w.boites.vues.size(), 1);
    QVERIFY(w.boites.vues[0].texte.startsWith(QStringLiteral("Ce logiciel vous est proposé par ")));
    QVERIFY(w.boites.vues[0].texte.contains(u'\n'));
    // The box must not have stopped the game's clock; the test stops it itself just after.
    QVERIFY(w.f->Timer2->isActive());
    w.f->Timer2->stop();
}

void TestTForm1::commandesQuitter()
{
    Fenetre w;
    QSignalSpy quitter(w.f, &TForm1::quitterDemande);
    w.f->BitBtn4Click();
    // The spy keeps counting, so the button brings it to 1 and the menu command to 2, one signal
    // for each.
    QCOMPARE(quitter.size(), 1);
    w.f->MenuItem4->trigger();
    QCOMPARE(quitter.size(), 2);
    QVERIFY(w.boites.vues.isEmpty());
    // With no game begun, asking to quit shows no box and leaves no file in the data folder.
    QCOMPARE(QDir(QStringLiteral("Eleve/KAVRO")).entryList(QDir::Files).size(), 0);
}

// Real widgets are built here, so the main function must create a full QApplication.
QTEST_MAIN(TestTForm1)
#include "tst_tform1.moc"
