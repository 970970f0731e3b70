#pragma once

#include "httpcallback.h"

#include <QString>

namespace Zentrin {
namespace Netrove {

// Fetches files into local paths. Deleting it ends its pending downloads without calling back.
class HttpDownloader {
public:
    virtual ~HttpDownloader() = default;
    // Ends every pending download without calling back.
    virtual void abortAll() = 0;
    virtual void download(const QString& url, const QString& localPath, HttpCallback callback, int retries,
                          int timeoutMs, int flags) = 0;
};

} // namespace Netrove
} // namespace Zentrin
