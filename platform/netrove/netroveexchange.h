#pragma once

#include "netroveconfig.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QNetworkReply;
class QObject;
class QTimer;

namespace Zentrin {
namespace Netrove {

class AnswerDecoder;

// What a request and a download have alike while they are out: the time limit, the reply of the current hop
// and the reading of its body, with the checks both make of an answer. Driven by its requester or downloader
// on their thread; what happens around a failure stays with them.
class NetroveExchange {
public:
    // Ways an answer fails; failureOf() names them.
    enum class Fault {
        None,
        UnreadableEncoding, // a Content-Encoding that AnswerDecoder cannot undo
        TooLarge,           // past the caller's cap, as it travelled or once decoded
        Corrupt,            // a compressed stream that cannot be inflated
        ShortOfLength,      // other than its Content-Length, counted as the bytes travelled
        CutInsideStream,    // a compressed stream that never reached its end
        ConflictingLength,  // Content-Length given more than once, with different values
        Interim,            // a 1xx status, which Qt takes for the final answer
        TimedOut            // the limit passed while the answer was still arriving
    };
    struct Failure {
        int code;
        QString text;
    };

    NetroveExchange();
    ~NetroveExchange();
    NetroveExchange(const NetroveExchange&) = delete;
    NetroveExchange& operator=(const NetroveExchange&) = delete;

    // The caller's limit, or Limits::defaultTimeoutMs when it gives none (0 or less).
    static int limitMs(int timeoutMs);
    // The code and text a fault ends an exchange with. tooLargeCode tells a request's cap from a download's.
    static Failure failureOf(Fault fault, int tooLargeCode);

    // Starts the time limit; onTimeout runs once, in owner's context, unless close() comes first. read()
    // checks the same limit, since a flood of arriving data can hold the timer back.
    void startTimer(QObject* owner, int limitMs, std::function<void()> onTimeout);
    // Takes the reply of the next hop (the first, or a redirect's); what was read of an earlier one is
    // forgotten. The owner connects to its signals and calls read() on metaDataChanged as on readyRead.
    // readBufferBytes: what Qt may hold of the answer that we have not read yet.
    void send(QNetworkReply* reply, qint64 readBufferBytes = Limits::readBufferBytes);
    QNetworkReply* reply() const { return current; }

    // The answer's HTTP status, 0 while there is none.
    int status() const;
    bool isSuccess() const;
    // Whether the current hop's answer came without a content encoding.
    bool isUnencoded() const;
    // Whether the server closed the connection after the answer's head, before its end.
    bool closedMidAnswer() const;
    // Whether any byte of the current hop's answer has come.
    bool hasReceived() const { return received > 0 || headChecked; }
    // For a reply that failed below HTTP, its (negative) code; 0 when the server answered with a status.
    int transportFailure() const;
    // What a failure with the server's own status carries as its text: the status line, and the start of
    // the answer's body when it came unencoded.
    QString statusText() const;

    // Reads what has arrived, counting every answer as it travels, whatever its status. The body of a 2xx
    // answer is decoded onto `out`, never past maxBytes travelled or decoded; of any other only the first
    // Limits::statusBodyBytes are kept, and isStatusBodyWhole() tells when that much has come.
    Fault read(QByteArray& out, qint64 maxBytes);
    bool isStatusBodyWhole() const { return statusBodyWhole; }
    // Once the reply has finished and the last bytes are read: whether they were the whole answer.
    Fault checkWhole() const;

    // Lets the reply go without a word from it to receiver.
    void dropReply(QObject* receiver);
    // Ends the network side: the reply goes, the time limit stops, the decoder goes. Safe inside the time
    // limit's own signal and the reply's.
    void close(QObject* receiver);

private:
    Fault checkHead();
    // Room for a plain answer of the length it declares, within maxBytes.
    void reserveForLength(QByteArray& out, qint64 maxBytes) const;

    QNetworkReply* current = nullptr;
    QTimer* timer = nullptr;
    QDeadlineTimer deadline = QDeadlineTimer::Forever;
    std::unique_ptr<AnswerDecoder> decoder; // made at the first bytes of a 2xx answer
    qint64 received = 0;                    // of the current hop, as the bytes travelled
    bool headChecked = false;
    QByteArray statusBody; // the first bytes of an answer outside 2xx
    bool statusBodyWhole = false;
};

} // namespace Netrove
} // namespace Zentrin
