#pragma once

#include "httpcallback.h"

#include <QHash>
#include <QString>

#include <deque>
#include <unordered_map>
#include <vector>

namespace Zentrin {
namespace Netrove {

// Who waits for a downloader's transfers: each download call's callback, and its outcome until it is
// delivered, and the transfer in flight for one URL into one path, which later calls of the same pair join.
// Joining is a lookup and nothing more: the module asks for every picture of a list inside one reply
// handler, often the same one many times over.
class TransferCallers {
public:
    static QString keyOf(const QString& url, const QString& localPath);

    // A new caller; its id is handed to the transfer it waits for.
    quint64 add(HttpCallback callback);
    // The transfer in flight for key, 0 when none.
    quint64 transferOf(const QString& key) const { return inFlight.value(key, 0); }
    void setInFlight(const QString& key, quint64 transfer) { inFlight.insert(key, transfer); }
    void landed(const QString& key) { inFlight.remove(key); }
    // Keeps the outcome of a transfer for each of its callers, until delivery.
    void settle(const std::vector<quint64>& ids, int code, const QString& data);
    // Settled callers wait here to be called back, in order; true when none waited before, so the owner
    // schedules a delivery.
    bool queue(const std::vector<quint64>& ids);
    // Calls back at most deliveredPerTurn of the waiting callers, in order: refusals come back by the ten
    // thousand (a list's empty addresses), and a turn must stay short. A callback may delete the owner:
    // alive says whether it still lives, and the callers after it are then gone with it. True when more
    // wait, for a later turn.
    template <typename Alive>
    bool deliverSome(const Alive& alive);
    static constexpr size_t deliveredPerTurn = 256;
    // Forgets every caller: deliveries already queued find nobody.
    void clear();

private:
    struct Caller {
        HttpCallback callback;
        int code = 0;
        QString data;
    };

    void deliverOne(quint64 id);

    std::unordered_map<quint64, Caller> callers;
    std::deque<quint64> waiting;
    QHash<QString, quint64> inFlight;
    quint64 nextId = 1;
};

template <typename Alive>
bool TransferCallers::deliverSome(const Alive& alive) {
    std::vector<quint64> turn;
    while (!waiting.empty() && turn.size() < deliveredPerTurn) {
        turn.push_back(waiting.front());
        waiting.pop_front();
    }
    for (const quint64 id : turn) {
        if (!alive)
            return false;
        deliverOne(id);
    }
    return alive && !waiting.empty();
}

} // namespace Netrove
} // namespace Zentrin
