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
    // Addresses remembered; past it, those whose wait is over go first, then any.
    static constexpr int remembered = 4096;

    bool mayAsk(const QString& url, qint64 nowMs) const;
    // Several callers of one download hear of one failure: only the first counts.
    void failed(const QString& url, qint64 nowMs);
    void succeeded(const QString& url) { waits.remove(url); }

private:
    struct Wait {
        qint64 untilMs = 0;
        qint64 lengthMs = 0;
    };

    void makeRoom(qint64 nowMs);

    QHash<QString, Wait> waits;
};
