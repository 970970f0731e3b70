#include "failedaddresses.h"

#include "netroveconfig.h"

namespace Zentrin {
namespace Netrove {

void FailedAddresses::failed(const QString& url) {
    if (urls.contains(url))
        return;
    urls.insert(url);
    order.push_back(url);
    while (urls.size() > Limits::failedAddresses && !order.empty()) {
        urls.remove(order.front());
        order.pop_front();
    }
    // Successes leave their entries in the order; they go here before it grows far past the set.
    if (order.size() > 2 * size_t(Limits::failedAddresses)) {
        std::deque<QString> kept;
        for (const QString& entry : order) {
            if (urls.contains(entry))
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
