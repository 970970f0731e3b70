#include "recorddisposer.h"

#include <utility>

RecordDisposer::~RecordDisposer() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    if (worker.joinable())
        worker.join();
}

void RecordDisposer::dispose(QList<CoinNoteInfo>& list) {
    // A list someone else still holds costs nothing to let go: its last holder frees it.
    if (list.size() < asideFrom || !list.isDetached()) {
        list = QList<CoinNoteInfo>();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        waiting.emplace_back();
        waiting.back().swap(list);
        if (!worker.joinable())
            worker = std::thread([this] { run(); });
    }
    wake.notify_one();
}

void RecordDisposer::run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !waiting.empty(); });
        if (waiting.empty())
            return;
        QList<CoinNoteInfo> list;
        list.swap(waiting.front());
        waiting.pop_front();
        // Freed outside the lock, so that the GUI thread never waits to hand over the next one.
        lock.unlock();
        list = QList<CoinNoteInfo>();
        lock.lock();
    }
}
