/*
 * Worker threads take jobs from one queue in the order submitted; the mutex guards the queue and
 * the ending flag, and the condition variable wakes sleepers for either.
 */
#include "sandboxpool.h"

#include <utility>

SandboxPool::SandboxPool(std::size_t workers, std::size_t maxWaiting)
    : maxWaiting(maxWaiting) {
    threads.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i)
        threads.emplace_back([this] { work(); });
}

SandboxPool::~SandboxPool() {
    shutdown();
}

bool SandboxPool::submit(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (ending || waiting.size() >= maxWaiting)
            return false;
        waiting.push_back(std::move(job));
    }
    ready.notify_one();
    return true;
}

void SandboxPool::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A second call, such as the destructor's after an explicit shutdown, finds nothing left
        // to join.
        if (ending && threads.empty())
            return;
        ending = true;
    }
    ready.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
}

bool SandboxPool::shuttingDown() const {
    std::lock_guard<std::mutex> lock(mutex);
    return ending;
}

void SandboxPool::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [this] { return ending || !waiting.empty(); });
            // Ending alone does not stop a worker: the queue is emptied first, so a job that
            // submit took still runs.
            if (waiting.empty())
                return;
            job = std::move(waiting.front());
            waiting.pop_front();
        }
        job();
    }
}
