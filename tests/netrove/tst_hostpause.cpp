#include "hostpause.h"
#include "netroveconfig.h"

#include <QtTest>

using namespace Zentrin::Netrove;

namespace {

// Each outcome is counted 10 ms after the one before; '|' lets a whole pause go by.
constexpr qint64 stepMs = 10;

} // namespace

class tst_HostPause : public QObject {
    Q_OBJECT

private slots:
    void outcomesInOrderPauseTheHostOrNot_data();
    void outcomesInOrderPauseTheHostOrNot();
    void pauseLastsItsLengthAndNoLonger();
};

void tst_HostPause::outcomesInOrderPauseTheHostOrNot_data() {
    // outcomes: T a time-out, O any other outcome, | a pause's length of time passing. begins: P where that
    // outcome begins a pause. The rows are the ways the count can go wrong: a single time-out, another
    // outcome between two, the count after a pause, and outcomes during a pause, which must not count
    // (else a transfer out before the pause would pause the host again at once, with a second record).
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<QString>("begins");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("clear");
    QTest::addRow("nothing yet") << QStringLiteral("") << QStringLiteral("") << false << true;
    QTest::addRow("one time-out") << QStringLiteral("T") << QStringLiteral(".") << false << false;
    QTest::addRow("two time-outs in a row") << QStringLiteral("TT") << QStringLiteral(".P") << true << false;
    QTest::addRow("another outcome between")
        << QStringLiteral("TOT") << QStringLiteral("...") << false << false;
    QTest::addRow("another outcome resets the count")
        << QStringLiteral("TO") << QStringLiteral("..") << false << true;
    QTest::addRow("the count starts again after another outcome")
        << QStringLiteral("TOTT") << QStringLiteral("...P") << true << false;
    QTest::addRow("time-outs during the pause are not counted")
        << QStringLiteral("TTTT|T") << QStringLiteral(".P..|.") << false << false;
    QTest::addRow("the pause ends") << QStringLiteral("TT|") << QStringLiteral(".P|") << false << true;
    QTest::addRow("two more time-outs after it pause again")
        << QStringLiteral("TT|TT") << QStringLiteral(".P|.P") << true << false;
}

void tst_HostPause::outcomesInOrderPauseTheHostOrNot() {
    QFETCH(QString, outcomes);
    QFETCH(QString, begins);
    QFETCH(bool, paused);
    QFETCH(bool, clear);
    HostPause pause;
    qint64 nowMs = 1000;
    QString began;
    for (const QChar outcome : outcomes) {
        if (outcome == QLatin1Char('|')) {
            nowMs += Limits::pauseMs;
            began += outcome;
            continue;
        }
        began += pause.count(outcome == QLatin1Char('T'), nowMs) ? QLatin1Char('P') : QLatin1Char('.');
        nowMs += stepMs;
    }
    QCOMPARE(began, begins);
    QCOMPARE(pause.isPaused(nowMs), paused);
    QCOMPARE(pause.isClear(nowMs), clear);
}

void tst_HostPause::pauseLastsItsLengthAndNoLonger() {
    HostPause pause;
    QVERIFY(!pause.count(true, 5000));
    QVERIFY(pause.count(true, 6000));
    QVERIFY(pause.isPaused(6000));
    QVERIFY(pause.isPaused(6000 + Limits::pauseMs - 1));
    QVERIFY(!pause.isPaused(6000 + Limits::pauseMs));
}

QTEST_APPLESS_MAIN(tst_HostPause)

#include "tst_hostpause.moc"
