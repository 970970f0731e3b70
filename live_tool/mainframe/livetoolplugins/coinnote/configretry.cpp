#include "configretry.h"

#include "coinnoteclock.h"

#include <utility>

ConfigRetry::ConfigRetry(QObject* context, std::function<void()> read)
    : context(context)
    , read(std::move(read)) {}

void ConfigRetry::readNow() {
    running = true;
    dueMs = -1;
    nextWaitMs = firstWaitMs;
    latestWasDelayed = false;
    read();
}

bool ConfigRetry::readFailed() {
    const bool delayed = latestWasDelayed;
    if (running) {
        readAfter(nextWaitMs);
        nextWaitMs = qMin(nextWaitMs * 2, longestWaitMs);
    }
    return delayed;
}

void ConfigRetry::stop() {
    running = false;
    dueMs = -1;
}

void ConfigRetry::readAfter(int waitMs) {
    CoinNoteClock& clock = CoinNoteClock::current();
    dueMs = clock.nowMs() + waitMs;
    // A call that comes no later than the read is due will do (it plans again for the rest): a clock that
    // stands still, as a test's may, then holds one call, not one per failed read.
    if (callAtMs >= 0 && callAtMs <= dueMs)
        return;
    callAtMs = dueMs;
    clock.callAfter(waitMs, context, [this, atMs = dueMs]() { callCame(atMs); });
}

void ConfigRetry::callCame(qint64 atMs) {
    if (atMs == callAtMs)
        callAtMs = -1;
    if (dueMs < 0)
        return;
    const qint64 left = dueMs - CoinNoteClock::current().nowMs();
    if (left > 0) {
        readAfter(int(left));
        return;
    }
    dueMs = -1;
    latestWasDelayed = true;
    read();
}
