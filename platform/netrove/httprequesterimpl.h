#pragma once

#include "exchangelifecycle.h"
#include "httprequester.h"
#include "netroveexchange.h"
#include "workerqueue.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>

#include <atomic>
#include <deque>
#include <map>
#include <memory>

class QNetworkAccessManager;

namespace Zentrin {
namespace Netrove {

class AccountInfoImpl;

// Sends the server's requests as JSON POSTs over a QNetworkAccessManager of its own, to the base URL and with
// the token of the account it was given, as they are at each call. Callbacks run on the thread that created
// it, from the event loop, never from inside request() and never after abortAll() or its deletion.
// Answers past their path's cap (ServicePath) fail; a long one becomes text on a worker. Requests go out
// Limits::outAtOnce at a time, on this requester's own connections; the rest wait here as a few hundred bytes
// each rather than as a reply object of Qt's each.
class HttpRequesterImpl : public QObject, public HttpRequester, private ExchangeLifecycle {
    Q_OBJECT
public:
    // account must outlive the requester.
    explicit HttpRequesterImpl(const AccountInfoImpl& account, QObject* parent = nullptr);
    ~HttpRequesterImpl() override;

    void abortAll() override;
    // Every request is one JSON POST, sent once (a read twice only as ReadResend says); method and retries
    // are accepted for the interface's sake.
    // timeoutMs limits the whole exchange from this call on, waiting for a connection, reading and decoding
    // included, so that an answer that never comes fails in bounded time however many wait before it; 0 or
    // less means the default limit, Limits::defaultTimeoutMs.
    void request(int method, const QString& path, const QVariantMap& params, HttpCallback callback,
                 int retries, int timeoutMs) override;

private:
    // A request from its call to its delivery.
    struct PendingRequest {
        HttpCallback callback;
        QString path;
        QNetworkRequest request; // until it goes out, or for a read until it ends (for a resend)
        QByteArray payload;
        bool read = false; // only reads the server's state (ServicePath)
        qint64 cap = 0;    // the answer's, as it travels and once decoded
        bool running = false;
        bool resent = false; // sent once more after its kept-alive connection was closed (ReadResend)
        // Set when the request ends while its text is made on the worker, which then gives up.
        std::shared_ptr<std::atomic<bool>> dropped;
        bool cut = false; // an answer that stopped before its end: closed, or short of its bracket
        NetroveExchange net;
        QByteArray body; // decoded so far
        bool ended = false;
        int code = 0;
        QString data;
    };

    void startWaiting();
    void post(quint64 id);
    void resend(quint64 id);
    // A long answer's text is made on the worker; the request ends when it comes back.
    void makeTextAside(quint64 id);
    void textMade(quint64 id, const QString& text);
    void sltTimedOut(quint64 id);
    void end(quint64 id, int code, const QString& data);
    void deliver(quint64 id);

    qint64 capOf(quint64 id) const override;
    NetroveExchange* exchangeOf(quint64 id) override;
    QByteArray& decodedOf(quint64 id) override { return requests.at(id).body; }
    void answeredWithStatus(quint64 id) override;
    void answeredWhole(quint64 id) override;
    void endExchange(quint64 id, int code, const QString& data) override;

    const AccountInfoImpl& account;
    // Made at the first request, so that making a requester costs next to nothing.
    QNetworkAccessManager* manager = nullptr;
    int running = 0;
    std::deque<quint64> waiting; // may hold ids that have ended since; they are skipped
    std::map<quint64, PendingRequest> requests;
    quint64 nextId = 1;
    // Last: no text is made for a requester that has gone; its going stops the one being made.
    WorkerQueue texts{this};
};

} // namespace Netrove
} // namespace Zentrin
