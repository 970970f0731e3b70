#include "openingwarmup.h"

#include <QtTest>

#include <functional>

// The steps that ready a window ahead of its first showing: in order on idle turns, each once, whether a
// later one is asked for first or the rest is dropped because the window shows.
class tst_OpeningWarmUp : public QObject {
    Q_OBJECT

private slots:
    void stepsRunInOrderEachOnce_data();
    void stepsRunInOrderEachOnce();
};

void tst_OpeningWarmUp::stepsRunInOrderEachOnce_data() {
    QTest::addColumn<int>("askedFor");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QList<int>>("atOnce");
    QTest::addColumn<QList<int>>("afterIdleTurns");

    QTest::addRow("left to idle turns") << -1 << false << QList<int>{} << QList<int>{0, 1, 2};
    QTest::addRow("a later step asked for first") << 1 << false << QList<int>{0, 1} << QList<int>{0, 1, 2};
    QTest::addRow("the last asked for first") << 2 << false << QList<int>{0, 1, 2} << QList<int>{0, 1, 2};
    QTest::addRow("the rest dropped") << 0 << true << QList<int>{0} << QList<int>{0};
    QTest::addRow("dropped before any ran") << -1 << true << QList<int>{} << QList<int>{};
}

void tst_OpeningWarmUp::stepsRunInOrderEachOnce() {
    QFETCH(int, askedFor);
    QFETCH(bool, cancelled);
    QFETCH(QList<int>, atOnce);
    QFETCH(QList<int>, afterIdleTurns);

    QList<int> ran;
    QList<std::function<void()>> steps;
    for (int i = 0; i < 3; ++i)
        steps.append([&ran, i]() { ran.append(i); });
    OpeningWarmUp warmUp(steps, nullptr);
    if (askedFor >= 0)
        warmUp.runUpTo(askedFor);
    if (cancelled)
        warmUp.cancel();
    QCOMPARE(ran, atOnce);
    // Asked for again, a step that ran does not run twice.
    if (askedFor >= 0)
        warmUp.runUpTo(askedFor);
    QCOMPARE(ran, atOnce);

    // A sentinel posted after every step the warm-up could still post: the turns before it have run them.
    bool turnsDone = false;
    const std::function<void(int)> after = [&](int turns) {
        if (turns == 0)
            turnsDone = true;
        else
            QTimer::singleShot(0, this, [&after, turns]() { after(turns - 1); });
    };
    after(4);
    QTRY_VERIFY(turnsDone);
    QCOMPARE(ran, afterIdleTurns);
    QCOMPARE(warmUp.isDone(), true);
}

QTEST_MAIN(tst_OpeningWarmUp)
#include "tst_openingwarmup.moc"
