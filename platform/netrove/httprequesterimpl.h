#pragma once

#include "httprequester.h"
#include "netroveexchange.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QNetworkRequest>
#include <QObject>

#include <deque>
#include <map>

class QNetworkAccessManager;

namespace Zentrin {
namespace Netrove {

class AccountInfoImpl;

// Sends the server's requests as JSON POSTs over a QNetworkAccessManager of its own, to the base URL and with
// the token of the account it was given, as they are at each call. Callbacks run on the thread that created
// it, from the event loop, never from inside request() and never after abortAll() or its deletion.
class HttpRequesterImpl : public QObject, public HttpRequester {
    Q_OBJECT
public:
    // Answers past this, counted once decoded, fail; the longest list of paid messages is far below it.
    static constexpr qint64 maxAnswerBytes = 8 * 1024 * 1024;
    // Requests go out this many at a time, as QNetworkAccessManager opens connections to one host; the rest
    // wait here as a few hundred bytes each rather than as a reply object of Qt's each.
    static constexpr int maxRunning = 6;

    // account must outlive the requester.
    explicit HttpRequesterImpl(const AccountInfoImpl& account, QObject* parent = nullptr);
    ~HttpRequesterImpl() override;

    void abortAll() override;
    // method and retries are accepted for the interface's sake: every request is one JSON POST, sent once.
    // timeoutMs limits the whole exchange from this call on, waiting for a connection, reading and decoding
    // included, so that an answer that never comes fails in bounded time however many wait before it; 0 or
    // less means the default limit of 30 s.
    void request(int method, const QString& path, const QVariantMap& params, HttpCallback callback,
                 int retries, int timeoutMs) override;

private:
    struct Exchange {
        HttpCallback callback;
        QString path;
        QNetworkRequest request; // until it goes out
        QByteArray payload;
        bool running = false;
        NetroveExchange net;
        QDeadlineTimer deadline;
        QByteArray body; // decoded so far
        bool ended = false;
        int code = 0;
        QString data;
    };

    void startWaiting();
    void post(quint64 id);
    void sltReadyRead(quint64 id);
    void sltReplyFinished(quint64 id);
    bool takeAvailable(quint64 id);
    void sltTimedOut(quint64 id);
    void fail(quint64 id, NetroveExchange::Fault fault);
    void end(quint64 id, int code, const QString& data);
    void deliver(quint64 id);

    const AccountInfoImpl& account;
    QNetworkAccessManager* manager = nullptr;
    std::map<quint64, Exchange> exchanges;
    std::deque<quint64> waiting; // may hold ids that have ended since; they are skipped
    int running = 0;
    quint64 nextId = 1;
};

} // namespace Netrove
} // namespace Zentrin
