#include "loopbackserver.h"

#include <QtGlobal>

LoopbackServer::LoopbackServer(const Setup& setup) {
    setup(server, *this);
    boundPort = server.bind_to_any_port("127.0.0.1");
    // Without a socket the accept loop would never run, and the wait below would never end.
    if (boundPort <= 0)
        qFatal("loopback server: cannot bind to 127.0.0.1");
    listener = std::thread([this] { server.listen_after_bind(); });
    // stop() does nothing until the accept loop runs, so wait for it (it starts at once).
    while (!server.is_running())
        std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() {
    openAllGates();
    server.stop();
    listener.join();
}

QString LoopbackServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(boundPort).arg(path);
}

void LoopbackServer::arrive(const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++arrivals[name];
    }
    changed.notify_all();
}

void LoopbackServer::waitForGate(const std::string& name) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return allOpen || open.count(name) > 0; });
}

void LoopbackServer::openGate(const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        open[name] = true;
    }
    changed.notify_all();
}

void LoopbackServer::openAllGates() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        allOpen = true;
    }
    changed.notify_all();
}

int LoopbackServer::arrivalsAt(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = arrivals.find(name);
    return it == arrivals.end() ? 0 : it->second;
}
