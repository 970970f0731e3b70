#pragma once

#include "hostpause.h"

#include <QHash>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

class QUrl;

namespace Zentrin {
namespace Netrove {

// A downloader's transfers by host: those waiting in call order and the number out, at most
// Limits::outAtOnce, with the host's pause. QNetworkAccessManager would queue the rest itself with their
// time limits running; here they wait, and their limit starts when they go out.
class HostQueues {
public:
    // The queue a URL waits in: scheme, host and port.
    static QString hostOf(const QUrl& url);

    bool isPaused(const QString& host) const;
    void enqueue(const QString& host, quint64 id);
    // Takes the waiting transfers that may go out now, counted as out, in call order.
    std::vector<quint64> takeStartable(const QString& host);
    // Counts the outcome of a transfer that was out. When it pauses the host, returns the transfers that
    // waited there, which fail with it; nothing otherwise.
    std::optional<std::deque<quint64>> finish(const QString& host, bool timedOut);
    void clear() { hosts.clear(); }

private:
    struct Queue {
        int running = 0;
        std::deque<quint64> waiting;
        HostPause pause;
    };

    static qint64 nowMs();

    QHash<QString, Queue> hosts;
};

} // namespace Netrove
} // namespace Zentrin
