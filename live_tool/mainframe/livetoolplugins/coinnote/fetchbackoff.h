#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

// When a picture address whose download failed may be asked for again: a minute after its first failure,
// twice as long after each further one, at most ten minutes, and at once after a success. An empty address
// fails like any other. So a hanging or refusing address costs one download, and one log record, per wait,
// not one per list. Times are milliseconds of one steady clock; GUI thread only, like the manager that owns
// it.
class FetchBackoff {
public:
    static constexpr qint64 firstWaitMs = 60 * 1000;
    static constexpr qint64 longestWaitMs = 10 * 60 * 1000;
    // Addresses remembered: more than the longest list has pictures, so that a list of refused addresses is
    // not asked again at every refill. Each costs a 64-bit key and its wait (about 56 bytes with the hash's
    // node and bucket): 7 MiB at most.
    static constexpr int remembered = 128 * 1024;
    // Once full, those whose wait is over go, then those whose wait ends first, down to this many, in one
    // pass: so a failure costs a share of the pass, not a walk over all of them.
    static constexpr int keptWhenFull = remembered / 4 * 3;

    bool mayAsk(const QString& url, qint64 nowMs) const;
    // Several callers of one download hear of one failure: only the first counts.
    void failed(const QString& url, qint64 nowMs);
    void succeeded(const QString& url) { waits.remove(keyOf(url)); }
    int size() const { return int(waits.size()); }

private:
    struct Wait {
        qint64 untilMs = 0;
        qint64 lengthMs = 0;
    };

    // The address's first 64 bits of SHA-1: the address itself would cost its text a second time for every
    // remembered one, and a viewer cannot pick an address that stands for another viewer's.
    static quint64 keyOf(const QString& url);
    void makeRoom(qint64 nowMs);
    void dropEndingFirst();

    QHash<quint64, Wait> waits;
};
