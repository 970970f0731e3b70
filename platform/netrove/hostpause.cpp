/*
 * Counts time-outs in a row and, at the limit, sets the time until which the host is paused.
 */
#include "hostpause.h"

#include "netroveconfig.h"

namespace Zentrin {
namespace Netrove {

bool HostPause::count(bool timedOut, qint64 nowMs) {
    if (isPaused(nowMs))
        return false;
    if (!timedOut) {
        timeoutsInARow = 0;
        return false;
    }
    if (++timeoutsInARow < Limits::timeoutsBeforePause)
        return false;
    // The next pause needs a full run again.
    timeoutsInARow = 0;
    pausedUntilMs = nowMs + Limits::pauseMs;
    return true;
}

} // namespace Netrove
} // namespace Zentrin
