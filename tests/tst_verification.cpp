/*
 * Table-driven tests for the input rules of a number-line subtraction exercise: which keys pass,
 * whether each of three jumps fits its boxes, whether a total is right, and how the question line
 * echoes an answer. Each slot runs once per row of its matching _data slot, fetching columns by
 * name. No state passes between the tests, so rows can be added or reordered freely.
 */
#include "game/verification.h"

#include <QTest>

class TestVerification : public QObject {
    Q_OBJECT
private slots:
    void filtreDesTouches_data();
    void filtreDesTouches();
    void sauts_data();
    void sauts();
    void total_data();
    void total();
    void echoDeLaQuestion_data();
    void echoDeLaQuestion();
};

void TestVerification::filtreDesTouches_data()
{
    QTest::addColumn<QChar>("touche");
    QTest::addColumn<bool>("passe");
    for (char c = '0'; c <= '9'; ++c)
        QTest::addRow("digit %c", c) << QChar(QLatin1Char(c)) << true;
    QTest::newRow("full stop") << QChar(u'.') << true;
    QTest::newRow("backspace") << QChar(8) << true;
    QTest::newRow("enter") << QChar(13) << true;
    // Refused as a key, yet jugerSauts must still read a signed number: see the "-80" row in
    // sauts_data.
    QTest::newRow("minus") << QChar(u'-') << false;
    QTest::newRow("plus") << QChar(u'+') << false;
    QTest::newRow("comma") << QChar(u',') << false;
    QTest::newRow("blank") << QChar(u' ') << false;
    QTest::newRow("letter") << QChar(u'a') << false;
    QTest::newRow("accented letter") << QChar(u'é') << false;
    QTest::newRow("tab") << QChar(9) << false;
    QTest::newRow("line feed") << QChar(10) << false;
    // U+0663 is a decimal digit to Unicode, so a filter built on QChar::isDigit() would fail this
    // row.
    QTest::newRow("arabic-indic digit") << QChar(0x0663) << false;
}

void TestVerification::filtreDesTouches()
{
    QFETCH(QChar, touche);
    QFETCH(bool, passe);
    // A refused key comes back as the null character, an accepted one unchanged.
    QCOMPARE(filtreTouche(touche), passe ? touche : QChar(0));
}

void TestVerification::sauts_data()
{
    // Order matters: start, first multiple, second multiple, arrival, then the three jumps. Each
    // verdict compares a jump with the difference of its two neighbours, as in 50 - 47 = 3, 80 -
    // 50 = 30, 83 - 80 = 3.
    QTest::addColumn<QStringList>("boites"); // Edit9, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8
    QTest::addColumn<QList<bool>>("justes");
    QTest::newRow("boxes as an exercise leaves them")
        << QStringList{"67", "0", "0", "123", "0", "0", "0"} << QList<bool>{false, true, false};
    QTest::newRow("the whole Z right")
        << QStringList{"47", "50", "80", "83", "3", "30", "3"} << QList<bool>{true, true, true};
    // Only the differences count: 80 - 67 = 13, 110 - 80 = 30 and 123 - 110 = 13, though 67 to 70
    // would be the usual first step.
    QTest::newRow("consistent jumps, wrong multiples")
        << QStringList{"67", "80", "110", "123", "13", "30", "13"} << QList<bool>{true, true, true};
    QTest::newRow("07 in a jump box is 7")
        << QStringList{"43", "50", "80", "83", "07", "030", "3"} << QList<bool>{true, true, true};
    QTest::newRow("second multiple below the first: negative jump")
        << QStringList{"47", "80", "50", "83", "33", "30", "33"} << QList<bool>{true, false, true};
    // An unreadable multiple fails both jumps that touch it; the third, 83 - 80, still stands.
    QTest::newRow("full stop in a multiple of ten")
        << QStringList{"47", "50.", "80", "83", "3", "30", "3"} << QList<bool>{false, false, true};
    QTest::newRow("full stop in a jump box")
        << QStringList{"47", "50", "80", "83", "3", "30", "3."} << QList<bool>{true, true, false};
    QTest::newRow("empty boxes") << QStringList{"47", "50", "", "83", "", "30", "3"}
                                 << QList<bool>{false, false, false};
    QTest::newRow("number out of range")
        << QStringList{"47", "50", "80", "83", "3", "30", "99999999999"}
        << QList<bool>{true, true, false};
    QTest::newRow("pasted text") << QStringList{"47", "cinquante", "80", "83", "3", "30", "3"}
                                 << QList<bool>{false, false, true};
    QTest::newRow("emptied arrival read as written")
        << QStringList{"47", "50", "80", "0", "3", "30", "-80"} << QList<bool>{true, true, true};
    // The first difference is 4294967295, which wraps to -1 in 32 bits and would wrongly match the
    // box.
    QTest::newRow("extremes do not overflow")
        << QStringList{"-2147483648", "2147483647", "0", "0", "-1", "0", "0"}
        << QList<bool>{false, false, true};
}

void TestVerification::sauts()
{
    QFETCH(QStringList, boites);
    const auto j =
        jugerSauts({boites[0], boites[1], boites[2], boites[3], boites[4], boites[5], boites[6]});
    // The inner parentheses keep the macro from splitting the braced list at its commas.
    QTEST((QList<bool>{j[0], j[1], j[2]}), "justes");
}

void TestVerification::total_data()
{
    QTest::addColumn<QString>("reponse");
    QTest::addColumn<int>("difference");
    QTest::addColumn<bool>("juste");
    QTest::newRow("right") << "36" << 36 << true;
    QTest::newRow("three digits") << "159" << 159 << true;
    QTest::newRow("wrong") << "35" << 36 << false;
    // Stricter than the jump boxes, where "07" counts as 7.
    QTest::newRow("leading zero") << "07" << 7 << false;
    QTest::newRow("full stop") << "7." << 7 << false;
    QTest::newRow("empty") << "" << 7 << false;
    QTest::newRow("blank") << " 7" << 7 << false;
    QTest::newRow("the 0 put up") << "0" << 3 << false;
}

void TestVerification::total()
{
    QFETCH(QString, reponse);
    QFETCH(int, difference);
    QTEST(totalJuste(reponse, difference), "juste");
}

void TestVerification::echoDeLaQuestion_data()
{
    QTest::addColumn<QString>("reponse");
    QTest::addColumn<QString>("ligne");
    // Must stay identical to the literal in echoDeLaQuestion(), trailing space included, since the
    // answer is appended directly.
    const QString q = QStringLiteral("Combien pour aller de 47 à 83 ?  Réponse : ");
    QTest::newRow("the 0 shows nothing") << "0" << q;
    QTest::newRow("typed answer") << "56" << q + "56";
    QTest::newRow("empty") << "" << q;
    QTest::newRow("00 is not the 0") << "00" << q + "00";
}

void TestVerification::echoDeLaQuestion()
{
    QFETCH(QString, reponse);
    QTEST(ligneQuestion(QStringLiteral("Combien pour aller de 47 à 83 ?  Réponse : "), reponse),
          "ligne");
}

QTEST_GUILESS_MAIN(TestVerification)
#include "tst_verification.moc"
