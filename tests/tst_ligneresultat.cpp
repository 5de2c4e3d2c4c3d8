/*
 * Pins down the text line that records one game, in both directions: analyserLigneResultat() must
 * take a well-formed line apart into date, level, number range and points, refuse a line that
 * departs from the form, and give back what ligneResultat() was told to write. Each _data slot
 * fills a table, and Qt Test runs the slot of the same name once per row. The rows share no state,
 * so a new case is just a new row.
 */
#include "players/ligneresultat.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestLigneResultat : public QObject {
    Q_OBJECT

private slots:
    void lignesDeParties_data();
    void lignesDeParties();
    void pasUnePartie_data();
    void pasUnePartie();
    void ecriture();
    void allerRetour_data();
    void allerRetour();
};

void TestLigneResultat::lignesDeParties_data()
{
    // lignesDeParties() looks these columns up by name at run time: a renamed or retyped column
    // still compiles and fails only when the test runs.
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("niveau");
    QTest::addColumn<int>("nombreMin");
    QTest::addColumn<int>("nombreMax");
    QTest::addColumn<int>("points");

    QTest::newRow("French date") << u"05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 point(s)."_s
                                 << u"05/03/2009"_s << 1 << 20 << 59 << 7;
    QTest::newRow("American date") << u"3/5/09 -> Niveau 8. Nombres 99 à 199 : 31 point(s)."_s
                                   << u"3/5/09"_s << 8 << 99 << 199 << 31;
    QTest::newRow("date in words") << u"5 mars 2009 -> Niveau 2. Nombres 40 à 99 : 10 point(s)."_s
                                   << u"5 mars 2009"_s << 2 << 40 << 99 << 10;
    // The date is free text to the parser: "hier" comes back as it stands, so nothing may validate
    // or convert it.
    QTest::newRow("date that is not one") << u"hier -> Niveau 3. Nombres 20 à 109 : 0 point(s)."_s
                                          << u"hier"_s << 3 << 20 << 109 << 0;
    // The split has to fall on the last " -> Niveau ", giving the date "a -> Niveau b" and level
    // 4. Cutting at the first one would leave "b -> Niveau 4" where a number is expected.
    QTest::newRow("date holding the separator")
        << u"a -> Niveau b -> Niveau 4. Nombres 50 à 119 : 12 point(s)."_s << u"a -> Niveau b"_s
        << 4 << 50 << 119 << 12;
    // Only the one blank that belongs to the separator is taken off. Two stand before the arrow,
    // so one stays at the end of the date, and the leading one stays too.
    QTest::newRow("blanks kept in the date")
        << u" 05/03/2009  -> Niveau 1. Nombres 20 à 59 : 7 point(s)."_s << u" 05/03/2009 "_s << 1
        << 20 << 59 << 7;
    QTest::newRow("negative numbers")
        << u"05/03/2009 -> Niveau -2. Nombres -30 à -1 : -4 point(s)."_s << u"05/03/2009"_s << -2
        << -30 << -1 << -4;
    QTest::newRow("level 12 from an edited file")
        << u"05/03/2009 -> Niveau 12. Nombres 99 à 199 : 3 point(s)."_s << u"05/03/2009"_s << 12
        << 99 << 199 << 3;
    // The minimum is spelt -2147483647 - 1 because 2147483648 does not fit an int: with a minus in
    // front it would have a wider type, which Qt Test rejects for an int column.
    QTest::newRow("32-bit limits")
        << u"d -> Niveau 2147483647. Nombres -2147483648 à 2147483647 : 0 point(s)."_s << u"d"_s
        << 2147483647 << (-2147483647 - 1) << 2147483647 << 0;
    // Zeros in front do not switch to octal: 020 is 20, not 16.
    QTest::newRow("leading zeros")
        << u"d -> Niveau 007. Nombres 020 à 59 : 07 point(s)."_s << u"d"_s << 7 << 20 << 59 << 7;
}

void TestLigneResultat::lignesDeParties()
{
    QFETCH(QString, ligne);
    const std::optional<LigneResultat> partie = analyserLigneResultat(ligne);
    // A failed QVERIFY leaves the slot, so the empty optional is not dereferenced below.
    QVERIFY(partie.has_value());
    QTEST(partie->date, "date");
    QTEST(partie->niveau, "niveau");
    QTEST(partie->nombreMin, "nombreMin");
    QTEST(partie->nombreMax, "nombreMax");
    QTEST(partie->points, "points");
}

void TestLigneResultat::pasUnePartie_data()
{
    QTest::addColumn<QString>("ligne");

    QTest::newRow("header") << u"Tes résultats :"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("free text") << u"J'ai bien joué aujourd'hui !"_s;
    // The rest of this line is complete: a date needs at least one character, though any text will
    // do.
    QTest::newRow("no date") << u" -> Niveau 1. Nombres 20 à 59 : 7 point(s)."_s;
    QTest::newRow("cut short") << u"05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 point"_s;
    QTest::newRow("no final full stop")
        << u"05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 point(s)"_s;
    // The form must reach the very end of the line. Blanks in front belong to the date, but after
    // "point(s)." even a single one makes the line no game.
    QTest::newRow("text after") << u"05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 point(s). bravo"_s;
    QTest::newRow("blank after") << u"05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 point(s). "_s;
    QTest::newRow("level missing") << u"05/03/2009 -> Niveau . Nombres 20 à 59 : 7 point(s)."_s;
    QTest::newRow("level in words") << u"05/03/2009 -> Niveau un. Nombres 20 à 59 : 7 point(s)."_s;
    QTest::newRow("minus alone") << u"05/03/2009 -> Niveau -. Nombres 20 à 59 : 7 point(s)."_s;
    QTest::newRow("plus sign") << u"05/03/2009 -> Niveau +1. Nombres 20 à 59 : 7 point(s)."_s;
    QTest::newRow("blank in a number")
        << u"05/03/2009 -> Niveau 1. Nombres 20 à 5 9 : 7 point(s)."_s;
    QTest::newRow("decimal point") << u"05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7.5 point(s)."_s;
    // U+0661 is a digit one to Unicode, and QChar::isDigit() would accept it; the parser may take
    // only 0 to 9.
    QTest::newRow("Arabic-Indic digits")
        << u"05/03/2009 -> Niveau \u0661. Nombres 20 à 59 : 7 point(s)."_s;
    // This row and the next go one past the limits: 2147483647 and -2147483648 are accepted above,
    // their neighbours 2147483648 and -2147483649 are not. A number that overflows refuses the
    // whole line instead of being wrapped or clamped.
    QTest::newRow("beyond 32 bits")
        << u"05/03/2009 -> Niveau 1. Nombres 20 à 59 : 2147483648 point(s)."_s;
    QTest::newRow("below 32 bits")
        << u"05/03/2009 -> Niveau 1. Nombres -2147483649 à 59 : 7 point(s)."_s;
    QTest::newRow("far beyond 32 bits")
        << u"05/03/2009 -> Niveau 1. Nombres 20 à 99999999999999999999999 : 7 point(s)."_s;
    QTest::newRow("a without accent") << u"05/03/2009 -> Niveau 1. Nombres 20 a 59 : 7 point(s)."_s;
    QTest::newRow("other letter case")
        << u"05/03/2009 -> niveau 1. Nombres 20 à 59 : 7 point(s)."_s;
    QTest::newRow("arrow without blanks")
        << u"05/03/2009->Niveau 1. Nombres 20 à 59 : 7 point(s)."_s;
    // Both ends of this line have the right form, so checking the ends alone would let it through.
    // What stands between two fixed pieces must be one number and nothing more.
    QTest::newRow("pieces swapped")
        << u"05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 point(s). Nombres 1 à 2 : 3 point(s)."_s;
}

void TestLigneResultat::pasUnePartie()
{
    QFETCH(QString, ligne);
    QCOMPARE(analyserLigneResultat(ligne).has_value(), false);
}

// Whatever line the game writes reads back as the game it recorded.
void TestLigneResultat::ecriture()
{
    // The expected text is written out in full because the round trip below would still pass if
    // writer and parser changed their form together, leaving older records unreadable.
    QCOMPARE(ligneResultat(QStringLiteral("05/03/2009"), 1, 20, 59, 7),
             QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 7 point(s)."));
    QCOMPARE(ligneResultat(QStringLiteral("5/3/09"), 8, 99, 199, 31),
             QStringLiteral("5/3/09 -> Niveau 8. Nombres 99 à 199 : 31 point(s)."));
}

void TestLigneResultat::allerRetour_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("niveau");
    QTest::addColumn<int>("nombreMin");
    QTest::addColumn<int>("nombreMax");
    QTest::addColumn<int>("points");

    QTest::newRow("level 1") << u"05/03/2009"_s << 1 << 20 << 59 << 7;
    QTest::newRow("level 8, promoted") << u"31/12/2024"_s << 8 << 99 << 199 << 25;
    QTest::newRow("level 9 after 8") << u"2024-12-31"_s << 9 << 99 << 199 << 10;
    // This date holds full stops, the sign that also closes the level, and must not be cut at
    // them.
    QTest::newRow("German date") << u"05.03.09"_s << 3 << 20 << 109 << 1;
    QTest::newRow("extremes") << u"x"_s << (-2147483647 - 1) << (-2147483647 - 1) << 2147483647
                              << 2147483647;
}

void TestLigneResultat::allerRetour()
{
    QFETCH(QString, date);
    QFETCH(int, niveau);
    QFETCH(int, nombreMin);
    QFETCH(int, nombreMax);
    QFETCH(int, points);
    const std::optional<LigneResultat> partie =
        analyserLigneResultat(ligneResultat(date, niveau, nombreMin, nombreMax, points));
    QVERIFY(partie.has_value());
    QCOMPARE(partie->date, date);
    QCOMPARE(partie->niveau, niveau);
    QCOMPARE(partie->nombreMin, nombreMin);
    QCOMPARE(partie->nombreMax, nombreMax);
    QCOMPARE(partie->points, points);
}

QTEST_GUILESS_MAIN(TestLigneResultat)
#include "tst_ligneresultat.moc"
