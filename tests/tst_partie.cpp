/*
 * Checks the end-of-game rule (10 points move up one level, 9 do not) with its closing message,
 * and the left offset that centres a width in 363, each from a table of rows whose expected
 * columns QTEST reads by name.
 */
#include "game/partie.h"

#include <QTest>

class TestPartie : public QObject {
    Q_OBJECT
private slots:
    void decision_data();
    void decision();
    void centrage_data();
    void centrage();
};

void TestPartie::decision_data()
{
    QTest::addColumn<int>("niveau");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("apres");
    QTest::addColumn<int>("joue");
    QTest::addColumn<QString>("message");
    QTest::newRow("9 points stay")
        << 3 << 9 << 3 << 3 << "Pas assez de points.\nTu restes au niveau 3.";
    QTest::newRow("10 points move up") << 3 << 10 << 4 << 3 << "Bravo !\nTu passes au niveau 4.";
    QTest::newRow("1 point") << 1 << 1 << 1 << 1 << "Pas assez de points.\nTu restes au niveau 1.";
    QTest::newRow("promotion at 8 gives 9")
        << 8 << 25 << 9 << 8 << "Bravo !\nTu passes au niveau 9.";
    // A level below 1 is neither refused nor clamped: -3 with 12 points becomes -2.
    QTest::newRow("level from a file")
        << -3 << 12 << -2 << -3 << "Bravo !\nTu passes au niveau -2.";
}

void TestPartie::decision()
{
    QFETCH(int, niveau);
    QFETCH(int, points);
    const Decision d = deciderNiveau(niveau, points);
    QTEST(d.niveau, "apres");
    QTEST(d.niveauJoue, "joue");
    QTEST(messageFin(d), "message");
}

void TestPartie::centrage_data()
{
    QTest::addColumn<int>("largeur");
    QTest::addColumn<int>("gauche");
    QTest::newRow("narrower") << 300 << 31;
    QTest::newRow("one pixel odd") << 362 << 0;
    // (363 - 368) / 2 is -2.5: the expected -2 pins truncation toward zero, not rounding down to
    // -3.
    QTest::newRow("wider by 5") << 368 << -2;
}

void TestPartie::centrage()
{
    QFETCH(int, largeur);
    QTEST(gaucheCentree(363, largeur), "gauche");
}

QTEST_GUILESS_MAIN(TestPartie)
#include "tst_partie.moc"
