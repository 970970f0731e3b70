#pragma once

class QNetworkRequest;

namespace Zentrin {
namespace Netrove {

class NetroveExchange;

// The one case in which a request goes out twice: a server closes a kept-alive connection just as a request
// goes out on it, before a byte of the answer, in the moments Qt does not cover with a resend of its own.
// Only a read (ServicePath::isRead) is sent again, once, on a connection of its own; a request that may
// change the server's state never goes out on a kept-alive connection at all, so it cannot be dropped so.
class ReadResend {
public:
    static bool allows(bool read, bool resentAlready, const NetroveExchange& net);
    // A connection that no kept-alive request uses, closed after its answer.
    static void onFreshConnection(QNetworkRequest& request);
};

} // namespace Netrove
} // namespace Zentrin
