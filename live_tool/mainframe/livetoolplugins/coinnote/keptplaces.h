#pragma once

#include <QVector>

class ListMatch;

// Where each record of the list shown before a fill went in the new list, by record rather than by index:
// what follows the streamer's current row and a screen reader's row nodes across the fill.
class KeptPlaces {
public:
    // From a planned match of a new list against the shownCount records shown before.
    KeptPlaces(const ListMatch& match, int shownCount, int newCount);

    // The new index of the record shown at before, or -1 when it went.
    int placeOf(int before) const;
    // Where a row at before stands now: its record's place, or, when it went, the place of the nearest record
    // that followed it and stayed, else of the nearest before it, else the same index within the new list;
    // -1 for an empty list.
    int successorOf(int before) const;
    // The new records no shown record was kept as, first to last.
    const QVector<int>& added() const { return addedRecords; }
    int newCount() const { return count; }

private:
    QVector<int> places;
    QVector<int> addedRecords;
    int count = 0;
};
