#include "sandboxgate.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

SandboxGate::SandboxGate(std::chrono::milliseconds requestTime, Ready ready, Dropped dropped)
    : requestTime(requestTime)
    , ready(std::move(ready))
    , dropped(std::move(dropped))
    , wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    , thread([this] { run(); }) {}

SandboxGate::~SandboxGate() {
    shutdown();
    if (wakeFd >= 0)
        ::close(wakeFd);
}

void SandboxGate::admit(int socket) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!ending) {
            admitted.push_back(socket);
            socket = -1;
        }
    }
    if (socket >= 0)
        ::close(socket);
    wakeUp();
}

void SandboxGate::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        ending = true;
    }
    wakeUp();
    if (thread.joinable())
        thread.join();
}

void SandboxGate::wakeUp() {
    const std::uint64_t one = 1;
    if (wakeFd >= 0 && ::write(wakeFd, &one, sizeof one) < 0 && errno != EAGAIN)
        return;
}

void SandboxGate::takeAdmitted() {
    std::vector<int> sockets;
    {
        std::lock_guard<std::mutex> lock(mutex);
        sockets.swap(admitted);
    }
    const Clock::time_point deadline = Clock::now() + requestTime;
    for (const int socket : sockets) {
        if (connections.size() >= maxWaiting) {
            ::close(socket);
            if (dropped)
                dropped(Drop::TooMany);
            continue;
        }
        connections.push_back(Waiting{socket, std::string(), deadline});
    }
}

int SandboxGate::pollTimeoutMs() const {
    if (connections.empty())
        return -1;
    Clock::time_point first = connections.front().deadline;
    for (const Waiting& connection : connections)
        first = std::min(first, connection.deadline);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0) + 1);
}

bool SandboxGate::readFrom(Waiting& connection) {
    std::array<char, 4096> block{};
    const ssize_t received = ::recv(connection.socket, block.data(), block.size(), MSG_DONTWAIT);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    if (received <= 0) {
        ::close(connection.socket);
        return false;
    }
    connection.received.append(block.data(), static_cast<std::size_t>(received));
    if (connection.received.find("\r\n\r\n") == std::string::npos &&
        connection.received.size() < maxHeadBytes)
        return true;
    ready(connection.socket, std::move(connection.received), connection.deadline);
    return false;
}

bool SandboxGate::waitOnce(std::vector<pollfd>& watched) {
    takeAdmitted();
    watched.assign(1, pollfd{wakeFd, POLLIN, 0});
    for (const Waiting& connection : connections)
        watched.push_back(pollfd{connection.socket, POLLIN, 0});
    if (::poll(watched.data(), watched.size(), pollTimeoutMs()) < 0 && errno != EINTR)
        return false;
    std::uint64_t wakes = 0;
    if (watched[0].revents & POLLIN)
        (void)!::read(wakeFd, &wakes, sizeof wakes);
    std::lock_guard<std::mutex> lock(mutex);
    return !ending;
}

void SandboxGate::sweep(const std::vector<pollfd>& watched) {
    const Clock::time_point now = Clock::now();
    std::vector<Waiting> still;
    for (std::size_t i = 0; i < connections.size(); ++i) {
        Waiting& connection = connections[i];
        if (watched[i + 1].revents != 0 && !readFrom(connection))
            continue;
        if (now >= connection.deadline) {
            ::close(connection.socket);
            if (dropped)
                dropped(Drop::OutOfTime);
            continue;
        }
        still.push_back(std::move(connection));
    }
    connections.swap(still);
}

void SandboxGate::run() {
    std::vector<pollfd> watched;
    while (waitOnce(watched))
        sweep(watched);
    for (const Waiting& connection : connections)
        ::close(connection.socket);
    connections.clear();
    std::lock_guard<std::mutex> lock(mutex);
    for (const int socket : admitted)
        ::close(socket);
    admitted.clear();
}
