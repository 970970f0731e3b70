#pragma once

#include "coinnoteinfo.h"
#include "workerqueue.h"

#include <QList>

class QObject;

// Lets go of replaced record lists off the GUI thread. At 100 000 records the allocator's part of freeing a
// list (merging the freed pieces and handing whole heaps back to the system, mostly in its last frees) takes
// tens of milliseconds, which no slicing on the GUI thread can split. A short list goes at once.
class RecordDisposer {
public:
    // owner: the object whose thread disposes of lists; it must outlive the disposer.
    explicit RecordDisposer(QObject* owner);
    // Waits for the list being freed; the ones still waiting are freed here.
    ~RecordDisposer() = default;
    RecordDisposer(const RecordDisposer&) = delete;
    RecordDisposer& operator=(const RecordDisposer&) = delete;

    // Takes the list (left empty) and frees it: aside when it is long (LongList::freedAsideEntries) and
    // nobody else holds it.
    void dispose(QList<CoinNoteInfo>& list);

private:
    WorkerQueue queue;
};
