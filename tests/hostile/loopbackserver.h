#pragma once

#include <httplib.h>

#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// A cpp-httplib server on 127.0.0.1 in a thread of its own, for tests. Handlers are added by the setup
// function before it listens; a handler that must not answer yet waits on a named gate that the test opens
// (the destructor opens every gate, so that the server can stop).
class LoopbackServer {
public:
    explicit LoopbackServer(const std::function<void(httplib::Server&, LoopbackServer&)>& setup) {
        setup(server, *this);
        port = server.bind_to_any_port("127.0.0.1");
        // Without a socket the accept loop would never run, and the wait below would never end.
        if (port <= 0)
            qFatal("loopback server: cannot bind to 127.0.0.1");
        listener = std::thread([this] { server.listen_after_bind(); });
        // stop() does nothing until the accept loop runs, so wait for it (it starts at once).
        while (!server.is_running())
            std::this_thread::yield();
    }

    ~LoopbackServer() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            allOpen = true;
        }
        changed.notify_all();
        server.stop();
        listener.join();
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }

    // Called by handlers, on the server's threads.
    void arrive(const std::string& name) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++arrivals[name];
        }
        changed.notify_all();
    }
    void waitForGate(const std::string& name) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return allOpen || open.count(name) > 0; });
    }

    // Called by the test.
    void openGate(const std::string& name) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open[name] = true;
        }
        changed.notify_all();
    }
    int arrivalsAt(const std::string& name) const {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = arrivals.find(name);
        return it == arrivals.end() ? 0 : it->second;
    }

private:
    httplib::Server server;
    std::thread listener;
    int port = 0;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, bool> open;
    std::map<std::string, int> arrivals;
    bool allOpen = false;
};
