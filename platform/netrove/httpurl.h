#pragma once

#include <QString>

class QUrl;

namespace Zentrin {
namespace Netrove {

// The one check of an address the library may reach, for a requester's base URL, a download's URL and every
// redirect's target: file:, qrc:, data: and the like would read local or embedded data, and a URL without
// a host says nothing of where a token or a request goes.
class HttpUrl {
public:
    // A valid http or https URL with a host.
    static bool isFetchable(const QUrl& url);
    // Enough to tell downloads apart in the log, without a query or user info that might hold a secret.
    static QString forLog(const QUrl& url);
};

} // namespace Netrove
} // namespace Zentrin
