#pragma once

class QNetworkRequest;

namespace Zentrin {
namespace Netrove {

class NetroveExchange;

// The one case in which a request goes out twice: a server drops a kept-alive connection just as a request
// goes out on it, before a byte of the answer, in the moments Qt does not cover with a resend of its own.
// Only a read (a request not marked RequestByStreamer) is sent again, once, on a connection of its own; the
// streamer's requests change the server's state and never go out on a kept-alive connection at all.
class ReadResend {
public:
    static bool allows(bool byStreamer, bool resentAlready, const NetroveExchange& net);
    // A connection that no earlier request used, closed after its answer.
    static void onFreshConnection(QNetworkRequest& request);
    // The streamer's request: on a new connection, which no later request uses.
    static void onOwnConnection(QNetworkRequest& request);
};

} // namespace Netrove
} // namespace Zentrin
