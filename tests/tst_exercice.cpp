/*
 * Checks how an exercise, going from a start up to an arrival, is made from a drawn number and a
 * counter. One test runs each acceptable draw of a level's range against 20 counters, and another
 * compares worked examples. The others replace the random source with Script, to follow how
 * tirerExercice turns random numbers into candidates, refuses some, and records the accepted draw
 * in a ring that keeps recent draws from coming back. The caller owns that ring and its index and
 * passes both from one draw to the next.
 */
#include "game/etatjeu.h"
#include "game/exercice.h"
#include "game/niveaux.h"

#include <QTest>
#include <algorithm>
#include <deque>

class TestExercice : public QObject {
    Q_OBJECT
private slots:
    void invariantsDeChaqueTirage_data();
    void invariantsDeChaqueTirage();
    void exemplesResolus_data();
    void exemplesResolus();
    void tirageReplieLeHasard();
    void tirageRevientSeulementAuDouzieme();
    void ligneDeQuestion();
};

namespace {

// The minimums start above any value met and the maximums below, so the first exercise sets them
// all. acceptables counts draws, not pairs of draw and counter.
struct Plage {
    int acceptables = 0;
    int departMin = 1 << 30, departMax = -1, arriveeMin = 1 << 30, arriveeMax = -1;
    int diffMin = 1 << 30, diffMax = -1;
};

// A random source that hands out the given numbers, then repeats the last one.
struct Script {
    std::deque<int> valeurs;
    std::vector<int> demandes;
    int operator()(int n)
    {
        demandes.push_back(n);
        // Needs at least one value in the script, as front() on an empty deque is undefined.
        const int v = valeurs.front();
        if (valeurs.size() > 1)
            valeurs.pop_front();
        return v;
    }
};

} // namespace

void TestExercice::invariantsDeChaqueTirage_data()
{
    QTest::addColumn<int>("nombreMin");
    QTest::addColumn<int>("nombreMax");
    QTest::addColumn<int>("acceptables");   // -1: not tabled
    QTest::addColumn<QList<int>>("plages"); // depart, arrivee, difference: min and max each
    // 32 is four tens, 20 to 59, with eight units each, since units 0 and 9 are refused. The list
    // reads: starts 4 to 38, arrivals 21 to 58, differences 3 to 39.
    QTest::newRow("niveau 1") << 20 << 59 << 32 << QList<int>{4, 38, 21, 58, 3, 39};
    QTest::newRow("niveau 2") << 40 << 99 << 48 << QList<int>{8, 59, 41, 98, 13, 79};
    QTest::newRow("niveau 3") << 20 << 109 << 72 << QList<int>{4, 68, 21, 104, 3, 79};
    QTest::newRow("niveau 4") << 50 << 119 << 56 << QList<int>{12, 78, 51, 118, 13, 89};
    QTest::newRow("niveau 5") << 60 << 139 << 64 << QList<int>{12, 88, 61, 138, 13, 109};
    QTest::newRow("niveau 6") << 40 << 159 << 96 << QList<int>{8, 98, 41, 158, 13, 119};
    QTest::newRow("niveau 7") << 50 << 199 << 120 << QList<int>{12, 119, 51, 198, 13, 159};
    QTest::newRow("niveau 8") << 99 << 199 << 80 << QList<int>{22, 119, 101, 198, 33, 159};
    const EtatJeu depart;
    QTest::newRow("plage initiale") << depart.nombreMin << depart.nombreMax << -1 << QList<int>{};
}

void TestExercice::invariantsDeChaqueTirage()
{
    QFETCH(int, nombreMin);
    QFETCH(int, nombreMax);
    QFETCH(int, acceptables);
    QFETCH(QList<int>, plages);

    const Anneau vide{};
    Plage p;
    // Starts at 0, not at nombreMin, so that tirageAcceptable must itself refuse the numbers below
    // the range; one let through would add to the count.
    for (int tirage = 0; tirage <= nombreMax; ++tirage) {
        if (!tirageAcceptable(tirage, nombreMin, vide))
            continue;
        ++p.acceptables;
        for (int compteur = 0; compteur < 20; ++compteur) {
            const Exercice e = exerciceDepuis(tirage, compteur);
            const QByteArray ou = QByteArray::number(tirage) + " / " + QByteArray::number(compteur);
            QVERIFY2(e.arrivee >= nombreMin && e.arrivee <= nombreMax, ou);
            QVERIFY2(e.arrivee % 10 >= 1 && e.arrivee % 10 <= 8, ou);
            QVERIFY2(e.depart % 10 >= 2 && e.depart % 10 <= 9, ou);
            // With the next check this forces a borrow and keeps the difference positive: for 47
            // to 83, 7 is above 3 while 4 tens are below 8, and the difference is 36.
            QVERIFY2(e.depart % 10 > e.arrivee % 10, ou);
            QVERIFY2(e.depart / 10 < e.arrivee / 10, ou);
            QCOMPARE(e.difference, e.arrivee - e.depart);
            QVERIFY2(e.difference > 0, ou);
            p.departMin = std::min(p.departMin, e.depart);
            p.departMax = std::max(p.departMax, e.depart);
            p.arriveeMin = std::min(p.arriveeMin, e.arrivee);
            p.arriveeMax = std::max(p.arriveeMax, e.arrivee);
            p.diffMin = std::min(p.diffMin, e.difference);
            p.diffMax = std::max(p.diffMax, e.difference);
        }
    }
    // The initial range has no table to compare with, but its exercises have passed the rules
    // above.
    if (acceptables < 0)
        return;
    QCOMPARE(p.acceptables, acceptables);
    const QList<int> obtenu{p.departMin,  p.departMax, p.arriveeMin,
                            p.arriveeMax, p.diffMin,   p.diffMax};
    QCOMPARE(obtenu, plages);
}

void TestExercice::exemplesResolus_data()
{
    QTest::addColumn<int>("tirage");
    QTest::addColumn<int>("compteur");
    QTest::addColumn<int>("depart");
    QTest::addColumn<int>("arrivee");
    QTest::addColumn<int>("difference");
    // The draw's 7 goes to the start, giving 47, and the arrival keeps the 8 tens with a 3, giving
    // 83.
    QTest::newRow("exchange of units") << 87 << 13 << 47 << 83 << 36;
    QTest::newRow("units 0 raised, then exchange") << 75 << 2 << 35 << 73 << 38;
    QTest::newRow("equal units, start raised") << 82 << 7 << 33 << 82 << 49;
    QTest::newRow("smallest difference, middle jump 0") << 28 << 2 << 18 << 21 << 3;
    QTest::newRow("one-digit start") << 21 << 0 << 4 << 21 << 17;
    QTest::newRow("factor 6, equal units") << 98 << 4 << 59 << 98 << 39;
}

void TestExercice::exemplesResolus()
{
    QFETCH(int, tirage);
    QFETCH(int, compteur);
    const Exercice e = exerciceDepuis(tirage, compteur);
    QTEST(e.depart, "depart");
    QTEST(e.arrivee, "arrivee");
    QTEST(e.difference, "difference");
}

void TestExercice::tirageReplieLeHasard()
{
    // Level 3, compteur 13: rnd(111) = 74 gives 87, recorded as drawn (not as 83).
    Anneau anneau{};
    int index = 0;
    Script rnd{{74}, {}};
    // std::ref lets the test see the bounds asked for afterwards; a copy of the script would keep
    // them to itself. With 109 as the top, the bound is 109 + 2 = 111.
    const Tirage t = tirerExercice(20, 109, 13, anneau, index, std::ref(rnd));
    QCOMPARE(t.tirage, 87);
    QCOMPARE(t.exercice.arrivee, 83);
    QCOMPARE(anneau[0], 87);
    QCOMPARE(index, 1);
    QCOMPARE(rnd.demandes, std::vector<int>{111});
    // Both ends of rnd(nombreMax + 2) fold onto compteur mod (nombreMax + 1).
    QCOMPARE(candidat(0, 13, 109), 13);
    // 110 + 13 = 123, and 123 mod 110 = 13, the same as for 0: the bound is one more than the
    // number of remainders.
    QCOMPARE(candidat(110, 13, 109), 13);

    // Rejected candidates in a row: units 0, units 9, below the range, then accepted.
    Script suite{{7, 16, 90, 98}, {}};
    // With counter 3 the candidates are 7 + 3 = 10, 16 + 3 = 19, 90 + 3 = 93 and 98 + 3 = 101.
    const Tirage u = tirerExercice(99, 199, 3, anneau, index, std::ref(suite));
    QCOMPARE(u.tirage, 101); // 10, 19 and 93 were refused before it
    QCOMPARE(suite.demandes.size(), std::size_t(4));
    // At level 8 neither 99 nor 100 is ever accepted.
    QVERIFY(!tirageAcceptable(99, 99, Anneau{}));
    // Both are inside 99 to 199 but end in 9 and 0, so the smallest draw accepted is 101.
    QVERIFY(!tirageAcceptable(100, 99, Anneau{}));
}

void TestExercice::tirageRevientSeulementAuDouzieme()
{
    // Each draw proposes 23 first, then 21, 22, 24, ... until one is accepted.
    Anneau anneau{};
    int index = 0;
    QList<int> tirages;
    for (int i = 0; i < 13; ++i) {
        std::deque<int> propositions{23};
        // 21 to 58 holds 32 numbers with acceptable units, and the ring blocks at most eleven, so
        // a candidate is left at each draw. The counter is 0 below, so each proposal is its own
        // candidate.
        for (int n = 21; n <= 58; ++n)
            propositions.push_back(n);
        Script rnd{propositions, {}};
        tirages << tirerExercice(20, 59, 0, anneau, index, std::ref(rnd)).tirage;
    }
    QCOMPARE(tirages.first(), 23);
    for (int i = 1; i <= 11; ++i)
        QVERIFY2(tirages[i] != 23, QByteArray::number(i));
    // The first draw put 23 in slot 0 and the next ten filled slots 1 to 10. The twelfth wrote
    // over slot 0, so the thirteenth may take 23 again.
    QCOMPARE(tirages[12], 23);
    QCOMPARE(index, 13 % 11);
}

void TestExercice::ligneDeQuestion()
{
    // The two spaces before "Réponse" and the one at the end belong to the expected text.
    QCOMPARE(texteQuestion(47, 83), QStringLiteral("Combien pour aller de 47 à 83 ?  Réponse : "));
}

QTEST_GUILESS_MAIN(TestExercice)
#include "tst_exercice.moc"
