#include "transfercallers.h"

#include "netrovedelivery.h"

#include <QChar>

namespace Zentrin {
namespace Netrove {

QString TransferCallers::keyOf(const QString& url, const QString& localPath) {
    return url + QChar(0) + localPath;
}

quint64 TransferCallers::add(HttpCallback callback) {
    const quint64 id = nextId++;
    callers[id].callback = std::move(callback);
    return id;
}

void TransferCallers::settle(const std::vector<quint64>& ids, int code, const QString& data) {
    for (const quint64 id : ids) {
        Caller& caller = callers.at(id);
        caller.code = code;
        caller.data = data;
    }
}

bool TransferCallers::queue(const std::vector<quint64>& ids) {
    const bool idle = waiting.empty();
    waiting.insert(waiting.end(), ids.begin(), ids.end());
    return idle && !waiting.empty();
}

void TransferCallers::deliverOne(quint64 id) {
    deliverEnded(callers, id);
}

void TransferCallers::clear() {
    callers.clear();
    waiting.clear();
    inFlight.clear();
}

} // namespace Netrove
} // namespace Zentrin
