#pragma once

#include <QSet>
#include <QString>

#include <deque>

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
    QSet<QString> urls;
    std::deque<QString> order; // may hold addresses forgotten since; they are skipped
};

} // namespace Netrove
} // namespace Zentrin
