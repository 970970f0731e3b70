#pragma once

#include <QByteArray>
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
// on their thread; what a failure is called and what happens around it stays with them.
class NetroveExchange {
public:
    // The limit when the caller gives none (0 or less).
    static constexpr int defaultTimeoutMs = 30000;

    // Ways the body of an answer fails; the owner names them for its callers.
    enum class Fault {
        None,
        UnreadableEncoding, // a Content-Encoding that AnswerDecoder cannot undo
        TooLarge,           // past the caller's caps
        Corrupt,            // a compressed stream that cannot be inflated
        ShortOfLength,      // other than its Content-Length, counted as the bytes travelled
        CutInsideStream     // a compressed stream that never reached its end
    };

    NetroveExchange();
    ~NetroveExchange();
    NetroveExchange(const NetroveExchange&) = delete;
    NetroveExchange& operator=(const NetroveExchange&) = delete;

    static int limitMs(int timeoutMs) { return timeoutMs > 0 ? timeoutMs : defaultTimeoutMs; }

    // Starts the time limit; onTimeout runs once, in owner's context, unless close() comes first.
    void startTimer(QObject* owner, int limitMs, std::function<void()> onTimeout);
    // Takes the reply of the next hop (the first, or a redirect's); what was read of an earlier one is
    // forgotten. The owner connects to its signals.
    void send(QNetworkReply* reply);
    QNetworkReply* reply() const { return current; }

    // The answer's HTTP status, 0 while there is none.
    int status() const;
    bool isSuccess() const;
    // For a reply that failed below HTTP, its (negative) code; 0 when the server answered with a status.
    int transportFailure() const;
    // What a failure with the server's own status carries as its text.
    QString statusText() const;

    // Reads what has arrived. The body of an answer outside 2xx is dropped; that of a 2xx one is decoded
    // onto `out`, never past maxDecoded. maxTravelled, when not negative, bounds the bytes of any answer as
    // they travel.
    Fault read(QByteArray& out, qint64 maxDecoded, qint64 maxTravelled = -1);
    // Once the reply has finished and the last bytes are read: whether they were the whole answer.
    Fault checkWhole() const;

    // Lets the reply go without a word from it to receiver.
    void dropReply(QObject* receiver);
    // Ends the network side: the reply goes, the time limit stops, the decoder goes. Safe inside the time
    // limit's own signal and the reply's.
    void close(QObject* receiver);

private:
    QNetworkReply* current = nullptr;
    QTimer* timer = nullptr;
    std::unique_ptr<AnswerDecoder> decoder; // made at the first bytes of a 2xx answer
    qint64 received = 0;                    // of the current hop, as the bytes travelled
};

} // namespace Netrove
} // namespace Zentrin
