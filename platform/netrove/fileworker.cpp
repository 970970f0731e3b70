#include "fileworker.h"

namespace Zentrin {
namespace Netrove {

FileWorker::~FileWorker() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        dropped.swap(jobs);
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
    // What the dropped jobs hold goes here, on the caller's thread, after the worker has stopped.
}

void FileWorker::post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(std::move(job));
        if (!thread.joinable())
            thread = std::thread([this] { run(); });
    }
    wake.notify_one();
}

void FileWorker::run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping)
            return;
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        lock.unlock();
        job();
        // The job's captures go before the lock is taken again.
        job = nullptr;
        lock.lock();
    }
}

} // namespace Netrove
} // namespace Zentrin
