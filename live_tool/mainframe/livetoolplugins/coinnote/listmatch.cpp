#include "listmatch.h"
#include "turnbudget.h"

#include <algorithm>

namespace {

// Items that may always be taken out one by one.
constexpr int replacedOneByOneAtMost = 64;

// Whether a slice should stop here: checked every few records, a short list (no budget) never stops.
bool spent(const TurnBudget* budget, int cursor, int every) {
    return (cursor & (every - 1)) == every - 1 && budget && budget->isSpent();
}

} // namespace

void ListMatch::start(const QList<CoinNoteInfo>& list, bool measureAll, bool keepNone) {
    next = list;
    measuresAll = measureAll;
    matchesNone = keepNone;
    planned = View();
    stage = Indexing;
    cursor = 0;
    runEnds.clear();
    leavingLastFirst.clear();
    anchor = -1;
    offsetIntoAnchor = 0;
    viewWasAtEnd = false;
    addedAtEnd = -1;
    firstCountedAt = -1;
}

bool ListMatch::advance(const QList<CoinNoteInfo>& shown, const QVector<int>& shownHeights,
                        const Measure& measure, const TurnBudget* budget) {
    while (stage != Known) {
        if (budget && budget->isSpent())
            return false;
        bool done = false;
        switch (stage) {
        case Indexing:
            done = indexShown(shown, budget);
            break;
        case Matching:
            done = matchNew(shown, shownHeights, budget);
            break;
        case Measuring:
            done = measureNew(measure, budget);
            break;
        case FindingRuns:
            done = findRuns(budget);
            break;
        case Known:
            break;
        }
        if (!done)
            return false;
        cursor = 0;
        stage = Stage(stage + 1);
    }
    return true;
}

bool ListMatch::indexShown(const QList<CoinNoteInfo>& shown, const TurnBudget* budget) {
    if (cursor == 0)
        ids.reset(shown.size());
    if (matchesNone)
        return true;
    for (; cursor < shown.size(); ++cursor) {
        if (spent(budget, cursor, 256))
            return false;
        ids.add(cursor, shown);
    }
    return true;
}

bool ListMatch::matchNew(const QList<CoinNoteInfo>& shown, const QVector<int>& shownHeights,
                         const TurnBudget* budget) {
    const int n = next.size();
    if (cursor == 0) {
        keptRecord.fill(-1, n);
        contentChanged.fill(0, n);
        heightOfNew.fill(0, n);
    }
    for (; cursor < n; ++cursor) {
        if (spent(budget, cursor, 256))
            return false;
        if (shown.isEmpty() || matchesNone)
            continue;
        const CoinNoteInfo& info = next.at(cursor);
        bool same = false;
        const int taken = ids.match(info, shown, same);
        if (taken < 0)
            continue;
        keptRecord[cursor] = taken;
        contentChanged[cursor] = !same;
        // A record whose message stays keeps its height; the others are measured.
        if (same || shown.at(taken).msg == info.msg)
            heightOfNew[cursor] = shownHeights.at(taken);
    }
    return true;
}

bool ListMatch::measureNew(const Measure& measure, const TurnBudget* budget) {
    if (!measuresAll)
        return true;
    for (; cursor < next.size(); ++cursor) {
        if (spent(budget, cursor, 16))
            return false;
        if (heightOfNew.at(cursor) == 0)
            heightOfNew[cursor] = measure(next.at(cursor).msg);
    }
    return true;
}

bool ListMatch::findRuns(const TurnBudget* budget) {
    // The kept records that stay in place: the longest run of them already in the new order (patience
    // sorting); every other kept record moves.
    const int n = next.size();
    if (cursor == 0)
        previousInRun.fill(-1, n);
    for (; cursor < n; ++cursor) {
        if (spent(budget, cursor, 1024))
            return false;
        const int j = cursor;
        const int s = keptRecord.at(j);
        if (s < 0)
            continue;
        const auto at = std::lower_bound(runEnds.cbegin(), runEnds.cend(), s, [this](int newIndex, int old) {
            return keptRecord.at(newIndex) < old;
        });
        const int length = int(at - runEnds.cbegin());
        previousInRun[j] = length > 0 ? runEnds.at(length - 1) : -1;
        if (length == runEnds.size())
            runEnds.append(j);
        else
            runEnds[length] = j;
    }
    return true;
}

void ListMatch::plan(const QList<CoinNoteInfo>& shown, const View& view) {
    const int shownCount = shown.size();
    planned = view;
    inPlace.fill(0, shownCount);
    // Taking out more items than stay, one by one, costs more than clearing the list and putting the kept
    // ones back (a search that leaves few of a long list, a list sorted anew).
    const int staying = runEnds.size();
    if (shownCount - staying > qMax(staying, replacedOneByOneAtMost))
        runEnds.clear();
    for (int j = runEnds.isEmpty() ? -1 : runEnds.last(); j >= 0; j = previousInRun.at(j))
        inPlace[keptRecord.at(j)] = 1;
    leavingLastFirst.reserve(shownCount);
    for (int i = shownCount - 1; i >= 0; --i) {
        if (!inPlace.at(i))
            leavingLastFirst.append(i);
    }
    if (shownCount == 0)
        return;
    viewWasAtEnd = view.atEnd;
    if (view.topRecord >= 0)
        findAnchor(shown, view);
    findNewPlaces(shownCount, view);
}

void ListMatch::findAnchor(const QList<CoinNoteInfo>& shown, const View& view) {
    const int n = next.size();
    const int top = view.topRecord;
    offsetIntoAnchor = view.topOffset;
    newPlaceOf.fill(-1, shown.size());
    for (int j = 0; j < n; ++j) {
        if (keptRecord.at(j) >= 0)
            newPlaceOf[keptRecord.at(j)] = j;
    }
    anchor = newPlaceOf.at(top);
    if (anchor >= 0)
        return;
    // Gone or changed beyond recognition: its id nearest to where it was, else the same place.
    const QString& id = shown.at(top).msgId;
    for (int j = 0; j < n; ++j) {
        if (next.at(j).msgId != id)
            continue;
        if (anchor < 0 || qAbs(j - top) < qAbs(anchor - top))
            anchor = j;
        if (j >= top)
            break;
    }
    if (anchor < 0) {
        anchor = qMin(top, n - 1);
        offsetIntoAnchor = 0;
    }
}

void ListMatch::findNewPlaces(int shownCount, const View& view) {
    const int n = next.size();
    int lastKept = -1;
    for (int j = 0; j < n; ++j) {
        if (keptRecord.at(j) >= 0)
            lastKept = j;
    }
    if (lastKept >= 0 && lastKept + 1 < n)
        addedAtEnd = lastKept + 1;
    // The first record the button counted, wherever it went.
    if (view.firstCounted >= 0 && view.firstCounted < shownCount) {
        for (int j = 0; j < n; ++j) {
            if (keptRecord.at(j) >= view.firstCounted) {
                firstCountedAt = j;
                break;
            }
        }
    }
}
