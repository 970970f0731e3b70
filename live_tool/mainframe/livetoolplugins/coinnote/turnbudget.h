#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// The share of one event-loop turn that a slice of the module's long work may take (filling the list,
// completing a long list's records): well within a 60 Hz frame, leaving room for the view's own layout and
// paint on the turn after. Start one at the start of a slice and stop when it is spent.
class TurnBudget {
public:
    static constexpr qint64 sliceNs = 6 * 1000 * 1000;

    TurnBudget() { clock.start(); }
    bool isSpent() const { return clock.nsecsElapsed() >= sliceNs; }

private:
    QElapsedTimer clock;
};
