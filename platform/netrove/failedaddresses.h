#pragma once

#include <QHash>
#include <QString>

#include <deque>
#include <utility>

namespace Zentrin {
namespace Netrove {

// The download addresses whose last transfer failed, so that they wait behind the ones that never did.
// Bounded: past Limits::failedAddresses the oldest is forgotten, and a success forgets its address.
class FailedAddresses {
public:
    void failed(const QString& url);
    void succeeded(const QString& url) { urls.remove(url); }
    bool contains(const QString& url) const { return urls.contains(url); }
    void clear();

private:
    // Each address with the serial of its latest failure; an entry of the order counts only while its serial
    // is its address's latest, so an address that failed, succeeded and failed again is not forgotten early.
    QHash<QString, quint64> urls;
    std::deque<std::pair<QString, quint64>> order;
    quint64 lastSerial = 0;
};

} // namespace Netrove
} // namespace Zentrin
