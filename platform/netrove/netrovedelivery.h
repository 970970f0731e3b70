#pragma once

#include "httpcallback.h"

#include <QString>

namespace Zentrin {
namespace Netrove {

// Hands an ended exchange (request or download) to its callback and forgets it. The entry is gone before the
// callback runs and nothing is touched afterwards, so the callback may delete the object that owns `pending`.
// An id that is no longer there (aborted, or its object deleted) calls nothing.
template <typename Map>
void deliverEnded(Map& pending, quint64 id) {
    const auto it = pending.find(id);
    if (it == pending.end())
        return;
    const HttpCallback callback = std::move(it->second.callback);
    const int code = it->second.code;
    const QString data = std::move(it->second.data);
    pending.erase(it);
    if (callback)
        callback(code, data, 0);
}

} // namespace Netrove
} // namespace Zentrin
