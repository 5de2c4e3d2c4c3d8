// What assistive technologies and the keyboard get from the window: nothing hidden is reported
// or focused, the given numbers are read-only, and what the colours say is announced without the
// focus moving.
#include "fenetre.h"
#include "ui/annonce.h"
#include "ui/imagez.h"

#include <QAccessible>
#include <QAccessibleInterface>

namespace {

// Every announcement made, in order. Qt sends accessibility events only while an assistive
// technology listens, which offscreen none does: the announcements are followed here as they are
// made, and tests/bureau/lecteur.py reads what reaches AT-SPI.
QStringList g_annonces;

// Connects to the Annonce objects that exist at the time of the call, so call it once the window
// is built, and once only: a second call would record each announcement twice.
void suivreAnnonces(const Fenetre& w)
{
    for (Annonce* a : w.f->findChildren<Annonce*>())
        QObject::connect(a, &Annonce::annoncee, a, [](const QString& t) { g_annonces << t; });
}

// Asks for the interface anew at each call, so the answer follows the widget as it is shown,
// hidden or disabled. The widget must have an accessible interface, as the result is used at once.
QAccessible::State etat(QWidget* w)
{
    return QAccessible::queryAccessibleInterface(w)->state();
}

// Counts the times each watched widget receives the keys.
class Passages : public QObject {
public:
    // Qt drops an event filter when its object is destroyed, so a Passages local to a test stops
    // watching when the test ends.
    explicit Passages(const QList<QWidget*>& surveilles)
    {
        for (QWidget* w : surveilles)
            w->installEventFilter(this);
    }
    // One entry for each time the focus comes in, in order and with repeats. An empty list proves
    // that the focus did not even pass through.
    QStringList noms;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::FocusIn)
            noms << objet->objectName();
        // False lets the event go on to its widget: watching must not change where the focus goes.
        return false;
    }
};

// The boxes and the button of the play area that the panels cover. Edit2, where a new name is
// typed, is not among them.
QList<QWidget*> boitesDuJeu(TForm1* f)
{
    return {f->Edit1, f->Edit3, f->Edit4, f->Edit5,  f->Edit6,
            f->Edit7, f->Edit8, f->Edit9, f->BitBtn5};
}

// The focus widget, seen from its owner (the roster box for its line edit).
QString focus()
{
    QWidget* w = QApplication::focusWidget();
    if (w && w->parentWidget() && qobject_cast<QComboBox*>(w->parentWidget()))
        w = w->parentWidget();
    // An empty name when nothing has the focus, so that a comparison fails with a readable message
    // instead of a crash.
    return w ? w->objectName() : QString();
}

} // namespace

class TestAccessibilite : public QObject {
    Q_OBJECT
private slots:
    void init();

    void casesCouvertesNiMontreesNiAtteintes();
    void tabSousLePanneauDeFinSauteLesCasesCouvertes();
    void nombresDonnesEnLectureSeule();
    void inscriptionDiteALEcranEtAVoixHaute();
    void inscriptionRefuseeNeDitRien();
    void jeuAnnonce_data();
    void jeuAnnonce();
    void finDePartieAnnoncee();
    void boutonsInactifsLeParaissent_data();
    void boutonsInactifsLeParaissent();
};

void TestAccessibilite::init()
{
    // The list is global and init() runs before each test and each data row: without this,
    // announcements of the row before would be counted.
    g_annonces.clear();
}

void TestAccessibilite::casesCouvertesNiMontreesNiAtteintes()
{
    Fenetre w;
    w.f->activateWindow();
    for (QWidget* b : boitesDuJeu(w.f) + QList<QWidget*>{w.f->gauge, w.f->Image1, w.f->Label2})
        QVERIFY2(etat(b).invisible, qPrintable(b->objectName()));
    QVERIFY(!etat(w.f->Button5).invisible);
    // One Tab from "Inscrire" reaches "Qui joue ?", giving the keys to no box on the way.
    Passages passages(boitesDuJeu(w.f));
    w.f->Button5->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.f->Button5, Qt::Key_Tab);
    QCOMPARE(focus(), QStringLiteral("ComboBox1"));
    // Sent to whatever has the focus now, as Qt would deliver a real key press, to check that the
    // way back skips the covered boxes too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focus(), QStringLiteral("Button5"));
    QCOMPARE(passages.noms, QStringList());
    // The play area is back, whole, when the panel goes.
    w.commencer(QStringLiteral("ZOE"));
    for (QWidget* b : boitesDuJeu(w.f))
        QVERIFY2(!etat(b).invisible, qPrintable(b->objectName()));
    QCOMPARE(focus(), QStringLiteral("Edit1"));
    QTest::keyClick(w.f->Edit1, Qt::Key_Tab);
    QCOMPARE(focus(), QStringLiteral("Edit3"));
    // And gone again with "Changer de joueur".
    w.f->MenuItem6->trigger();
    for (QWidget* b : boitesDuJeu(w.f))
        QVERIFY2(etat(b).invisible, qPrintable(b->objectName()));
}

void TestAccessibilite::tabSousLePanneauDeFinSauteLesCasesCouvertes()
{
    Fenetre w;
    w.f->activateWindow();
    w.commencer(QStringLiteral("ZOE"));
    w.finirPartie();
    // focusWidget() answers for the active window only, so the window is made active again after
    // the end of the game.
    QApplication::setActiveWindow(w.f);
    QVERIFY(w.f->Fini->isVisible());
    QCOMPARE(focus(), QStringLiteral("BitBtn2"));
    Passages passages(boitesDuJeu(w.f));
    QStringList tour;
    // Three buttons, three Tabs: the last one must come back to BitBtn2, which shows that the
    // cycle is closed and holds nothing else.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        tour << focus();
    }
    QCOMPARE(tour, (QStringList{"BitBtn3", "BitBtn4", "BitBtn2"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focus(), QStringLiteral("BitBtn4"));
    QCOMPARE(passages.noms, QStringList());
}

void TestAccessibilite::nombresDonnesEnLectureSeule()
{
    Fenetre w;
    w.commencer(QStringLiteral("ZOE"));
    QVERIFY(etat(w.f->Edit9).readOnly);
    QVERIFY(etat(w.f->Edit5).readOnly);
    for (QWidget* b : {w.f->Edit1, w.f->Edit3, w.f->Edit6})
        QVERIFY2(!etat(b).readOnly && etat(b).editable, qPrintable(b->objectName()));
}

void TestAccessibilite::inscriptionDiteALEcranEtAVoixHaute()
{
    Fenetre w;
    // Before the registration, or its announcement would be missed.
    suivreAnnonces(w);
    w.f->Edit2->setText(QStringLiteral("ZOE"));
    w.f->Button5->setFocus();
    w.f->Button5->click();
    const QString attendu = QStringLiteral(
        "Inscription faite pour ZOE. Choisis maintenant ton nom dans « Qui joue ? ».");
    QCOMPARE(g_annonces, QStringList{attendu});
    QCOMPARE(focus(), QStringLiteral("Button5"));
    // On screen too, on the entry panel, clear of the other controls.
    QVERIFY(w.f->messageInscription->isVisible());
    QCOMPARE(w.f->messageInscription->text(), attendu);
    QCOMPARE(QAccessible::queryAccessibleInterface(w.f->messageInscription)->role(),
             QAccessible::Notification);
    // Direct children only: geometry() is relative to the parent, so the rectangles can be
    // compared between siblings but not with deeper widgets.
    for (QWidget* autre : w.f->Entree->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (autre != w.f->messageInscription && autre->isVisible())
            QVERIFY2(!autre->geometry().intersects(w.f->messageInscription->geometry()),
                     qPrintable(autre->objectName()));
    // Gone once the pupil starts choosing the name.
    w.choisir(QStringLiteral("ZOE"));
    QVERIFY(!w.f->messageInscription->isVisible());
}

void TestAccessibilite::inscriptionRefuseeNeDitRien()
{
    Fenetre w({{QStringLiteral("ZOE"), "*_*\r\n1\r\nTes résultats :\r\n"}});
    suivreAnnonces(w);
    // Three refusals: a name that already has a record, the prompt left in the box, and an empty
    // box.
    for (const QString& nom :
         {QStringLiteral("ZOE"), QStringLiteral("Inscrire nouveau joueur ici."), QString()}) {
        w.f->Edit2->setText(nom);
        w.f->Button5->click();
    }
    QCOMPARE(g_annonces, QStringList());
    QVERIFY(!w.f->messageInscription->isVisible());
}

void TestAccessibilite::jeuAnnonce_data()
{
    // Six offsets, in the order Edit3, Edit4, Edit6, Edit7, Edit8, Edit1. Zero leaves the right
    // value, anything else makes that box wrong.
    QTest::addColumn<QList<int>>("ecarts"); // added to the right dizaines, jumps, then total
    QTest::addColumn<QString>("attendu");
    QTest::newRow("tout juste") << QList<int>{0, 0, 0, 0, 0, 0}
                                << QStringLiteral("Bravo ! Score : 1 point.");
    // The total alone decides the point: with a wrong jump and a right total the point is still
    // won, and the jump is only named for another look.
    QTest::newRow("total juste, un saut faux")
        << QList<int>{0, 0, 0, 1, 0, 0}
        << QStringLiteral("Bravo ! Score : 1 point. À revoir : le deuxième saut.");
    QTest::newRow("total faux") << QList<int>{0, 0, 0, 0, 0, 1}
                                << QStringLiteral("Faux : la réponse.");
    QTest::newRow("deux sauts et le total faux")
        << QList<int>{0, 0, 1, 0, 2, 3}
        << QStringLiteral("Faux : le premier saut, le troisième saut, la réponse.");
}

void TestAccessibilite::jeuAnnonce()
{
    QFETCH(QList<int>, ecarts);
    Fenetre w;
    suivreAnnonces(w);
    w.commencer(QStringLiteral("ZOE"));
    // A reference to the live state, not a copy: after the pause the same e gives the numbers of
    // the next exercise.
    const EtatJeu& e = *w.etat;
    const QString question =
        QStringLiteral("Combien pour aller de %1 à %2 ?").arg(e.depart).arg(e.arrivee);
    QCOMPARE(g_annonces.value(g_annonces.size() - 1), question);
    g_annonces.clear();
    // The ten above the start, then the ten at or below the end. From 27 to 64: d1 is 30, d2 is
    // 60, the jumps are 3, 30 and 4, and the total is 37. A start of 30 gives d1 = 40.
    const int d1 = (e.depart / 10 + 1) * 10, d2 = (e.arrivee / 10) * 10;
    w.f->Edit3->setText(QString::number(d1 + ecarts[0]));
    w.f->Edit4->setText(QString::number(d2 + ecarts[1]));
    w.f->Edit6->setText(QString::number(d1 - e.depart + ecarts[2]));
    w.f->Edit7->setText(QString::number(d2 - d1 + ecarts[3]));
    w.f->Edit8->setText(QString::number(e.arrivee - d2 + ecarts[4]));
    w.f->Edit1->setFocus();
    w.f->Edit1->setText(QString::number(e.difference + ecarts[5]));
    QTest::keyClick(w.f->Edit1, Qt::Key_Return);
    QTEST(g_annonces.value(0), "attendu");
    // One announcement for the whole answer, however many boxes are wrong.
    QCOMPARE(g_annonces.size(), 1);
    QCOMPARE(focus(), QStringLiteral("Edit1"));
    // Only a right total leads to the next exercise, so the rows with a wrong total stop here.
    if (ecarts[5] == 0) {
        // The next exercise, after the pause, is read out too.
        w.finirPause();
        QCOMPARE(g_annonces.size(), 2);
        QCOMPARE(g_annonces[1],
                 QStringLiteral("Combien pour aller de %1 à %2 ?").arg(e.depart).arg(e.arrivee));
    }
}

void TestAccessibilite::finDePartieAnnoncee()
{
    Fenetre w;
    suivreAnnonces(w);
    w.commencer(QStringLiteral("ZOE"));
    w.marquer(2);
    // Drops the questions and answers announced so far, so that the list below holds only what the
    // end of the game says.
    g_annonces.clear();
    w.finirPartie();
    QCOMPARE(g_annonces,
             QStringList{QStringLiteral("C'est fini pour cette fois. Score : 2 points. "
                                        "Pas assez de points. Tu restes au niveau 1.")});
    // The box shows the first sentence only, while the announcement also carries the score and the
    // level.
    QCOMPARE(w.boites.textes(), QStringList{QStringLiteral("C'est fini pour cette fois.")});
}

void TestAccessibilite::boutonsInactifsLeParaissent_data()
{
    QTest::addColumn<QString>("nom");
    QTest::newRow("Jouer") << QStringLiteral("BitBtn1");
    QTest::newRow("Vérifier") << QStringLiteral("BitBtn5");
}

void TestAccessibilite::boutonsInactifsLeParaissent()
{
    QFETCH(QString, nom);
    Fenetre w;
    // "Vérifier" lies under the entry panel.
    w.f->Entree->setVisible(nom == QLatin1String("BitBtn1"));
    // Looked up by object name, because the data row carries the name and not the widget.
    auto* bouton = w.f->findChild<QPushButton*>(nom);
    QVERIFY(bouton->isVisible());
    QVERIFY(!bouton->isEnabled());
    // The style's own disabled text, not the layout's colour.
    QCOMPARE(bouton->palette().color(QPalette::Disabled, QPalette::ButtonText),
             QApplication::palette(bouton).color(QPalette::Disabled, QPalette::ButtonText));
    // Drawn before and after enabling: comparing the two images checks what reaches the screen,
    // which the palette alone would not prove.
    const QImage eteint = bouton->grab().toImage();
    bouton->setEnabled(true);
    const QImage allume = bouton->grab().toImage();
    QVERIFY(eteint != allume);
    QVERIFY(bouton->palette().color(QPalette::Active, QPalette::ButtonText) !=
            bouton->palette().color(QPalette::Disabled, QPalette::ButtonText));
}

QTEST_MAIN(TestAccessibilite)
#include "tst_accessibilite.moc"
