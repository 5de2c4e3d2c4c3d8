// The game with the keyboard alone, and what a screen reader is told about each widget.
#include "fenetre.h"
#include "ui/couleurs.h"
#include "ui/imagez.h"
#include "ui/reglages.h"
#include "ui/widgetjauge.h"

#include <QAccessible>

namespace {

using Ouverture = void (*)(Fenetre&);

// Keys go where the window system sends them: to the window that has the focus, which hands
// them to its focus widget, its open menu or its default button. Nothing is clicked or focused
// by the test itself.
QWindow* fenetreActive()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    if (QWidget* modale = QApplication::activeModalWidget())
        return modale->windowHandle();
    return QGuiApplication::focusWindow();
}

void appuyer(Qt::Key touche, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    QWindow* cible = fenetreActive();
    QVERIFY2(cible, "no window has the keyboard");
    QTest::keyClick(cible, touche, mod);
}

void taper(const QString& texte)
{
    for (const QChar c : texte) {
        QWindow* cible = fenetreActive();
        QVERIFY2(cible, "no window has the keyboard");
        const Qt::Key touche =
            c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue())
                        : (c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown);
        QTest::sendKeyEvent(QTest::Click, cible, touche, QString(c), Qt::NoModifier);
    }
}

QString focus()
{
    const QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

} // namespace

Q_DECLARE_METATYPE(Ouverture)

// Where the keys are when Enter is pressed.
using Cible = QWidget* (*)(TForm1* f);
Q_DECLARE_METATYPE(Cible)

class TestClavier : public QObject {
    Q_OBJECT
private slots:
    void partieEntiereAuClavier();
    void echapFermeChaqueBoite_data();
    void echapFermeChaqueBoite();
    void chaqueWidgetAUnNom();
    void casesDisentCeQuEllesTiennent_data();
    void casesDisentCeQuEllesTiennent();
    void jaugeDitScoreEtTemps_data();
    void jaugeDitScoreEtTemps();
    void toucheTenueNAppuieQuUneFois_data();
    void toucheTenueNAppuieQuUneFois();
    void debutDeNomNeSeCompletePas();
    void entreeLanceLaPartie_data();
    void entreeLanceLaPartie();
};

void TestClavier::partieEntiereAuClavier()
{
    Fenetre w;
    w.auClavier();
    QSignalSpy quitter(w.f, &TForm1::quitterDemande);
    QCOMPARE(focus(), QStringLiteral("ComboBox1"));
    QCOMPARE(w.f->ComboBox1->lineEdit()->selectedText(), QStringLiteral("Qui joue ?"));

    // Register: the registration box, its prompt replaced by the name, then "Inscrire".
    appuyer(Qt::Key_Tab);
    appuyer(Qt::Key_Tab);
    QCOMPARE(focus(), QStringLiteral("Edit2"));
    taper(QStringLiteral("Léa"));
    QCOMPARE(w.f->Edit2->text(), QStringLiteral("Léa"));
    appuyer(Qt::Key_Tab);
    QCOMPARE(focus(), QStringLiteral("Button5"));
    appuyer(Qt::Key_Space);
    QVERIFY(QFile::exists(QStringLiteral("Eleve/KAVRO/Léa")));
    QCOMPARE(w.f->ComboBox1->findText(QStringLiteral("Léa")), 0);

    // Back to the roster box, where the name typed loads the player.
    appuyer(Qt::Key_Backtab, Qt::ShiftModifier);
    appuyer(Qt::Key_Backtab, Qt::ShiftModifier);
    appuyer(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focus(), QStringLiteral("ComboBox1"));
    taper(QStringLiteral("Léa"));
    QCOMPARE(w.etat->joueur, QStringLiteral("Léa"));
    QVERIFY(w.f->BitBtn1->isEnabled());

    // "Jouer" with Enter, then Enter again for "Commencer", wherever the focus went.
    appuyer(Qt::Key_Tab);
    appuyer(Qt::Key_Tab);
    QCOMPARE(focus(), QStringLiteral("BitBtn1"));
    appuyer(Qt::Key_Return);
    QVERIFY(w.f->Entree->isHidden());
    QVERIFY(!w.f->commence->isHidden());
    appuyer(Qt::Key_Return);
    QVERIFY(w.f->commence->isHidden());
    QVERIFY(w.f->Timer2->isActive());
    QCOMPARE(focus(), QStringLiteral("Edit1"));

    // The two multiples of ten, the three jumps, then the total, in the order of Tab.
    const int depart = w.etat->depart;
    const int arrivee = w.etat->arrivee;
    const int dizaine1 = (depart / 10 + 1) * 10;
    const int dizaine2 = arrivee / 10 * 10;
    const std::pair<const char*, int> boites[] = {{"Edit3", dizaine1},
                                                  {"Edit4", dizaine2},
                                                  {"Edit5", -1},
                                                  {"Edit6", dizaine1 - depart},
                                                  {"Edit7", dizaine2 - dizaine1},
                                                  {"Edit8", arrivee - dizaine2},
                                                  {"Edit9", -1},
                                                  {"BitBtn5", -1},
                                                  {"Edit1", arrivee - depart}};
    for (const auto& [boite, nombre] : boites) {
        appuyer(Qt::Key_Tab);
        QCOMPARE(focus(), QString::fromLatin1(boite));
        if (nombre >= 0)
            taper(QString::number(nombre));
    }
    appuyer(Qt::Key_Return);
    QCOMPARE(w.etat->points, 1);
    for (QLineEdit* saut : {w.f->Edit6, w.f->Edit7, w.f->Edit8})
        QCOMPARE(saut->palette().color(QPalette::Base), couleur(0xFCDAFB));

    // The end of the game: its box goes with Escape, and the keys wait on the panel's first
    // button.
    w.f->Timer2->stop();
    w.f->Timer3->stop();
    while (w.etat->tics < kTicsPartie)
        w.f->seance.Timer2Timer();
    QCOMPARE(w.boites.vues.size(), 1);
    QCOMPARE(w.boites.vues[0].texte, QStringLiteral("C'est fini pour cette fois."));
    QVERIFY(w.boites.vues[0].fermeeParEchap);
    w.reprendre();
    QVERIFY(!w.f->Fini->isHidden());
    QVERIFY(QFile(QStringLiteral("Eleve/KAVRO/Léa")).size() > 0);
    QCOMPARE(focus(), QStringLiteral("BitBtn2"));
    appuyer(Qt::Key_Tab);
    QCOMPARE(focus(), QStringLiteral("BitBtn3"));

    // "Autre joueur": back on the entry panel, the keys in the roster box.
    appuyer(Qt::Key_Return);
    QVERIFY(!w.f->Entree->isHidden());
    QCOMPARE(focus(), QStringLiteral("ComboBox1"));
    QVERIFY(w.f->ComboBox1->lineEdit()->hasSelectedText());

    // Quitting through the menu bar: Alt, open "Fichier", up to its last item, "Quitter".
    appuyer(Qt::Key_Alt);
    appuyer(Qt::Key_Down);
    appuyer(Qt::Key_Up);
    appuyer(Qt::Key_Return);
    QCOMPARE(quitter.size(), 1);
}

void TestClavier::echapFermeChaqueBoite_data()
{
    QTest::addColumn<Ouverture>("ouverture");
    QTest::addColumn<QString>("texte");
    QTest::newRow("about box, reached through the menu bar") << Ouverture([](Fenetre&) {
        // Alt puts the menu bar under the keys; the arrows reach "Information" and open it.
        appuyer(Qt::Key_Alt);
        appuyer(Qt::Key_Right);
        appuyer(Qt::Key_Down);
        QVERIFY(QApplication::activePopupWidget());
        appuyer(Qt::Key_Return);
    }) << QStringLiteral("Ce logiciel vous est proposé par ");
    QTest::newRow("nothing written") << Ouverture([](Fenetre& w) {
        w.f->Entree->hide();
        w.f->commenceClick();
        w.f->Timer2->stop();
        w.f->Edit1->clear();
        w.f->BitBtn5Click();
    }) << QStringLiteral("Tu n'as rien écrit");
    QTest::newRow("end of the game") << Ouverture([](Fenetre& w) {
        w.f->Entree->hide();
        w.f->commenceClick();
        w.f->Timer2->stop();
        w.finirPartie();
    }) << QStringLiteral("C'est fini pour cette fois.");
    // Escape must keep the game going, as OK does, and never quit as the other button does.
    QTest::newRow("error report") << Ouverture([](Fenetre&) { taper(QStringLiteral("Eve")); })
                                  << QStringLiteral("Eve");
}

void TestClavier::echapFermeChaqueBoite()
{
    QFETCH(Ouverture, ouverture);
    QFETCH(QString, texte);
    Fenetre w({{QStringLiteral("Eve"), "*_*\r\nabc\r\n"}});
    w.auClavier();
    QSignalSpy quitter(w.f, &TForm1::quitterDemande);
    ouverture(w);
    QCOMPARE(w.boites.vues.size(), 1);
    QVERIFY2(w.boites.vues[0].texte.contains(texte), qPrintable(w.boites.vues[0].texte));
    QVERIFY(w.boites.vues[0].fermeeParEchap);
    QCOMPARE(quitter.size(), 0);
    w.reprendre();
    QVERIFY(w.f->isVisible());
}

void TestClavier::chaqueWidgetAUnNom()
{
    Fenetre w;
    w.auClavier();
    QStringList sansNom;
    for (QWidget* widget : w.f->findChildren<QWidget*>()) {
        const QString nom = widget->objectName();
        // Laid out by the game, and meant to be read or used (the panels only hold others).
        if (nom.isEmpty() || nom.startsWith(QLatin1String("qt_")) ||
            nom == QLatin1String("client") || nom == QLatin1String("Panel1") ||
            nom == QLatin1String("Panel2") || nom == QLatin1String("ListBox1") ||
            nom == QLatin1String("MainMenu1"))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            sansNom << nom;
    }
    QVERIFY2(sansNom.isEmpty(), qPrintable(sansNom.join(u' ')));
}

void TestClavier::casesDisentCeQuEllesTiennent_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("description"); // a part of it
    QTest::newRow("Edit9") << "Edit9"
                           << "Nombre de départ"
                           << "en haut à gauche";
    QTest::newRow("Edit3") << "Edit3"
                           << "Première dizaine"
                           << "au-dessus du nombre de départ";
    QTest::newRow("Edit4") << "Edit4"
                           << "Deuxième dizaine"
                           << "en dessous du nombre d'arrivée";
    QTest::newRow("Edit5") << "Edit5"
                           << "Nombre d'arrivée"
                           << "en bas à droite";
    QTest::newRow("Edit6") << "Edit6"
                           << "Premier saut"
                           << "Du nombre de départ à la première dizaine";
    QTest::newRow("Edit7") << "Edit7"
                           << "Deuxième saut"
                           << "De la première dizaine à la deuxième dizaine";
    QTest::newRow("Edit8") << "Edit8"
                           << "Troisième saut"
                           << "De la deuxième dizaine au nombre d'arrivée";
    QTest::newRow("Edit1") << "Edit1"
                           << "Réponse"
                           << "La différence entre les deux nombres";
    QTest::newRow("ComboBox1") << "ComboBox1"
                               << "Qui joue ?"
                               << "Écris ton nom";
    QTest::newRow("Edit2") << "Edit2"
                           << "Nom du nouveau joueur"
                           << "appuie sur Inscrire";
    QTest::newRow("Memo1") << "Memo1"
                           << "Tes résultats"
                           << "parties du joueur";
    QTest::newRow("Button5") << "Button5"
                             << "Inscrire"
                             << "nouveau joueur";
    QTest::newRow("BitBtn1") << "BitBtn1"
                             << "Jouer"
                             << "Prépare une partie";
    QTest::newRow("commence") << "commence"
                              << "Commencer"
                              << "chronomètre";
    QTest::newRow("BitBtn5") << "BitBtn5"
                             << "Vérifier"
                             << "sauts et la réponse";
    QTest::newRow("BitBtn2") << "BitBtn2"
                             << "Continuer"
                             << "nouvelle partie";
    QTest::newRow("BitBtn3") << "BitBtn3"
                             << "Autre joueur"
                             << "autre joueur";
    QTest::newRow("BitBtn4") << "BitBtn4"
                             << "Quitter"
                             << "Ferme le jeu";
    QTest::newRow("Image1") << "Image1"
                            << "Le Z"
                            << "trois sauts";
#include "ui/reglages.h"
#include "ui/widgetjauge.h"
}

void TestClavier::casesDisentCeQuEllesTiennent()
{
    QFETCH(QString, widget);
    QFETCH(QString, nom);
    QFETCH(QString, description);
    Fenetre w;
    w.auClavier();
    auto* objet = w.f->findChild<QWidget*>(widget);
    QVERIFY(objet);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(objet);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), nom);
    QVERIFY2(a->text(QAccessible::Description).contains(description),
             qPrintable(a->text(QAccessible::Description)));
}

void TestClavier::jaugeDitScoreEtTemps_data()
{
    QTest::addColumn<int>("tics");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("description");
    QTest::newRow("game prepared") << 0 << 0 << "Score : 0 point. Temps écoulé : 0 % de la partie.";
    QTest::newRow("one point") << 12 << 1 << "Score : 1 point. Temps écoulé : 12 % de la partie.";
    QTest::newRow("end of the game")
        << 100 << 14 << "Score : 14 points. Temps écoulé : 100 % de la partie.";
}

void TestClavier::jaugeDitScoreEtTemps()
{
    QFETCH(int, tics);
    QFETCH(int, points);
    Fenetre w;
    w.auClavier();
    w.f->Entree->hide();
    w.f->commenceClick();
    w.f->Timer2->stop();
    w.etat->points = points;
    w.etat->tics = tics;
    // As the game clock redraws it: the bar, then the score on it.
    w.f->gaugeProgress(tics);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w.f->gauge);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Jauge du temps et du score"));
    QCOMPARE(a->text(QAccessible::Description),
             QStringLiteral("Temps écoulé : %1 % de la partie.").arg(tics));
    w.f->lescore(points);
    QTEST(a->text(QAccessible::Description), "description");
}

void TestClavier::toucheTenueNAppuieQuUneFois_data()
{
    QTest::addColumn<int>("touche");
    QTest::addColumn<int>("modificateurs");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

// A key held down on a focused button: the keyboard repeats the press, the button is pressed
// once.
void TestClavier::toucheTenueNAppuieQuUneFois()
{
    QFETCH(int, touche);
    QFETCH(int, modificateurs);
    Fenetre w;
    w.auClavier();
    QSignalSpy clics(w.f->Button5, &QPushButton::clicked);
    w.f->Button5->setFocus(Qt::TabFocusReason);
    const auto mods = Qt::KeyboardModifiers(modificateurs);
    const QString texte = touche == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    for (const bool repetee : {false, true, true, true}) {
        QKeyEvent appui(QEvent::KeyPress, touche, mods, texte, repetee);
        QApplication::sendEvent(w.f->Button5, &appui);
    }
    QKeyEvent relache(QEvent::KeyRelease, touche, mods, texte);
    QApplication::sendEvent(w.f->Button5, &relache);
    QCOMPARE(clics.size(), 1);
}

// The start of a name typed in the roster box stays what was typed: "Al" is not made "Alice",
// and Enter then loads nobody.
void TestClavier::debutDeNomNeSeCompletePas()
{
    Fenetre w({{QStringLiteral("Alice"), "*_*\r\n1\r\nTes r\xc3\xa9sultats :\r\n"}});
    w.auClavier();
    w.choisir(QStringLiteral("Al"));
    QCOMPARE(w.f->ComboBox1->currentText(), QStringLiteral("Al"));
    QTest::keyClick(w.f->ComboBox1->lineEdit(), Qt::Key_Return);
    QCOMPARE(w.etat->joueur, QStringLiteral("Al"));
    QVERIFY(!w.f->BitBtn1->isEnabled());
}

void TestClavier::entreeLanceLaPartie_data()
{
    QTest::addColumn<Cible>("cible");
    QTest::newRow("the answer box") << Cible([](TForm1* f) -> QWidget* { return f->Edit1; });
    QTest::newRow("the window") << Cible([](TForm1* f) -> QWidget* { return f; });
}

// While "Commencer" waits, Enter starts the game wherever the keys are, the answer box too,
// whose Enter would otherwise check a total.
void TestClavier::entreeLanceLaPartie()
{
    QFETCH(Cible, cible);
    Fenetre w;
    w.auClavier();
    w.inscrire(QStringLiteral("Ana"));
    w.choisir(QStringLiteral("Ana"));
    QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
    QVERIFY(w.f->commence->isVisible());
    QWidget* ici = cible(w.f);
    ici->setFocus();
    QTest::keyClick(ici, Qt::Key_Return);
    QVERIFY(w.f->commence->isHidden());
    QVERIFY(w.f->Timer2->isActive());
    QCOMPARE(w.etat->points, 0);
}

QTEST_MAIN(TestClavier)
#include "tst_clavier.moc"
