/*
 * Serves bytes to the HTTP library from three places in turn: what was received before the stream
 * took over, the block read last, then the socket. Each wait for more input gets only what is left
 * until one fixed deadline, while a wait to write gets the full write time. A read that runs out
 * of time sets a flag that makes later writes fail. The socket is used but not closed here.
 */
#include "deadlinestream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// For a family other than IPv4 or IPv6, ip becomes empty and port keeps its value.
void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

} // namespace

DeadlineStream::DeadlineStream(socket_t socket, milliseconds requestTime, milliseconds writeTime)
    : fd(socket)
    , deadline(steady_clock::now() + requestTime)
    , writeTime(writeTime) {}

// Takes a point in time rather than a duration, so the time already spent on `received` can count
// against the request.
DeadlineStream::DeadlineStream(socket_t socket, std::string received, steady_clock::time_point deadline,
                               milliseconds writeTime)
    : fd(socket)
    , deadline(deadline)
    , writeTime(writeTime)
    , early(std::move(received)) {}

bool DeadlineStream::is_readable() const {
    return earlyTaken < early.size() || start < end || waitFor(POLLIN, timeLeft());
}

bool DeadlineStream::is_writable() const {
    return waitFor(POLLOUT, writeTime);
}

ssize_t DeadlineStream::read(char* ptr, size_t size) {
    if (earlyTaken < early.size()) {
        const size_t taken = std::min(size, early.size() - earlyTaken);
        std::memcpy(ptr, early.data() + earlyTaken, taken);
        earlyTaken += taken;
        return static_cast<ssize_t>(taken);
    }
    if (start == end) {
        if (!waitFor(POLLIN, timeLeft())) {
            // A wait can also fail with time left, as on a bad descriptor; only a passed deadline
            // sets the flag. Less than 1 ms left counts as none, because timeLeft() truncates.
            timedOut = timeLeft().count() <= 0;
            return -1;
        }
        ssize_t received = 0;
        do {
            received = ::recv(fd, buffer.data(), buffer.size(), 0);
        } while (received < 0 && errno == EINTR);
        if (received <= 0)
            return received;
        start = 0;
        end = static_cast<size_t>(received);
    }
    // With 500 bytes received and reads of 1, start goes from 0 to 1 and the next 499 reads make
    // no system call.
    const size_t taken = std::min(size, end - start);
    std::memcpy(ptr, buffer.data() + start, taken);
    start += taken;
    return static_cast<ssize_t>(taken);
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
    if (timedOut || !is_writable())
        return -1;
    ssize_t sent = 0;
    // A client gone away is an error of the write, not a signal that ends the host.
    do {
        sent = ::send(fd, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

socket_t DeadlineStream::socket() const {
    return fd;
}

bool DeadlineStream::waitFor(short events, milliseconds time) const {
    pollfd watched{fd, events, 0};
    int ready = 0;
    do {
        // poll() takes a negative time as no limit, so a passed deadline must become 0, a check
        // without waiting.
        ready = ::poll(&watched, 1, static_cast<int>(std::max<milliseconds::rep>(time.count(), 0)));
    } while (ready < 0 && errno == EINTR);
    // A hangup counts as ready, so that recv() can deliver the remaining bytes or the end.
    return ready > 0 && (watched.revents & (events | POLLHUP)) != 0 && (watched.revents & POLLNVAL) == 0;
}

milliseconds DeadlineStream::timeLeft() const {
    return std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
}
