/*
 * Checks the gauge's geometry as plain numbers, the corners of the bar and the place of the score,
 * so no GUI is needed.
 */
#include "game/jauge.h"

#include <QTest>

class TestJauge : public QObject {
    Q_OBJECT
private slots:
    void barre_data();
    void barre();
    void scoreCentre();
};

void TestJauge::barre_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("haut");
    QTest::newRow("0: top below bottom") << 0 << 420;
    QTest::newRow("1: top on bottom") << 1 << 416;
    QTest::newRow("2") << 2 << 412;
    // The tops fit 420 minus the whole part of 418 * percent / 100: here 41.8 is cut to 41.
    QTest::newRow("10") << 10 << 379;
    QTest::newRow("50") << 50 << 211;
    QTest::newRow("99") << 99 << 7;
    QTest::newRow("100") << 100 << 2;
}

void TestJauge::barre()
{
    QFETCH(int, percent);
    QFETCH(int, haut);
    const DessinJauge d = dessinJauge(120, 418, percent);
    QCOMPARE(d.cadre, (Coins{0, 0, 120, 418}));
    QCOMPARE(d.barre, (Coins{2, haut, 118, 416}));
}

void TestJauge::scoreCentre()
{
    QCOMPARE(positionScore(120, 418, 37, 74), QPoint(41, 172));
    QCOMPARE(positionScore(120, 418, 75, 75), QPoint(22, 171));
    // Wider than the gauge: (120 - 125) / 2 is cut toward zero, to -2.
    QCOMPARE(positionScore(120, 418, 125, 74), QPoint(-2, 172));
}

QTEST_GUILESS_MAIN(TestJauge)
#include "tst_jauge.moc"
