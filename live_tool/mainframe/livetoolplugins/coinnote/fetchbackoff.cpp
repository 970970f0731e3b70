#include "fetchbackoff.h"

#include <algorithm>

bool FetchBackoff::mayAsk(const QString& url, qint64 nowMs) const {
    const auto it = waits.constFind(url);
    return it == waits.cend() || nowMs >= it->untilMs;
}

void FetchBackoff::failed(const QString& url, qint64 nowMs) {
    auto it = waits.find(url);
    if (it == waits.end()) {
        makeRoom(nowMs);
        waits.insert(url, Wait{nowMs + firstWaitMs, firstWaitMs});
        return;
    }
    if (nowMs < it->untilMs)
        return;
    it->lengthMs = std::min(it->lengthMs * 2, longestWaitMs);
    it->untilMs = nowMs + it->lengthMs;
}

void FetchBackoff::makeRoom(qint64 nowMs) {
    if (waits.size() < remembered)
        return;
    for (auto it = waits.begin(); it != waits.end();)
        it = nowMs >= it->untilMs ? waits.erase(it) : std::next(it);
    if (waits.size() >= remembered)
        waits.erase(waits.begin());
}
