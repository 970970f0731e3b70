#pragma once

#include "coinnoteinfo.h"

#include <QList>
#include <QString>
#include <QVector>

// The shown records by id, for a new list to find its records among them: a flat open-addressed table (a
// few large blocks rather than a node per record, which at 100 000 records costs a frame to free), per id
// the first record not matched yet and the last, per record the next of the same id. Keeps its memory from
// one list to the next: allocating it afresh costs its pages' first touch, a frame's worth at 100 000.
class IdTable {
public:
    // Empty, sized for this many records, none matched.
    void reset(int records);
    // Adds the shown record at index, after the ones of its id added before.
    void add(int index, const QList<CoinNoteInfo>& shown);
    // Matches info with a shown record of its id not matched yet: the first with the same content among the
    // first few, else the first, changed (sameContent false); -1 for none.
    int match(const CoinNoteInfo& info, const QList<CoinNoteInfo>& shown, bool& sameContent);
    bool isMatched(int index) const { return matched.at(index) != 0; }

    // Past this many records with the same id the rest count as new: duplicates are rare, and the search for
    // a record's twin must stay short.
    static constexpr int maxTwinSearch = 16;

private:
    // The slot of an id: the one holding it, or the empty one where it would go.
    int slotOf(const QString& id, const QList<CoinNoteInfo>& shown) const;

    QVector<int> firstUnmatchedOfSlot;
    QVector<int> lastOfSlot;
    int slotMask = 0;
    QVector<int> nextOfSameId;
    QVector<char> matched;
};
