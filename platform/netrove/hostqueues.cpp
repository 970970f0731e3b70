/*
 * Holds for each host its waiting ids, the number running and its pause. An id goes from enqueue
 * through takeStartable, which counts it as running, to finish, which frees its place; only
 * another takeStartable call fills that place. The three must be given the same host key.
 */
#include "hostqueues.h"

#include "netroveconfig.h"

#include <QUrl>

namespace Zentrin {
namespace Netrove {

QString HostQueues::hostOf(const QUrl& url) {
    // The port is written out, so an https URL without one and one naming 443 share a queue.
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':') + QString::number(port);
}

void HostQueues::enqueue(const QString& host, quint64 id, bool failedBefore) {
    Queue& queue = hosts[host];
    (failedBefore ? queue.retried : queue.fresh).push_back(id);
}

std::vector<quint64> HostQueues::takeStartable(const QString& host, qint64 nowMs) {
    std::vector<quint64> startable;
    const auto it = hosts.find(host);
    if (it == hosts.end())
        return startable;
    Queue& queue = it.value();
    if (queue.pause.isPaused(nowMs))
        return startable;
    while (queue.running < Limits::outAtOnce && !(queue.fresh.empty() && queue.retried.empty())) {
        // Retried ids go out only when no fresh one waits.
        std::deque<quint64>& from = queue.fresh.empty() ? queue.retried : queue.fresh;
        startable.push_back(from.front());
        from.pop_front();
        ++queue.running;
    }
    // A host's record stays while it is paused or counting time-outs.
    if (queue.running == 0 && queue.fresh.empty() && queue.retried.empty() && queue.pause.isClear(nowMs))
        hosts.erase(it);
    return startable;
}

bool HostQueues::finish(const QString& host, bool timedOut, qint64 nowMs) {
    // A record with a transfer running is never erased, so this finds the one takeStartable
    // counted it in.
    Queue& queue = hosts[host];
    --queue.running;
    return queue.pause.count(timedOut, nowMs);
}

qint64 HostQueues::pauseLeftMs(const QString& host, qint64 nowMs) const {
    const auto it = hosts.constFind(host);
    return it == hosts.cend() ? 0 : it->pause.leftMs(nowMs);
}

size_t HostQueues::waitingAt(const QString& host) const {
    const auto it = hosts.constFind(host);
    return it == hosts.cend() ? 0 : it->fresh.size() + it->retried.size();
}

} // namespace Netrove
} // namespace Zentrin
