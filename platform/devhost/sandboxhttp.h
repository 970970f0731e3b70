#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>

// The sandbox's HTTP server: the library's, with one request per connection that must have arrived whole
// within the request time (see DeadlineStream); a connection past it is closed unanswered and reported. After
// an answer, what the client still sends is read for a moment before the connection is closed, so that a
// request refused before its body was read still gets its answer rather than a reset.
class SandboxHttp : public httplib::Server {
public:
    // Called on the connection's worker thread.
    using Dropped = std::function<void()>;

    SandboxHttp(std::chrono::milliseconds requestTime, Dropped dropped);

    // On a worker thread: whether the request it serves ran out of time (the library then refuses it as
    // malformed, an answer that is never written).
    static bool requestTimedOut();

private:
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds requestTime;
    Dropped dropped;
};
