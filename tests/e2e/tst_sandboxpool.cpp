#include "sandboxpool.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The sandbox's workers: a fixed few, a bounded queue in front of them, and nothing left waiting at the end.
class tst_SandboxPool : public QObject {
    Q_OBJECT
private slots:
    void jobsPastTheQueueAreRefused();
    void shutdownRunsTheWaitingJobsAsEnding();
};

namespace {

// Holds the workers in their jobs until opened.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> holding{0};

    void hold() {
        ++holding;
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

} // namespace

void tst_SandboxPool::jobsPastTheQueueAreRefused() {
    Gate gate;
    std::atomic<int> ran{0};
    SandboxPool pool(2, 3);
    QVERIFY(pool.submit([&] {
        gate.hold();
        ++ran;
    }));
    QVERIFY(pool.submit([&] {
        gate.hold();
        ++ran;
    }));
    QTRY_COMPARE(gate.holding.load(), 2);
    // Both workers busy: three may wait, the fourth is refused.
    for (int i = 0; i < 3; ++i)
        QVERIFY(pool.submit([&] { ++ran; }));
    QVERIFY(!pool.submit([&] { ++ran; }));
    gate.release();
    QTRY_COMPARE(ran.load(), 5);
    QVERIFY(pool.submit([&] { ++ran; }));
    QTRY_COMPARE(ran.load(), 6);
}

void tst_SandboxPool::shutdownRunsTheWaitingJobsAsEnding() {
    Gate gate;
    std::atomic<int> endingSeen{0};
    SandboxPool pool(1, 8);
    QVERIFY(pool.submit([&] { gate.hold(); }));
    QTRY_COMPARE(gate.holding.load(), 1);
    for (int i = 0; i < 4; ++i)
        QVERIFY(pool.submit([&] { endingSeen += pool.shuttingDown() ? 1 : 0; }));
    std::thread releaser([&] {
        // Opened only once the pool is shutting down, so that the waiting jobs run as it ends.
        while (!pool.shuttingDown())
            std::this_thread::yield();
        gate.release();
    });
    pool.shutdown();
    releaser.join();
    QCOMPARE(endingSeen.load(), 4);
    QVERIFY(!pool.submit([] {}));
}

QTEST_APPLESS_MAIN(tst_SandboxPool)
#include "tst_sandboxpool.moc"
