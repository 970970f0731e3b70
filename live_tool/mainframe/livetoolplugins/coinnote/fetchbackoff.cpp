#include "fetchbackoff.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

quint64 FetchBackoff::keyOf(const QString& url) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(url.constData()),
                                                     int(url.size() * int(sizeof(QChar))));
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    quint64 key = 0;
    std::memcpy(&key, digest.constData(), sizeof key);
    return key;
}

bool FetchBackoff::mayAsk(const QString& url, qint64 nowMs) const {
    const auto it = waits.constFind(keyOf(url));
    return it == waits.cend() || nowMs >= it->untilMs;
}

void FetchBackoff::failed(const QString& url, qint64 nowMs) {
    const quint64 key = keyOf(url);
    auto it = waits.find(key);
    if (it == waits.end()) {
        makeRoom(nowMs);
        waits.insert(key, Wait{nowMs + firstWaitMs, firstWaitMs});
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
    if (waits.size() > keptWhenFull)
        dropEndingFirst();
}

// The waits that end first go: an address that failed most often stays refused longest.
void FetchBackoff::dropEndingFirst() {
    std::vector<qint64> ends;
    ends.reserve(size_t(waits.size()));
    for (const Wait& wait : std::as_const(waits))
        ends.push_back(wait.untilMs);
    const auto cut = ends.begin() + (waits.size() - keptWhenFull - 1);
    std::nth_element(ends.begin(), cut, ends.end());
    const qint64 lastEnd = *cut;
    // Of the waits ending with the last one dropped, only as many as make up the number.
    auto tied = std::distance(ends.begin(), cut) + 1 -
                std::count_if(ends.begin(), ends.end(), [lastEnd](qint64 end) { return end < lastEnd; });
    for (auto it = waits.begin(); it != waits.end();) {
        const bool drop = it->untilMs < lastEnd || (it->untilMs == lastEnd && tied > 0);
        if (drop && it->untilMs == lastEnd)
            --tied;
        it = drop ? waits.erase(it) : std::next(it);
    }
}
