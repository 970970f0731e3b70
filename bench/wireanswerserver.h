#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class LoopbackServer;

// The service's list route on loopback, answering every request with the raw bytes of the answer set last, as
// a server sends them, and noting when its last byte went to the socket. Its thread is its own, so the
// bytes it holds are the server's, not the module's: a benchmark drops them before it reads memory.
class WireAnswerServer {
public:
    WireAnswerServer();
    ~WireAnswerServer();
    WireAnswerServer(const WireAnswerServer&) = delete;
    WireAnswerServer& operator=(const WireAnswerServer&) = delete;

    QString baseUrl() const;
    void setAnswer(std::string bytes);
    void dropAnswer();
    // The steady clock's nanoseconds when the last answer's last byte was written; 0 before any.
    qint64 lastWrittenNs() const { return writtenNs.load(); }
    static qint64 steadyNs();

private:
    std::shared_ptr<const std::string> current() const;

    mutable std::mutex mutex;
    std::shared_ptr<const std::string> answer;
    std::atomic<qint64> writtenNs{0};
    // Last: its threads stop before what they read goes.
    std::unique_ptr<LoopbackServer> server;
};
