#pragma once

#include "hostpause.h"

#include <QHash>
#include <QString>

#include <deque>
#include <vector>

class QUrl;

namespace Zentrin {
namespace Netrove {

// A downloader's transfers by host: those waiting and the number out, at most Limits::outAtOnce, with the
// host's pause. QNetworkAccessManager would queue the rest itself with their time limits running; here they
// wait, and their limit starts when they go out. A pause holds the waiting transfers back and fails none of
// them; transfers of addresses that never failed go out before those of addresses that did, each kind in
// call order, so that hanging addresses asked again cannot hold the good ones back. Times are the caller's,
// in milliseconds of one steady clock.
class HostQueues {
public:
    // The queue a URL waits in: scheme, host and port.
    static QString hostOf(const QUrl& url);

    void enqueue(const QString& host, quint64 id, bool failedBefore);
    // Takes the waiting transfers that may go out now, counted as out: none while the host is paused.
    std::vector<quint64> takeStartable(const QString& host, qint64 nowMs);
    // Counts the outcome of a transfer that was out; true when it begins a pause.
    bool finish(const QString& host, bool timedOut, qint64 nowMs);
    // How long the host's pause still lasts, 0 when it has none.
    qint64 pauseLeftMs(const QString& host, qint64 nowMs) const;
    size_t waitingAt(const QString& host) const;
    void clear() { hosts.clear(); }

private:
    struct Queue {
        int running = 0;
        std::deque<quint64> fresh;   // addresses that never failed
        std::deque<quint64> retried; // addresses that failed before
        HostPause pause;
    };

    QHash<QString, Queue> hosts;
};

} // namespace Netrove
} // namespace Zentrin
