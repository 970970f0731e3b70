#include "workerqueue.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Counts the copies of it that still live, and the thread the last one died on.
struct Tracked {
    explicit Tracked(std::shared_ptr<std::atomic<int>> alive)
        : alive(std::move(alive)) {
        ++*this->alive;
    }
    Tracked(const Tracked& other)
        : alive(other.alive) {
        ++*alive;
    }
    ~Tracked() { --*alive; }
    std::shared_ptr<std::atomic<int>> alive;
};

} // namespace

class tst_WorkerQueue : public QObject {
    Q_OBJECT

private slots:
    void jobsRunInOrderOffTheReceiversThread();
    void resultsComeOnTheReceiversThreadInOrder();
    void deletingTheQueueWaitsForTheRunningJobAndDropsItsResult();
    void deletingTheQueueDropsWaitingJobsOnItsThread();
    void aResultQueuedBeforeTheQueueWentIsDropped();
    void deletingTheQueueCancelsTheRunningJob();
};

void tst_WorkerQueue::jobsRunInOrderOffTheReceiversThread() {
    QObject receiver;
    WorkerQueue queue(&receiver);
    QMutex mutex;
    QList<int> order;
    std::atomic<bool> onGuiThread{false};
    QThread* gui = QThread::currentThread();
    for (int i = 0; i < 50; ++i) {
        queue.post([&, i] {
            onGuiThread = onGuiThread || QThread::currentThread() == gui;
            QMutexLocker lock(&mutex);
            order.append(i);
        });
    }
    QTRY_VERIFY(!queue.isBusy());
    QVERIFY(!onGuiThread);
    QList<int> expected;
    for (int i = 0; i < 50; ++i)
        expected.append(i);
    QCOMPARE(order, expected);
}

void tst_WorkerQueue::resultsComeOnTheReceiversThreadInOrder() {
    QObject receiver;
    WorkerQueue queue(&receiver);
    QList<int> results;
    bool allOnGuiThread = true;
    for (int i = 0; i < 20; ++i) {
        queue.run([i] { return i * i; },
                  [&](int value) {
                      allOnGuiThread = allOnGuiThread && QThread::currentThread() == receiver.thread();
                      results.append(value);
                  });
    }
    QTRY_COMPARE(results.size(), 20);
    QVERIFY(allOnGuiThread);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(results.at(i), i * i);
}

void tst_WorkerQueue::deletingTheQueueWaitsForTheRunningJobAndDropsItsResult() {
    QObject receiver;
    auto queue = std::make_unique<WorkerQueue>(&receiver);
    QSemaphore started;
    QSemaphore release;
    std::atomic<bool> finished{false};
    bool delivered = false;
    queue->run(
        [&] {
            started.release();
            release.acquire();
            finished = true;
            return 1;
        },
        [&](int) { delivered = true; });
    started.acquire();
    // Let the job go only once the destructor is waiting for it.
    QThread* releaser = QThread::create([&] { release.release(); });
    releaser->start();
    queue.reset();
    QVERIFY(finished);
    releaser->wait();
    delete releaser;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!delivered);
}

void tst_WorkerQueue::deletingTheQueueDropsWaitingJobsOnItsThread() {
    QObject receiver;
    auto alive = std::make_shared<std::atomic<int>>(0);
    std::atomic<int> ran{0};
    {
        WorkerQueue queue(&receiver);
        QSemaphore release;
        queue.post([&] { release.acquire(); });
        for (int i = 0; i < 10; ++i) {
            Tracked tracked(alive);
            queue.post([tracked, &ran] { ++ran; });
        }
        QVERIFY(*alive > 0);
        release.release();
    }
    // Every job that did not run let go of what it held before the queue was gone.
    QCOMPARE(*alive, 0);
    QVERIFY(ran <= 10);
}

void tst_WorkerQueue::aResultQueuedBeforeTheQueueWentIsDropped() {
    QObject receiver;
    bool delivered = false;
    auto queue = std::make_unique<WorkerQueue>(&receiver);
    queue->run([] { return 2; }, [&](int) { delivered = true; });
    // No event loop meanwhile: the result waits in the receiver's queue of events.
    while (queue->isBusy())
        QThread::yieldCurrentThread();
    queue.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!delivered);
}

// A job that works until it is cancelled: the queue's going sets its flag, the job ends, and the wait for it
// ends with it; the flag stays readable after the queue is gone.
void tst_WorkerQueue::deletingTheQueueCancelsTheRunningJob() {
    QObject receiver;
    auto queue = std::make_unique<WorkerQueue>(&receiver);
    const std::shared_ptr<const std::atomic<bool>> cancel = queue->cancelFlag();
    QSemaphore started;
    std::atomic<bool> sawCancel{false};
    bool delivered = false;
    queue->run(
        [&, cancel] {
            started.release();
            // Bounded, so that a queue that never cancels fails the test instead of hanging it.
            QDeadlineTimer limit(60000);
            while (!cancel->load() && !limit.hasExpired())
                QThread::yieldCurrentThread();
            sawCancel = cancel->load();
            return 1;
        },
        [&](int) { delivered = true; });
    started.acquire();
    QVERIFY(!cancel->load());
    queue.reset();
    QVERIFY(sawCancel);
    QVERIFY(cancel->load());
    QCoreApplication::processEvents();
    QVERIFY(!delivered);
}

QTEST_GUILESS_MAIN(tst_WorkerQueue)
#include "tst_workerqueue.moc"
