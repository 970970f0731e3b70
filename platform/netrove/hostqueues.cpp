#include "hostqueues.h"

#include "netroveconfig.h"

#include <QDeadlineTimer>
#include <QUrl>

namespace Zentrin {
namespace Netrove {

QString HostQueues::hostOf(const QUrl& url) {
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':') + QString::number(port);
}

qint64 HostQueues::nowMs() {
    return QDeadlineTimer::current().deadline();
}

bool HostQueues::isPaused(const QString& host) const {
    const auto it = hosts.constFind(host);
    return it != hosts.cend() && it->pause.isPaused(nowMs());
}

void HostQueues::enqueue(const QString& host, quint64 id) {
    hosts[host].waiting.push_back(id);
}

std::vector<quint64> HostQueues::takeStartable(const QString& host) {
    std::vector<quint64> startable;
    const auto it = hosts.find(host);
    if (it == hosts.end())
        return startable;
    Queue& queue = it.value();
    while (queue.running < Limits::outAtOnce && !queue.waiting.empty()) {
        startable.push_back(queue.waiting.front());
        queue.waiting.pop_front();
        ++queue.running;
    }
    // A host's record stays while it is paused or counting time-outs.
    if (queue.running == 0 && queue.waiting.empty() && queue.pause.isClear(nowMs()))
        hosts.erase(it);
    return startable;
}

std::optional<std::deque<quint64>> HostQueues::finish(const QString& host, bool timedOut) {
    Queue& queue = hosts[host];
    --queue.running;
    if (!queue.pause.count(timedOut, nowMs()))
        return std::nullopt;
    std::deque<quint64> failed = std::move(queue.waiting);
    queue.waiting.clear();
    return failed;
}

} // namespace Netrove
} // namespace Zentrin
