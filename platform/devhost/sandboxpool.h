#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The sandbox's workers: a few threads, and a bounded queue of the jobs waiting for them. Few threads
// keep the host's memory flat: every thread that allocates gets an allocator arena of its own, which stays.
class SandboxPool {
public:
    using Job = std::function<void()>;

    SandboxPool(std::size_t workers, std::size_t maxWaiting);
    ~SandboxPool();
    SandboxPool(const SandboxPool&) = delete;
    SandboxPool& operator=(const SandboxPool&) = delete;

    // False (the job not taken) when as many jobs wait already, or once shut down.
    bool submit(Job job);
    // Runs the jobs still waiting with the flag set, so that they end at once; joins the workers.
    void shutdown();
    // On a worker: whether the pool is shutting down.
    bool shuttingDown() const;

private:
    void work();

    std::size_t maxWaiting;
    mutable std::mutex mutex;
    std::condition_variable ready;
    std::deque<Job> waiting;
    bool ending = false;
    std::vector<std::thread> threads;
};
