#include "failedaddresses.h"

#include "netroveconfig.h"

namespace Zentrin {
namespace Netrove {

void FailedAddresses::failed(const QString& url) {
    if (urls.contains(url))
        return;
    urls.insert(url, ++lastSerial);
    order.emplace_back(url, lastSerial);
    const auto isLatest = [this](const std::pair<QString, quint64>& entry) {
        return urls.value(entry.first) == entry.second;
    };
    while (urls.size() > Limits::failedAddresses && !order.empty()) {
        if (isLatest(order.front()))
            urls.remove(order.front().first);
        order.pop_front();
    }
    // Successes leave their entries in the order; they go here before it grows far past the set.
    if (order.size() > 2 * size_t(Limits::failedAddresses)) {
        std::deque<std::pair<QString, quint64>> kept;
        for (const auto& entry : order) {
            if (isLatest(entry))
                kept.push_back(entry);
        }
        order.swap(kept);
    }
}

void FailedAddresses::clear() {
    urls.clear();
    order.clear();
}

} // namespace Netrove
} // namespace Zentrin
