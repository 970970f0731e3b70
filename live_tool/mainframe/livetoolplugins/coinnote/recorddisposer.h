#pragma once

#include "coinnoteinfo.h"

#include <QList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Lets go of replaced record lists on a thread of its own. At 100 000 records the allocator's part of freeing
// a list (merging the freed pieces and handing whole heaps back to the system, mostly in its last frees)
// takes tens of milliseconds, which no slicing on the GUI thread can split. A short list goes at once.
class RecordDisposer {
public:
    RecordDisposer() = default;
    // Frees what still waits, then ends the thread.
    ~RecordDisposer();
    RecordDisposer(const RecordDisposer&) = delete;
    RecordDisposer& operator=(const RecordDisposer&) = delete;

    // Takes the list (left empty) and frees it: aside when it is long and nobody else holds it.
    void dispose(QList<CoinNoteInfo>& list);

    // From this many records a list is freed aside.
    static constexpr int asideFrom = 2048;

private:
    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QList<CoinNoteInfo>> waiting;
    bool stopping = false;
    // Started at the first long list.
    std::thread worker;
};
