#pragma once

#include "sandboxgate.h"
#include "sandboxpool.h"

#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>

// The sandbox's HTTP server: the library's, with one request per connection that must have arrived whole
// within the request time (see DeadlineStream); a connection past it is closed unanswered and reported. New
// connections wait for their request's head at the gate (SandboxGate) and are then served by a few workers
// (SandboxPool). After an answer, what the client still sends is read for a moment before the connection is
// closed, so that a request refused before its body was read still gets its answer rather than a reset.
class SandboxHttp : public httplib::Server {
public:
    // Called on the gate's or a worker's thread.
    using Dropped = SandboxGate::Dropped;

    static constexpr std::size_t workers = 6;

    SandboxHttp(std::chrono::milliseconds requestTime, Dropped dropped);
    ~SandboxHttp() override;

    // After stop() and the end of listening: closes the connections still waiting, ends the workers.
    void halt();

    // On a worker thread: whether the request it serves ran out of time (the library then refuses it as
    // malformed, an answer that is never written).
    static bool requestTimedOut();

private:
    bool process_and_close_socket(socket_t sock) override;
    void serve(socket_t sock, std::string received, SandboxGate::Clock::time_point deadline);

    Dropped dropped;
    SandboxPool pool;
    SandboxGate gate;
};
