#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

// The configuration reads while the switch's state is unknown: one at once, then, each time the latest ends
// without an answer, the next after 2, 4, 8, 16 and 30 s, and every 30 s after that, until an answer stops
// them. A read waits for the end of the one before it, whose answer would otherwise be dropped as an older
// question's. Times on CoinNoteClock; the reading itself is the manager's.
class ConfigRetry {
public:
    static constexpr int firstWaitMs = 2000;
    static constexpr int longestWaitMs = 30000;

    // `read` sends a configuration request. Delayed reads run on `context`, only while it lives.
    ConfigRetry(QObject* context, std::function<void()> read);

    // Reads at once and starts the waits again from the shortest; a read still waiting for its time is
    // dropped.
    void readNow();
    // The latest read ended without an answer: the next goes out after the next wait, unless stopped. True
    // when the failed read was one the waits sent, which the streamer did not ask for.
    bool readFailed();
    // An answer came, or the window closed: no read goes out until readNow.
    void stop();

private:
    // Plans the next read `waitMs` from now.
    void readAfter(int waitMs);
    // A call planned for `atMs` came.
    void callCame(qint64 atMs);

    QObject* context = nullptr;
    std::function<void()> read;
    bool running = false;
    int nextWaitMs = firstWaitMs;
    // When the next delayed read is due (-1: none), and when the latest call planned in the clock comes
    // (-1: none waits).
    qint64 dueMs = -1;
    qint64 callAtMs = -1;
    bool latestWasDelayed = false;
};
