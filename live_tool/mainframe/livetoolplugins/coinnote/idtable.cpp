#include "idtable.h"

#include <QHash>

void IdTable::reset(int records) {
    nextOfSameId.fill(-1, records);
    matched.fill(0, records);
    int capacity = 16;
    while (capacity < 2 * records)
        capacity *= 2;
    slotMask = capacity - 1;
    firstUnmatchedOfSlot.fill(-1, capacity);
    lastOfSlot.fill(-1, capacity);
}

int IdTable::slotOf(const QString& id, const QList<CoinNoteInfo>& shown) const {
    int slot = int(qHash(id) & uint(slotMask));
    while (lastOfSlot.at(slot) >= 0 && shown.at(lastOfSlot.at(slot)).msgId != id)
        slot = (slot + 1) & slotMask;
    return slot;
}

void IdTable::add(int index, const QList<CoinNoteInfo>& shown) {
    const int slot = slotOf(shown.at(index).msgId, shown);
    if (firstUnmatchedOfSlot.at(slot) < 0)
        firstUnmatchedOfSlot[slot] = index;
    else
        nextOfSameId[lastOfSlot.at(slot)] = index;
    lastOfSlot[slot] = index;
}

int IdTable::match(const CoinNoteInfo& info, const QList<CoinNoteInfo>& shown, bool& sameContent) {
    sameContent = false;
    int& first = firstUnmatchedOfSlot[slotOf(info.msgId, shown)];
    while (first >= 0 && matched.at(first))
        first = nextOfSameId.at(first);
    if (first < 0)
        return -1;
    int twin = -1;
    int steps = 0;
    for (int i = first; i >= 0 && steps < maxTwinSearch; i = nextOfSameId.at(i), ++steps) {
        if (!matched.at(i) && shown.at(i).showsSameAs(info)) {
            twin = i;
            break;
        }
    }
    sameContent = twin >= 0;
    const int taken = sameContent ? twin : first;
    matched[taken] = 1;
    return taken;
}
