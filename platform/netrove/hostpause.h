#pragma once

#include <QtGlobal>

#include <limits>

namespace Zentrin {
namespace Netrove {

// The rule that pauses a download host, as a value: Limits::timeoutsBeforePause time-outs in a row pause it
// for Limits::pauseMs; any other outcome of a transfer that went out starts the count again. Outcomes that
// come during a pause (of transfers that were out before it) are not counted: one pause, one record. Times
// are the caller's, in milliseconds of one steady clock.
class HostPause {
public:
    // Counts the outcome of a transfer that went out; true when it begins a pause.
    bool count(bool timedOut, qint64 nowMs);
    bool isPaused(qint64 nowMs) const { return nowMs < pausedUntilMs; }
    qint64 leftMs(qint64 nowMs) const { return isPaused(nowMs) ? pausedUntilMs - nowMs : 0; }
    // Nothing to remember: no time-out counted and no pause running.
    bool isClear(qint64 nowMs) const { return timeoutsInARow == 0 && !isPaused(nowMs); }

private:
    int timeoutsInARow = 0;
    qint64 pausedUntilMs = std::numeric_limits<qint64>::min();
};

} // namespace Netrove
} // namespace Zentrin
