/*
 * Turns the match's new-to-shown mapping around once, in the constructor, so that a lookup by
 * shown index needs no search of the new list.
 */
#include "keptplaces.h"
#include "listmatch.h"

KeptPlaces::KeptPlaces(const ListMatch& match, int shownCount, int newCount)
    : count(newCount) {
    places.fill(-1, qMax(0, shownCount));
    for (int j = 0; j < newCount; ++j) {
        const int kept = match.keptRecordOf(j);
        if (kept >= 0 && kept < places.size())
            places[kept] = j;
        else
            addedRecords.append(j);
    }
}

int KeptPlaces::placeOf(int before) const {
    return before >= 0 && before < places.size() ? places.at(before) : -1;
}

int KeptPlaces::successorOf(int before) const {
    if (count == 0 || before < 0)
        return -1;
    for (int i = before; i < places.size(); ++i) {
        if (places.at(i) >= 0)
            return places.at(i);
    }
    // With places {0, -1, -1} and before 2, nothing stayed from 2 on, so this scan starts at 1 and
    // returns 0.
    for (int i = qMin(before, places.size()) - 1; i >= 0; --i) {
        if (places.at(i) >= 0)
            return places.at(i);
    }
    return qMin(before, count - 1);
}
