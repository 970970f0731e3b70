#pragma once

#include <httplib.h>

#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// A cpp-httplib server on 127.0.0.1 in a thread of its own, for tests and benchmarks. Handlers are added by
// the setup function before it listens; a handler that must not answer yet waits on a named gate that the
// caller opens (the destructor opens every gate, so that the server can stop).
class LoopbackServer {
public:
    using Setup = std::function<void(httplib::Server&, LoopbackServer&)>;

    explicit LoopbackServer(const Setup& setup);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return boundPort; }
    QString url(const QString& path) const;

    // Called by handlers, on the server's threads.
    void arrive(const std::string& name);
    void waitForGate(const std::string& name);

    // Called by the test.
    void openGate(const std::string& name);
    void openAllGates();
    int arrivalsAt(const std::string& name) const;

private:
    httplib::Server server;
    std::thread listener;
    int boundPort = 0;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, bool> open;
    std::map<std::string, int> arrivals;
    bool allOpen = false;
};
