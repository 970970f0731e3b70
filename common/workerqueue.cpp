#include "workerqueue.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <deque>

namespace {

// The library's own pool, not Qt's global one: the host's threads are the host's. Two threads: a queue uses
// one at a time, and the library has few queues busy at once.
QThreadPool& workerPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(2);
        return true;
    }();
    Q_UNUSED(configured)
    return pool;
}

} // namespace

struct WorkerQueue::State {
    QMutex mutex;
    QWaitCondition idle;
    std::deque<std::function<void()>> jobs;
    // A runner is on the pool, waiting for a thread or running jobs.
    bool running = false;
    std::atomic<bool> closed{false};

    // Runs the jobs one after another until none waits; posted to the pool at most once at a time.
    static void drain(const std::shared_ptr<State>& state) {
        QMutexLocker lock(&state->mutex);
        while (!state->jobs.empty() && !state->closed) {
            std::function<void()> job = std::move(state->jobs.front());
            state->jobs.pop_front();
            lock.unlock();
            job();
            // The job's captures go before the lock is taken again, still on this thread.
            job = nullptr;
            lock.relock();
        }
        state->running = false;
        state->idle.wakeAll();
    }
};

WorkerQueue::WorkerQueue(QObject* receiver)
    : receiver(receiver)
    , state(std::make_shared<State>()) {}

WorkerQueue::~WorkerQueue() {
    std::deque<std::function<void()>> dropped;
    {
        QMutexLocker lock(&state->mutex);
        state->closed = true;
        dropped.swap(state->jobs);
        while (state->running)
            state->idle.wait(&state->mutex);
    }
    // What the dropped jobs hold goes here, on this thread, once nothing runs any more.
}

void WorkerQueue::post(std::function<void()> job) {
    QMutexLocker lock(&state->mutex);
    if (state->closed)
        return;
    state->jobs.push_back(std::move(job));
    if (state->running)
        return;
    state->running = true;
    std::shared_ptr<State> shared = state;
    workerPool().start([shared] { State::drain(shared); });
}

void WorkerQueue::deliver(std::function<void()> function) {
    std::shared_ptr<State> shared = state;
    // Queued to the receiver: dropped by Qt if the receiver goes first, and here if the queue went.
    QMetaObject::invokeMethod(
        receiver,
        [shared, function = std::move(function)] {
            if (!shared->closed)
                function();
        },
        Qt::QueuedConnection);
}

bool WorkerQueue::isBusy() const {
    QMutexLocker lock(&state->mutex);
    return state->running || !state->jobs.empty();
}

std::shared_ptr<const std::atomic<bool>> WorkerQueue::cancelFlag() const {
    // Shares the state's ownership: the flag lives as long as any job holding it.
    return std::shared_ptr<const std::atomic<bool>>(state, &state->closed);
}
