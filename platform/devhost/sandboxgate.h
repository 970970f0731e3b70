#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

// Where the sandbox's new connections wait for their request's head, all of them on one thread: a worker is
// given a connection only once its head has arrived (or its first 16 KiB), so clients that connect and send
// nothing, or trickle a byte at a time, hold no worker. A connection whose head has not come within the
// request time is closed unanswered; so is one past the number that may wait at once.
class SandboxGate {
public:
    using Clock = std::chrono::steady_clock;
    // The connection, what has arrived of it, and when its whole request must have arrived.
    using Ready = std::function<void(int socket, std::string received, Clock::time_point deadline)>;
    // Why a connection was closed unanswered.
    enum class Drop { OutOfTime, TooMany };
    using Dropped = std::function<void(Drop)>;

    static constexpr std::size_t maxWaiting = 256;
    static constexpr std::size_t maxHeadBytes = 16 * 1024;

    SandboxGate(std::chrono::milliseconds requestTime, Ready ready, Dropped dropped);
    ~SandboxGate();
    SandboxGate(const SandboxGate&) = delete;
    SandboxGate& operator=(const SandboxGate&) = delete;

    // Takes the connection over; it is closed here unless handed on.
    void admit(int socket);
    // Closes every connection still waiting and ends the thread.
    void shutdown();

private:
    struct Waiting {
        int socket = -1;
        std::string received;
        Clock::time_point deadline;
    };

    void run();
    // Waits for what the connections send, a new one, a deadline or the end; false at the end.
    bool waitOnce(std::vector<pollfd>& watched);
    // Hands on the connections whose head is in, closes those gone or out of time.
    void sweep(const std::vector<pollfd>& watched);
    // Reads what the connection has; true while it is to go on waiting.
    bool readFrom(Waiting& connection);
    void takeAdmitted();
    int pollTimeoutMs() const;
    void wakeUp();

    std::chrono::milliseconds requestTime;
    Ready ready;
    Dropped dropped;
    int wakeFd = -1;
    std::mutex mutex;
    std::vector<int> admitted;
    bool ending = false;
    // Only the gate's thread touches these.
    std::vector<Waiting> connections;
    std::thread thread;
};
