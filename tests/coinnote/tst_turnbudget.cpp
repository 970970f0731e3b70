#include "turnbudget.h"

#include <QtTest>

#include <memory>

// Slices of different parts due in one turn run back to back: together they must stay within about one
// slice, yet each must get some time, and the next turn starts afresh.
class tst_TurnBudget : public QObject {
    Q_OBJECT

private slots:
    void slicesOfOneTurnShareItsBudget();
};

namespace {

void spend(const TurnBudget& budget) {
    while (!budget.isSpent()) {
    }
}

} // namespace

void tst_TurnBudget::slicesOfOneTurnShareItsBudget() {
    // Let any count of an earlier turn end.
    QCoreApplication::processEvents();
    {
        const TurnBudget first;
        QCOMPARE(first.allowed(), TurnBudget::sliceNs);
        spend(first);
    }
    {
        // Right after the first, in the same turn: what is left, but never nothing.
        const TurnBudget second;
        QCOMPARE(second.allowed(), TurnBudget::minimumNs);
    }
    // Another turn of the loop.
    QCoreApplication::processEvents();
    const TurnBudget next;
    QCOMPARE(next.allowed(), TurnBudget::sliceNs);

    // A slice that ran on another thread takes nothing from the GUI thread's turn.
    std::unique_ptr<QThread> worker(QThread::create([] { spend(TurnBudget()); }));
    worker->start();
    QVERIFY(worker->wait(10000));
    QCOMPARE(TurnBudget().allowed(), TurnBudget::sliceNs);
}

QTEST_GUILESS_MAIN(tst_TurnBudget)

#include "tst_turnbudget.moc"
