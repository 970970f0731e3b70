/*
 * Caps the records per window, which opens at its first counted record.
 */
#include "lograte.h"

bool LogRate::take(qint64 nowMs) {
    if (taken == 0 || nowMs - windowStartMs >= windowMs) {
        windowStartMs = nowMs;
        taken = 0;
    }
    if (taken >= perMinute)
        return false;
    ++taken;
    return true;
}
