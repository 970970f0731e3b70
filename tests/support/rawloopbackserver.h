#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP server on 127.0.0.1 that answers with whatever bytes its responder writes, for the wire cases an HTTP
// library would never send: broken chunk sizes, duplicate lengths, interim answers, bodies that never end.
// Each connection gets a thread of its own; the responder runs there once the request's head and declared
// body have arrived (for every request on it, with a kept-alive responder). The destructor stops the listener
// and cuts every connection, so a responder that writes for ever returns.
class RawLoopbackServer {
public:
    // Writes bytes to the client; false once the client has gone or the server is stopping. An empty string
    // writes nothing and holds the connection open until then (an answer that stops coming).
    using Send = std::function<bool(const std::string& bytes)>;
    // The request's head (request line and headers) and what to answer through send. The connection is
    // closed when it returns.
    using Responder = std::function<void(const std::string& head, const Send& send)>;

    // For connections kept alive: called for each request that arrives on a connection, with its place there
    // (0 for the first); the connection stays open for the next request while it returns true.
    using KeptAliveResponder =
        std::function<bool(const std::string& head, int onConnection, const Send& send)>;

    explicit RawLoopbackServer(Responder responder);
    explicit RawLoopbackServer(KeptAliveResponder responder);
    ~RawLoopbackServer();
    RawLoopbackServer(const RawLoopbackServer&) = delete;
    RawLoopbackServer& operator=(const RawLoopbackServer&) = delete;

    int port() const { return boundPort; }
    QString url(const QString& path) const;
    // Connections accepted so far.
    int connections() const { return accepted.load(); }

private:
    void acceptLoop();
    void listen();
    void serve(int fd);
    // The next request's head from the connection, what came after it kept in `buffer`; false once the client
    // has gone or the server stops.
    bool readRequest(int fd, std::string& buffer, std::string& head);
    Send sender(int fd);

    KeptAliveResponder responder;
    int listenFd = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    std::thread listener;
    std::mutex mutex;
    std::vector<std::thread> workers;
    std::vector<int> clients;
};
