/*
 * Checks the level table and the window title for levels within 1 to 8, above them and below them.
 * Both tests send the raw level through niveauPlafonne first, then give the result to ligneNiveau
 * or titreFenetre.
 */
#include "game/niveaux.h"

#include <QTest>

class TestNiveaux : public QObject {
    Q_OBJECT
private slots:
    void lignes_data();
    void lignes();
    void titre_data();
    void titre();
};

void TestNiveaux::lignes_data()
{
    QTest::addColumn<int>("niveau");
    QTest::addColumn<bool>("applique");
    QTest::addColumn<int>("periode");
    QTest::addColumn<int>("nombreMin");
    QTest::addColumn<int>("nombreMax");
    QTest::newRow("1") << 1 << true << 3000 << 20 << 59;
    QTest::newRow("2") << 2 << true << 3000 << 40 << 99;
    QTest::newRow("3") << 3 << true << 4000 << 20 << 109;
    QTest::newRow("4") << 4 << true << 4000 << 50 << 119;
    QTest::newRow("5") << 5 << true << 4000 << 60 << 139;
    QTest::newRow("6") << 6 << true << 4000 << 40 << 159;
    QTest::newRow("7") << 7 << true << 4000 << 50 << 199;
    QTest::newRow("8") << 8 << true << 4000 << 99 << 199;
    // The cap turns 9 into 8, so this row expects the same numbers as the one above.
    QTest::newRow("9 after a promotion at 8 plays 8") << 9 << true << 4000 << 99 << 199;
    QTest::newRow("12 from a record file") << 12 << true << 4000 << 99 << 199;
    // The cap works upwards only: 0 and -3 are not raised to 1, and no line exists for them. The
    // zeros in the other columns are never compared.
    QTest::newRow("0 applies nothing") << 0 << false << 0 << 0 << 0;
    QTest::newRow("-3 applies nothing") << -3 << false << 0 << 0 << 0;
}

void TestNiveaux::lignes()
{
    QFETCH(int, niveau);
    QFETCH(bool, applique);
    const auto ligne = ligneNiveau(niveauPlafonne(niveau));
    QCOMPARE(ligne.has_value(), applique);
    // Without a line there is nothing to read; the comparison above has already judged that case.
    if (!ligne)
        return;
    QTEST(ligne->periode, "periode");
    QTEST(ligne->nombreMin, "nombreMin");
    QTEST(ligne->nombreMax, "nombreMax");
}

void TestNiveaux::titre_data()
{
    QTest::addColumn<int>("niveau");
    QTest::addColumn<QString>("titre");
    // The leading space is part of the title.
    const QString debut = QStringLiteral(" Trouver la différence par compléments successifs. Tu es "
                                         "Zoé et tu joues au niveau ");
    QTest::newRow("9 is shown as 8") << 9 << debut + "8.";
    QTest::newRow("8") << 8 << debut + "8.";
    QTest::newRow("1") << 1 << debut + "1.";
    QTest::newRow("0 unchanged") << 0 << debut + "0.";
    QTest::newRow("-3 unchanged") << -3 << debut + "-3.";
}

void TestNiveaux::titre()
{
    QFETCH(int, niveau);
    QTEST(titreFenetre(QStringLiteral("Zoé"), niveauPlafonne(niveau)), "titre");
}

QTEST_GUILESS_MAIN(TestNiveaux)
#include "tst_niveaux.moc"
