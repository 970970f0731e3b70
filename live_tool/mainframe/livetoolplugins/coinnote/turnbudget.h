#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// The share of one event-loop turn that a slice of the module's long work may take (filling the list,
// measuring its rows, completing a long list's records, asking for its pictures): well within a 60 Hz frame,
// leaving room for the view's own layout and paint on the turn after. Start one at the start of a slice and
// stop when it is spent.
//
// Slices of different parts that are due in the same turn run back to back (the loop hands over every call
// queued before it began), so on the GUI thread they share one slice: a slice gets what the turn's earlier
// slices left, but never less than minimumNs, so that none of them waits for the others to finish.
class TurnBudget {
public:
    static constexpr qint64 sliceNs = 6 * 1000 * 1000;
    static constexpr qint64 minimumNs = 1500 * 1000;

    TurnBudget();
    ~TurnBudget();
    TurnBudget(const TurnBudget&) = delete;
    TurnBudget& operator=(const TurnBudget&) = delete;

    bool isSpent() const { return clock.nsecsElapsed() >= allowedNs; }
    // What this slice may take.
    qint64 allowed() const { return allowedNs; }

private:
    QElapsedTimer clock;
    qint64 allowedNs = sliceNs;
    qint64 spentBefore = 0;
    bool shared = false;
};
