/*
 * Plays the game through its window with key presses, clicks and focus changes, then compares the
 * widgets with the state in etat and the messages noted in boites. Each test builds its own
 * window, all but one through Partie, which starts a game straight away. The clock and the pause
 * are moved on by calling Timer2Timer() and Timer3Timer() directly, so a whole game passes without
 * waiting. A right answer opens the pause, and the last tick of the pause brings the next exercise
 * unless the clock ends the game first.
 */
#include "fenetre.h"
#include "ui/couleurs.h"

class TestJeu : public QObject {
    Q_OBJECT
private slots:
    void touchesTapeesDansLesCases_data();
    void touchesTapeesDansLesCases();
    void focusSelectionneTouteLaCase();
    void doubleClicEtSortie();
    void ligneDeQuestionRepeteLaReponse();
    void reponseVide();
    void verificationsFausses_data();
    void verificationsFausses();
    void bonTotalMarqueUneFois();
    void exerciceSuivantAuCinquiemeTicDePause();
    void partieFinitAuCentiemeTic();
    void finDePartiePendantLaPause();
    void jaugeResisteAUnRepeint();
    void niveauApplique_data();
    void niveauApplique();
};

namespace {

// The verdict on a box shows in the Base colour of its palette: couleur(0x0000DD) when wrong,
// otherwise couleur(0xFCDAFB) for a jump box and white for the answer box.
QColor fond(const QLineEdit* b)
{
    return b->palette().color(QPalette::Base);
}

// A game under way at level 1, its first exercise up.
struct Partie : Fenetre {
    // The Fenetre part is already built at this point, so f can be used. A test that creates a
    // Partie begins with the focus in Edit1, its "0" ready to be typed over.
    Partie()
    {
        f->Entree->hide();
        f->commenceClick();
    }
};

} // namespace

void TestJeu::touchesTapeesDansLesCases_data()
{
    QTest::addColumn<QString>("boite");
    QTest::addColumn<QString>("frappe");
    QTest::addColumn<QString>("texte");
    QTest::newRow("answer: digits") << "Edit1"
                                    << "12"
                                    << "12";
    QTest::newRow("answer: letters, minus, blank, comma dropped") << "Edit1"
                                                                  << "1a- ,2"
                                                                  << "12";
    QTest::newRow("answer: full stop kept") << "Edit1"
                                            << "7."
                                            << "7.";
    QTest::newRow("answer: three characters at most") << "Edit1"
                                                      << "1234"
                                                      << "123";
    QTest::newRow("jump: digits and full stop") << "Edit6"
                                                << "3.5"
                                                << "3.5";
    QTest::newRow("jump: accented letter dropped") << "Edit7"
                                                   << "é30"
                                                   << "30";
    QTest::newRow("multiple: minus dropped") << "Edit3"
                                             << "-50"
                                             << "50";
    QTest::newRow("registration box takes anything") << "Edit2"
                                                     << "Zoé 2"
                                                     << "Zoé 2";
}

void TestJeu::touchesTapeesDansLesCases()
{
    QFETCH(QString, boite);
    QFETCH(QString, frappe);
    Partie w;
    // Partie has hidden Entree, which must be back up before Edit2 can be typed in.
    if (boite == QLatin1String("Edit2"))
        w.f->Entree->show();
    auto* b = w.f->findChild<QLineEdit*>(boite);
    b->setFocus();
    // Removes the text already in the box, so that what is compared comes from the typed keys
    // alone.
    b->clear();
    taper(b, frappe);
    QTEST(b->text(), "texte");
    // Backspace and the caret keys still work.
    QTest::keyClick(b, Qt::Key_Backspace);
    QTest::keyClick(b, Qt::Key_Home);
    QCOMPARE(b->cursorPosition(), 0);
}

void TestJeu::focusSelectionneTouteLaCase()
{
    Partie w;
    // Put up by the program: the first digit typed replaces the "0".
    QCOMPARE(QApplication::focusWidget(), w.f->Edit1);
    // If the "0" were not selected, the new digit would land beside it and give "04" or "40".
    taper(w.f->Edit1, QStringLiteral("4"));
    QCOMPARE(w.f->Edit1->text(), QStringLiteral("4"));
    // Reached by Tab: the same.
    w.f->Edit8->setFocus(Qt::TabFocusReason);
    // Going back from Edit8 must land on Edit7, so this also pins the tab order between the two.
    QTest::keyClick(w.f->Edit8, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w.f->Edit7);
    taper(w.f->Edit7, QStringLiteral("30"));
    QCOMPARE(w.f->Edit7->text(), QStringLiteral("30"));
}

void TestJeu::doubleClicEtSortie()
{
    Partie w;
    // Read before the first click, to show later that a double-click leaves this number alone,
    // whereas it empties Edit6.
    const QString arrivee = w.f->Edit5->text();
    QTest::mouseDClick(w.f->Edit6->focusProxy() ? w.f->Edit6->focusProxy() : w.f->Edit6,
                       Qt::LeftButton);
    QCOMPARE(w.f->Edit6->text(), QString());
    QCOMPARE(QApplication::focusWidget(), w.f->Edit6);
    // Leaving an empty box puts the 0 back; other texts stay.
    w.f->Edit7->setFocus(Qt::TabFocusReason);
    QCOMPARE(w.f->Edit6->text(), QStringLiteral("0"));
    w.f->Edit7->setText(QStringLiteral("5."));
    w.f->Edit3->setFocus(Qt::TabFocusReason);
    QCOMPARE(w.f->Edit7->text(), QStringLiteral("5."));
    // The program's own numbers stay put.
    QTest::mouseDClick(w.f->Edit5, Qt::LeftButton);
    QCOMPARE(w.f->Edit5->text(), arrivee);
    QTest::mouseDClick(w.f->Edit9, Qt::LeftButton);
    QCOMPARE(w.f->Edit9->text(), QString::number(w.etat->depart));
    // The answer box keeps its text on a double-click.
    w.f->Edit1->setText(QStringLiteral("12"));
    QTest::mouseDClick(w.f->Edit1, Qt::LeftButton);
    QCOMPARE(w.f->Edit1->text(), QStringLiteral("12"));
    // Opening a menu is not leaving the box.
    w.f->Edit4->setFocus();
    w.f->Edit4->clear();
    // Sent straight to the box, so that the reason can be chosen without opening a real menu. With
    // the Tab reason used above, an empty box would get its 0 back.
    QFocusEvent menu(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(w.f->Edit4, &menu);
    QCOMPARE(w.f->Edit4->text(), QString());
}

void TestJeu::ligneDeQuestionRepeteLaReponse()
{
    Partie w;
    const QString q = w.etat->question;
    QCOMPARE(w.f->Label2->text(), q);
    taper(w.f->Edit1, QStringLiteral("10"));
    QCOMPARE(w.f->Label2->text(), q + "10");
    // The label must be resized with each change of text, or the end of a longer answer would be
    // cut off.
    QCOMPARE(w.f->Label2->size(), w.f->Label2->sizeHint());
    w.f->Edit1->clear();
    QCOMPARE(w.f->Label2->text(), q);
    w.f->Edit3->setFocus(Qt::TabFocusReason);
    // The 0 put back on leaving the box is not repeated in the question line: Edit1 holds "0"
    // while Label2 shows the bare question.
    QCOMPARE(w.f->Edit1->text(), QStringLiteral("0"));
    QCOMPARE(w.f->Label2->text(), q);
}

void TestJeu::reponseVide()
{
    Partie w;
    w.f->Edit1->clear();
    // Return and the button differ on an empty answer: Return stays silent, while BitBtn5 shows a
    // message. Neither judges anything, so the boxes keep their colours and no point is given.
    QTest::keyClick(w.f->Edit1, Qt::Key_Return);
    QVERIFY(w.boites.vues.isEmpty());
    QCOMPARE(fond(w.f->Edit6), couleur(0xFCDAFB));
    QTest::mouseClick(w.f->BitBtn5, Qt::LeftButton);
    QCOMPARE(w.boites.textes(), QStringList{QStringLiteral("Tu n'as rien écrit")});
    QCOMPARE(fond(w.f->Edit6), couleur(0xFCDAFB));
    QCOMPARE(fond(w.f->Edit1), couleur(0xFFFFFF));
    QCOMPARE(w.etat->points, 0);
}

void TestJeu::verificationsFausses_data()
{
    QTest::addColumn<QStringList>("boites"); // Edit3, Edit4, Edit6, Edit7, Edit8, Edit1
    QTest::addColumn<QList<bool>>("rouges"); // Edit6, Edit7, Edit8, Edit1
    // {d} stands for the right total, {t} for a wrong one.
    QTest::newRow("as the exercise left them")
        << QStringList{"0", "0", "0", "0", "0", "0"} << QList<bool>{true, false, true, true};
    QTest::newRow("full stop in a jump, total right")
        << QStringList{"0", "0", "0", "5.", "0", "{d}"} << QList<bool>{true, true, true, false};
    QTest::newRow("full stop in a multiple")
        << QStringList{"5.", "0", "0", "0", "0", "{t}"} << QList<bool>{true, true, true, true};
    QTest::newRow("07 in the answer box")
        << QStringList{"0", "0", "0", "0", "0", "0{d}"} << QList<bool>{true, false, true, true};
}

void TestJeu::verificationsFausses()
{
    QFETCH(QStringList, boites);
    QFETCH(QList<bool>, rouges);
    Partie w;
    // A right answer puts this at 1 for the length of the pause, when a check judges nothing; at 0
    // the check below really takes place.
    w.etat->reponseJuste = 0;
    // The total is read from the exercise on screen, so the rows can only hold placeholders. For a
    // difference of 7, {d} becomes "7", {t} becomes "8" and 0{d} becomes "07", which must be
    // marked wrong although it has the same value as 7.
    const QString d = QString::number(w.etat->difference);
    const QString t = QString::number(w.etat->difference + 1);
    QLineEdit* const cibles[] = {w.f->Edit3, w.f->Edit4, w.f->Edit6,
                                 w.f->Edit7, w.f->Edit8, w.f->Edit1};
    for (int i = 0; i < 6; ++i)
        cibles[i]->setText(QString(boites[i]).replace("{d}", d).replace("{t}", t));
    const bool zero = boites[5] == QLatin1String("0{d}");
    // Keeps the text within three characters: a difference of 12 gives "012", and so does 123.
    if (zero && w.etat->difference >= 10)
        w.f->Edit1->setText(QStringLiteral("0") + d.left(2)); // still not the total
    QTest::mouseClick(w.f->BitBtn5, Qt::LeftButton);
    QLineEdit* const jugees[] = {w.f->Edit6, w.f->Edit7, w.f->Edit8, w.f->Edit1};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(fond(jugees[i]), couleur(rouges[i] ? 0x0000DD : (i == 3 ? 0xFFFFFF : 0xFCDAFB)));
    QVERIFY(w.boites.vues.isEmpty()); // no error report for a box that holds no number
    // The point hangs on the answer box alone: in the second row all three jumps are red and the
    // right total still scores.
    QCOMPARE(w.etat->points, rouges[3] ? 0 : 1);
}

void TestJeu::bonTotalMarqueUneFois()
{
    Partie w;
    const int depart = w.etat->depart;
    w.repondre();
    QCOMPARE(w.etat->points, 1);
    QCOMPARE(w.etat->reponseJuste, 1);
    QCOMPARE(w.gauge()->score(), std::optional<int>(1));
    QVERIFY(w.f->Timer3->isActive());
    QCOMPARE(w.f->Timer3->interval(), 100);
    // Enter and "Vérifier" again during the pause judge nothing.
    const QColor couleur6 = fond(w.f->Edit6);
    // Fills in a first step that fits: from 37, Edit3 gets 40 and Edit6 gets 3; from 40, they get
    // 50 and 10. If the boxes were judged again, Edit6 could change colour, and the comparison
    // with couleur6 would show it.
    w.f->Edit3->setText(QString::number((depart / 10 + 1) * 10));
    w.f->Edit6->setText(QString::number((depart / 10 + 1) * 10 - depart));
    QTest::keyClick(w.f->Edit1, Qt::Key_Return);
    QTest::mouseClick(w.f->BitBtn5, Qt::LeftButton);
    QCOMPARE(w.etat->points, 1);
    QCOMPARE(fond(w.f->Edit6), couleur6);
    QCOMPARE(w.etat->depart, depart);
    // An empty box still says so during the pause.
    w.f->Edit1->clear();
    QTest::mouseClick(w.f->BitBtn5, Qt::LeftButton);
    QCOMPARE(w.boites.textes(), QStringList{QStringLiteral("Tu n'as rien écrit")});
}

void TestJeu::exerciceSuivantAuCinquiemeTicDePause()
{
    Partie w;
    w.repondre();
    const int index = w.etat->indexDejaFaits;
    // Ticks before the last one only count: the exercise stays up and reponseJuste stays at 1.
    for (int i = 1; i < kTicsPause; ++i) {
        w.f->seance.Timer3Timer();
        QCOMPARE(w.etat->ticsPause, i);
        QCOMPARE(w.etat->indexDejaFaits, index);
        QCOMPARE(w.etat->reponseJuste, 1);
    }
    w.f->seance.Timer3Timer();
    // The index goes round 11 places, so 10 is followed by 0.
    QCOMPARE(w.etat->indexDejaFaits, (index + 1) % 11);
    QCOMPARE(w.etat->reponseJuste, 0);
    QVERIFY(!w.f->Timer3->isActive());
    QVERIFY(w.f->Edit1->isEnabled());
    QCOMPARE(w.f->Edit1->text(), QStringLiteral("0"));
    // A second point shows that the pause is really over, since an answer given during it would
    // leave the points at 1.
    w.repondre();
    QCOMPARE(w.etat->points, 2);
}

void TestJeu::partieFinitAuCentiemeTic()
{
    Partie w;
    w.marquer(3);
    // Stops one tick short, to show that the game is still running and no message has come up
    // before the last call.
    for (int i = 1; i < kTicsPartie; ++i)
        w.f->seance.Timer2Timer();
    QCOMPARE(w.etat->tics, kTicsPartie - 1);
    QVERIFY(w.boites.vues.isEmpty());
    QVERIFY(w.f->Timer2->isActive());
    w.f->seance.Timer2Timer();
    QCOMPARE(w.etat->tics, kTicsPartie);
    QVERIFY(!w.f->Timer2->isActive());
    QVERIFY(!w.f->Edit1->isEnabled());
    QVERIFY(!w.f->BitBtn5->isEnabled());
    QCOMPARE(w.boites.vues.size(), 1);
    QCOMPARE(w.boites.vues[0].titre, QStringLiteral("Bravo !"));
    QCOMPARE(w.boites.vues[0].texte, QStringLiteral("C'est fini pour cette fois."));
    QCOMPARE(w.boites.vues[0].icone, QMessageBox::Information);
    QVERIFY(w.f->Fini->isVisible());
    QCOMPARE(w.gauge()->percent(), 100);
    QCOMPARE(w.gauge()->score(), std::optional<int>(3));
    // The clock is stopped: nothing brings a 101st tick.
    QTest::qWait(50);
    QCOMPARE(w.etat->tics, kTicsPartie);
}

void TestJeu::finDePartiePendantLaPause()
{
    Partie w;
    // The clock is brought to one tick from the end before the answer is given, so that the next
    // Timer2Timer() falls inside the pause.
    for (int i = 1; i < kTicsPartie; ++i)
        w.f->seance.Timer2Timer();
    w.repondre();
    w.f->seance.Timer3Timer();
    const int index = w.etat->indexDejaFaits;
    w.f->seance.Timer2Timer();
    // If the pause went on after the game, its last tick would put up a new exercise on a finished
    // game. The unchanged index and reponseJuste still at 1 show that none was started.
    QVERIFY(!w.f->Timer3->isActive());
    QCOMPARE(w.etat->indexDejaFaits, index);
    QCOMPARE(w.etat->reponseJuste, 1);
    QVERIFY(!w.f->Edit1->isEnabled());
}

void TestJeu::jaugeResisteAUnRepeint()
{
    Partie w;
    w.marquer(2);
    for (int i = 0; i < 50; ++i)
        w.f->seance.Timer2Timer();
    // The picture taken here must come back unchanged after a repaint and after hiding and showing
    // the window, so the gauge has to redraw itself from values it keeps, not from what was
    // painted once.
    const QImage avant = w.gauge()->grab().toImage();
    w.gauge()->repaint();
    w.f->hide();
    w.f->show();
    const QImage apres = w.gauge()->grab().toImage();
    QCOMPARE(apres, avant);
    // Bar at 50 %: light green below the middle, background above, a frame around.
    QCOMPARE(apres.pixelColor(60, 300), couleur(0x00FF00));
    QCOMPARE(apres.pixelColor(60, 100), couleur(0xAA10AA));
    QCOMPARE(apres.pixelColor(0, 100), couleur(0x008000));
    // The score is written in black across the middle.
    bool noir = false;
    // One pure black pixel is enough. Both loops test noir, so the search ends at the first one
    // found.
    for (int x = 0; x < 120 && !noir; ++x)
        for (int y = 150; y < 270 && !noir; ++y)
            noir = apres.pixelColor(x, y) == QColor(Qt::black);
    QVERIFY(noir);
}

void TestJeu::niveauApplique_data()
{
    QTest::addColumn<int>("niveau");
    QTest::addColumn<int>("titre");
    QTest::addColumn<int>("periode");
    QTest::addColumn<int>("nombreMin");
    QTest::addColumn<int>("nombreMax");
    // titre is the level after the call, as the window title shows it. 9 is brought down to 8,
    // while 0 and -3 stay as they are and go with a period of 1000 ms and numbers from 50 to 109.
    QTest::newRow("9 becomes 8") << 9 << 8 << 4000 << 99 << 199;
    QTest::newRow("1") << 1 << 1 << 3000 << 20 << 59;
    QTest::newRow("5") << 5 << 5 << 4000 << 60 << 139;
    QTest::newRow("0 applies no row") << 0 << 0 << 1000 << 50 << 109;
    QTest::newRow("-3 applies no row") << -3 << -3 << 1000 << 50 << 109;
}

void TestJeu::niveauApplique()
{
    QFETCH(int, niveau);
    // No game is started here, so that the values checked do not come from commenceClick().
    Fenetre w;
    w.etat->niveau = niveau;
    // Points and ticks start away from zero, so that the reset made by leniveau() can be seen.
    w.etat->points = 4;
    w.etat->tics = 30;
    w.etat->joueur = QStringLiteral("Zoé");
    w.f->seance.leniveau();
    QTEST(w.etat->niveau, "titre");
    QCOMPARE(w.f->windowTitle(),
             QStringLiteral(" Trouver la différence par compléments successifs. Tu es Zoé et tu "
                            "joues au niveau %1.")
                 .arg(w.etat->niveau));
    QTEST(w.f->Timer2->interval(), "periode");
    QTEST(w.etat->nombreMin, "nombreMin");
    QTEST(w.etat->nombreMax, "nombreMax");
    QCOMPARE(w.etat->points, 0);
    QCOMPARE(w.etat->tics, 0);
    QVERIFY(w.f->Edit1->isEnabled());
    QCOMPARE(w.gauge()->percent(), 0);
    QCOMPARE(w.gauge()->score(), std::optional<int>(0));
}

QTEST_MAIN(TestJeu)
#include "tst_jeu.moc"
