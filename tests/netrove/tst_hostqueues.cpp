#include "hostqueues.h"
#include "netroveconfig.h"

#include <QtTest>

using namespace Zentrin::Netrove;

namespace {

const QString host = QStringLiteral("http://pictures.example:80");

} // namespace

class tst_HostQueues : public QObject {
    Q_OBJECT

private slots:
    void transfersGoOutInFairOrder_data();
    void transfersGoOutInFairOrder();
};

void tst_HostQueues::transfersGoOutInFairOrder_data() {
    // steps, separated by spaces: fN a transfer N of an address that never failed, rN one of an address that
    // failed before, s the transfers that may go out now (listed in started), T and O the outcome of a
    // transfer that was out (a time-out, anything else), | a pause's length of time passing.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("started");
    QTest::addColumn<int>("waiting");
    QTest::addRow("call order") << "f1 f2 f3 s"
                                << "1 2 3" << 0;
    QTest::addRow("never failed before failed") << "r1 r2 f3 r4 f5 s"
                                                << "3 5 1 2 4" << 0;
    QTest::addRow("at most six out") << "f1 f2 f3 f4 f5 f6 f7 s"
                                     << "1 2 3 4 5 6" << 1;
    QTest::addRow("an outcome lets the next out") << "f1 f2 f3 f4 f5 f6 f7 s O s"
                                                  << "1 2 3 4 5 6 7" << 0;
    QTest::addRow("a fresh one asked later overtakes the failed ones") << "f1 f2 f3 f4 f5 f6 r7 r8 s f9 O s"
                                                                       << "1 2 3 4 5 6 9" << 2;
    // 29 hanging pictures and a good one last: the pause fails none of those that wait, holds them all,
    // lets them go when it ends, and the good one, never failed, goes before the hanging ones asked again.
    QTest::addRow("a pause holds the waiting ones back") << "f1 f2 f3 f4 f5 f6 f7 f8 s T T s"
                                                         << "1 2 3 4 5 6" << 2;
    QTest::addRow("a transfer asked during the pause waits too") << "f1 f2 f3 f4 f5 f6 s T T f7 s"
                                                                 << "1 2 3 4 5 6" << 1;
    QTest::addRow("the waiting ones go out after the pause") << "f1 f2 f3 f4 f5 f6 f7 f8 s T T T T T T | s"
                                                             << "1 2 3 4 5 6 7 8" << 0;
    QTest::addRow("after the pause the good one goes before those that failed")
        << "f1 f2 f3 f4 f5 f6 s T T r7 r8 f9 T T T T | s"
        << "1 2 3 4 5 6 9 7 8" << 0;
}

void tst_HostQueues::transfersGoOutInFairOrder() {
    QFETCH(QString, steps);
    QFETCH(QString, started);
    QFETCH(int, waiting);
    HostQueues queues;
    qint64 nowMs = 1000;
    QStringList wentOut;
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        const QChar kind = step.at(0);
        if (kind == QLatin1Char('f') || kind == QLatin1Char('r'))
            queues.enqueue(host, step.mid(1).toULongLong(), kind == QLatin1Char('r'));
        else if (kind == QLatin1Char('s'))
            for (const quint64 id : queues.takeStartable(host, nowMs))
                wentOut << QString::number(id);
        else if (kind == QLatin1Char('|'))
            nowMs += Limits::pauseMs;
        else
            queues.finish(host, kind == QLatin1Char('T'), nowMs);
        nowMs += 10;
    }
    QCOMPARE(wentOut.join(QLatin1Char(' ')), started);
    QCOMPARE(int(queues.waitingAt(host)), waiting);
}

QTEST_APPLESS_MAIN(tst_HostQueues)

#include "tst_hostqueues.moc"
