#pragma once

#include "httpcallback.h"

#include <QString>
#include <QVariantMap>

namespace Zentrin {
namespace Netrove {

// Sends requests to the service's server. Deleting it ends its pending requests without calling back.
class HttpRequester {
public:
    virtual ~HttpRequester() = default;
    // Ends every pending request without calling back.
    virtual void abortAll() = 0;
    virtual void request(int method, const QString& path, const QVariantMap& params, HttpCallback callback,
                         int retries, int timeoutMs) = 0;
};

} // namespace Netrove
} // namespace Zentrin
