#include "fetchbackoff.h"

#include <QtTest>

// The failed picture addresses remembered: enough that a long list of refused addresses is not asked again
// at every refill, and, once full, room made in one pass for many failures, dropping the waits that end
// first.
class tst_FetchBackoff : public QObject {
    Q_OBJECT

private slots:
    void aLongListOfRefusedAddressesIsRememberedWhole();
    void aFullMemoryMakesRoomForManyAtOnce_data();
    void aFullMemoryMakesRoomForManyAtOnce();
};

namespace {

QString address(int i) {
    return QStringLiteral("http://127.0.0.1:9/avatar/%1.png").arg(i);
}

} // namespace

void tst_FetchBackoff::aLongListOfRefusedAddressesIsRememberedWhole() {
    constexpr int entries = 100000;
    FetchBackoff backoff;
    for (int i = 0; i < entries; ++i)
        backoff.failed(address(i), 1000);

    int askedAgain = 0;
    for (int i = 0; i < entries; ++i)
        askedAgain += backoff.mayAsk(address(i), 1000 + FetchBackoff::firstWaitMs - 1) ? 1 : 0;
    QCOMPARE(askedAgain, 0);
    QVERIFY(backoff.mayAsk(address(0), 1000 + FetchBackoff::firstWaitMs));
}

// The memory is filled: `expired` addresses failed long ago, their waits over; then a few whose waits end
// first; the rest failed just now. One more failure then makes room.
void tst_FetchBackoff::aFullMemoryMakesRoomForManyAtOnce_data() {
    QTest::addColumn<int>("expired");
    QTest::addColumn<int>("sizeAfter");
    QTest::addColumn<bool>("endingFirstKept");

    const int quarterAndMore = FetchBackoff::remembered / 4 + 1000;
    QTest::addRow("a quarter over: only those go")
        << quarterAndMore << FetchBackoff::remembered - quarterAndMore + 1 << true;
    QTest::addRow("a few over: then the waits ending first")
        << 1000 << FetchBackoff::keptWhenFull + 1 << false;
    QTest::addRow("none over: the waits ending first go") << 0 << FetchBackoff::keptWhenFull + 1 << false;
}

void tst_FetchBackoff::aFullMemoryMakesRoomForManyAtOnce() {
    QFETCH(int, expired);
    QFETCH(int, sizeAfter);
    QFETCH(bool, endingFirstKept);
    constexpr int endingFirst = 1000;
    const qint64 nowMs = 10 * FetchBackoff::firstWaitMs;
    FetchBackoff backoff;
    for (int i = 0; i < FetchBackoff::remembered; ++i) {
        const bool early = i >= expired && i < expired + endingFirst;
        backoff.failed(address(i), i < expired ? 0 : early ? nowMs - FetchBackoff::firstWaitMs / 2 : nowMs);
    }
    QCOMPARE(backoff.size(), FetchBackoff::remembered);

    const QString newer = QStringLiteral("http://127.0.0.1:9/newer.png");
    backoff.failed(newer, nowMs);

    QCOMPARE(backoff.size(), sizeAfter);
    QVERIFY(!backoff.mayAsk(newer, nowMs));
    int endingFirstRemembered = 0;
    for (int i = expired; i < expired + endingFirst; ++i)
        endingFirstRemembered += backoff.mayAsk(address(i), nowMs) ? 0 : 1;
    QCOMPARE(endingFirstRemembered == endingFirst, endingFirstKept);
    QCOMPARE(endingFirstRemembered == 0, !endingFirstKept);
    // The room made is used by the failures after, not made again for each.
    for (int i = 0; i < 1000; ++i)
        backoff.failed(address(FetchBackoff::remembered + i), nowMs);
    QCOMPARE(backoff.size(), sizeAfter + 1000);
}

QTEST_MAIN(tst_FetchBackoff)
#include "tst_fetchbackoff.moc"
