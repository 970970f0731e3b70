#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Zentrin {
namespace Netrove {

// One thread that runs jobs in the order they were posted, so that a downloader's file writes and renames
// stay off the GUI thread. Started at the first job. Destroying it drops the jobs still waiting and waits
// for the one running (a write of one chunk or a rename).
class FileWorker {
public:
    FileWorker() = default;
    ~FileWorker();
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;

    void post(std::function<void()> job);

private:
    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread thread;
};

} // namespace Netrove
} // namespace Zentrin
