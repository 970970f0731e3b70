#include "sandboxhttp.h"

#include "deadlinestream.h"

#include <array>
#include <cerrno>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// How long and how much of what a client still sends after its answer is read and dropped.
constexpr milliseconds lingerTime(200);
constexpr size_t lingerBytes = 256 * 1024;
// Connections whose head is in but no worker is free yet; past them a connection is closed.
constexpr size_t maxQueued = 256;

// The stream of the connection this worker thread serves.
thread_local const DeadlineStream* served = nullptr;

void closeAfterAnswer(socket_t fd) {
    ::shutdown(fd, SHUT_WR);
    const auto until = steady_clock::now() + lingerTime;
    std::array<char, 4096> drop{};
    size_t dropped = 0;
    while (dropped < lingerBytes) {
        const auto left = std::chrono::duration_cast<milliseconds>(until - steady_clock::now()).count();
        pollfd watched{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&watched, 1, static_cast<int>(left)) <= 0)
            break;
        const ssize_t received = ::recv(fd, drop.data(), drop.size(), 0);
        if (received <= 0 && !(received < 0 && errno == EINTR))
            break;
        dropped += received > 0 ? static_cast<size_t>(received) : 0;
    }
    ::close(fd);
}

// The library's accept loop hands each connection over on its own thread; the gate takes it from there.
class HandOver : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

} // namespace

SandboxHttp::SandboxHttp(milliseconds requestTime, Dropped dropped)
    : dropped(std::move(dropped))
    , pool(workers, maxQueued)
    , gate(
          requestTime,
          [this](int sock, std::string received, SandboxGate::Clock::time_point deadline) {
              auto job = [this, sock, received = std::move(received), deadline]() mutable {
                  serve(sock, std::move(received), deadline);
              };
              if (pool.submit(std::move(job)))
                  return;
              ::close(sock);
              if (this->dropped)
                  this->dropped(SandboxGate::Drop::TooMany);
          },
          this->dropped) {
    new_task_queue = [] { return new HandOver; };
}

SandboxHttp::~SandboxHttp() {
    halt();
}

void SandboxHttp::halt() {
    gate.shutdown();
    pool.shutdown();
}

bool SandboxHttp::requestTimedOut() {
    return served && served->expired();
}

bool SandboxHttp::process_and_close_socket(socket_t sock) {
    gate.admit(sock);
    return true;
}

void SandboxHttp::serve(socket_t sock, std::string received, SandboxGate::Clock::time_point deadline) {
    // A connection that was waiting when the server stopped is not served.
    if (svr_sock_ == INVALID_SOCKET || pool.shuttingDown()) {
        ::close(sock);
        return;
    }
    const milliseconds writeTime(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000);
    DeadlineStream stream(sock, std::move(received), deadline, writeTime);
    bool closed = false;
    served = &stream;
    // One request per connection: the answer always closes it.
    const bool answered = process_request(stream, true, closed, nullptr);
    served = nullptr;
    // The library counts an answer whose writes failed as written: a request out of time had none.
    if (answered && !stream.expired()) {
        closeAfterAnswer(sock);
        return;
    }
    if (stream.expired() && dropped)
        dropped(SandboxGate::Drop::OutOfTime);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}
