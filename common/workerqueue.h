#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

// Background work for one receiver: jobs run on a private thread pool of the library that links this, one
// at a time and in the order they were posted, and what they hand back runs on the receiver's thread, only
// while the queue lives. Destroying the queue drops the jobs still waiting (their captures go on the
// destroying thread), waits for the one running and drops what it hands back. Make it the receiver's last
// member, so that no job outlives what it reads. Not for work that must finish whatever happens.
class WorkerQueue {
public:
    // receiver must outlive the queue; results are delivered in its thread's event loop.
    explicit WorkerQueue(QObject* receiver);
    ~WorkerQueue();
    WorkerQueue(const WorkerQueue&) = delete;
    WorkerQueue& operator=(const WorkerQueue&) = delete;

    // Runs job in the background; nothing comes back.
    void post(std::function<void()> job);

    // Runs job in the background, then done with its result on the receiver's thread.
    template <typename Job, typename Done>
    void run(Job job, Done done) {
        post([this, job = std::move(job), done = std::move(done)]() mutable {
            auto result = std::make_shared<decltype(job())>(job());
            deliver([result, done = std::move(done)]() mutable { done(std::move(*result)); });
        });
    }

    // From inside a job: runs function on the receiver's thread, after what the job handed back before, if
    // the queue still lives then.
    void deliver(std::function<void()> function);

    // Whether a job waits or runs.
    bool isBusy() const;

    // Set when the queue starts going: a long job reads it between its pieces and gives up, so that the
    // destructor's wait for it stays short. Jobs keep it by value; it outlives the queue.
    std::shared_ptr<const std::atomic<bool>> cancelFlag() const;

private:
    struct State;

    QObject* receiver = nullptr;
    std::shared_ptr<State> state;
};
