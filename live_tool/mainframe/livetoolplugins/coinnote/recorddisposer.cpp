#include "recorddisposer.h"
#include "longlist.h"

#include <utility>

RecordDisposer::RecordDisposer(QObject* owner)
    : queue(owner) {}

void RecordDisposer::dispose(QList<CoinNoteInfo>& list) {
    // A list someone else still holds costs nothing to let go: its last holder frees it.
    if (list.size() < LongList::freedAsideEntries || !list.isDetached()) {
        list = QList<CoinNoteInfo>();
        return;
    }
    QList<CoinNoteInfo> aside;
    aside.swap(list);
    // A job still waiting when the queue goes is dropped, and the list it holds freed then.
    queue.post([aside = std::move(aside)]() mutable { aside = QList<CoinNoteInfo>(); });
}
