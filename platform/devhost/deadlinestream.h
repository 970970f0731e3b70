#pragma once

#include <httplib.h>

#include <array>
#include <chrono>
#include <string>

// One connection of the sandbox as the HTTP library reads and writes it, with a deadline for the whole
// request: a client that sends its request a byte at a time gets no more than the request time in all,
// where the library's own stream would wait the read time-out again for every byte. Reads after the
// deadline fail, and so do the writes after one of them: the connection is dropped unanswered. Writes have
// a time-out of their own.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(socket_t socket, std::chrono::milliseconds requestTime,
                   std::chrono::milliseconds writeTime);
    // A connection of which the start has been read already (received), with the request's deadline.
    DeadlineStream(socket_t socket, std::string received, std::chrono::steady_clock::time_point deadline,
                   std::chrono::milliseconds writeTime);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    using httplib::Stream::write;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override;

    // Whether the request's time ran out before it had arrived whole.
    bool expired() const { return timedOut; }

private:
    // Whether the socket is ready for the events within the time, however short what is left of it.
    bool waitFor(short events, std::chrono::milliseconds time) const;
    std::chrono::milliseconds timeLeft() const;

    socket_t fd;
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds writeTime;
    // The library reads a request's head a byte at a time: bytes come from the socket in blocks.
    std::array<char, 4096> buffer{};
    size_t start = 0;
    size_t end = 0;
    // What was read before the stream took the connection over; read first.
    std::string early;
    size_t earlyTaken = 0;
    bool timedOut = false;
};
