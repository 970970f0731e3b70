#pragma once

#include "httprequester.h"
#include "netroveexchange.h"

#include <QByteArray>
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
    // Requests go out this many at a time per lane, as QNetworkAccessManager opens connections to one host;
    // the rest wait here as a few hundred bytes each rather than as a reply object of Qt's each.
    static constexpr int maxRunning = 6;

    // account must outlive the requester.
    explicit HttpRequesterImpl(const AccountInfoImpl& account, QObject* parent = nullptr);
    ~HttpRequesterImpl() override;

    void abortAll() override;
    // Every request is one JSON POST, sent once; of method only the RequestByStreamer bit counts (such a
    // request goes out in a lane of its own, with its own connections), and retries is accepted for the
    // interface's sake. timeoutMs limits the whole exchange from this call on, waiting for a connection,
    // reading and decoding included, so that an answer that never comes fails in bounded time however many
    // wait before it; 0 or less means the default limit of 30 s.
    void request(int method, const QString& path, const QVariantMap& params, HttpCallback callback,
                 int retries, int timeoutMs) override;

private:
    struct Exchange {
        HttpCallback callback;
        QString path;
        QNetworkRequest request; // until it goes out
        QByteArray payload;
        int lane = 0;
        bool running = false;
        NetroveExchange net;
        QByteArray body; // decoded so far
        bool ended = false;
        int code = 0;
        QString data;
    };

    // Requests of one kind, waiting or out.
    struct Lane {
        QNetworkAccessManager* manager = nullptr; // made at the lane's first request
        int running = 0;
        std::deque<quint64> waiting; // may hold ids that have ended since; they are skipped
    };
    static constexpr int automaticLane = 0;
    static constexpr int streamerLane = 1;

    void startWaiting(int lane);
    void post(quint64 id);
    void sltReplyFinished(quint64 id);
    bool takeAvailable(quint64 id);
    void sltTimedOut(quint64 id);
    void fail(quint64 id, NetroveExchange::Fault fault);
    void end(quint64 id, int code, const QString& data);
    void deliver(quint64 id);

    const AccountInfoImpl& account;
    Lane lanes[2];
    std::map<quint64, Exchange> exchanges;
    quint64 nextId = 1;
};

} // namespace Netrove
} // namespace Zentrin
