#pragma once

#include "httpcallback.h"

#include <QHash>
#include <QString>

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
    // Calls back the settled callers in order. A callback may delete the owner: alive says whether it
    // still lives, and the callers after it are then gone with it.
    template <typename Alive>
    void deliver(const std::vector<quint64>& ids, const Alive& alive);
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
    QHash<QString, quint64> inFlight;
    quint64 nextId = 1;
};

template <typename Alive>
void TransferCallers::deliver(const std::vector<quint64>& ids, const Alive& alive) {
    for (const quint64 id : ids) {
        if (!alive)
            return;
        deliverOne(id);
    }
}

} // namespace Netrove
} // namespace Zentrin
