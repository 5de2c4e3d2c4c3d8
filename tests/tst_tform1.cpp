#include "tform1.h"
#include <QTest>
class TestTForm1 : public QObject {
    Q_OBJECT
private slots:
    void builds() { GameState e; TForm1 f(e, "./Eleve/KAVRO/"); }
};
QTEST_MAIN(TestTForm1)
#include "tst_tform1.moc"
