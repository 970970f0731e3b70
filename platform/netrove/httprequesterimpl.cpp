#include "httprequesterimpl.h"

#include "accountinfoimpl.h"
#include "netrovedelivery.h"
#include "netroveerror.h"
#include "netrovelog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace Zentrin {
namespace Netrove {

namespace {

QUrl requestUrl(const QString& baseUrl, const QString& path) {
    // The base alone decides where the token goes, so it is checked before the path is added.
    const QUrl base(baseUrl, QUrl::StrictMode);
    const QString scheme = base.scheme();
    if (!base.isValid() || base.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    QString text = baseUrl;
    if (text.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text + path, QUrl::StrictMode);
    if (!url.isValid() || url.host() != base.host() || url.port() != base.port())
        return QUrl();
    return url;
}

} // namespace

HttpRequesterImpl::HttpRequesterImpl(const AccountInfoImpl& account, QObject* parent)
    : QObject(parent)
    , account(account) {}

HttpRequesterImpl::~HttpRequesterImpl() {
    abortAll();
}

void HttpRequesterImpl::abortAll() {
    // Nothing may reach a callback now.
    for (auto& entry : exchanges)
        entry.second.net.close(this);
    // Exchanges that ended but wait for delivery go too; their queued deliveries find nothing.
    exchanges.clear();
    for (Lane& lane : lanes) {
        lane.waiting.clear();
        lane.running = 0;
    }
}

void HttpRequesterImpl::request(int method, const QString& path, const QVariantMap& params,
                                HttpCallback callback, int /*retries*/, int timeoutMs) {
    const quint64 id = nextId++;
    Exchange& exchange = exchanges[id];
    exchange.callback = std::move(callback);
    exchange.path = path;
    exchange.lane = (method & RequestByStreamer) ? streamerLane : automaticLane;
    const int limitMs = NetroveExchange::limitMs(timeoutMs);

    const QUrl url = requestUrl(account.baseUrl(), path);
    if (url.isEmpty()) {
        end(id, ErrorRefusedUrl, QStringLiteral("base URL is empty or not http(s)"));
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    // Named by us, so that Qt leaves the bytes as they come and they are inflated here, under the cap.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    // A redirect would carry the token to wherever it points; the server's API never redirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QString token = account.getAccessToken();
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    exchange.request = request;
    exchange.payload = QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact);

    // From the call on: waiting for a connection counts against the limit too.
    exchange.net.startTimer(this, limitMs, [this, id] { sltTimedOut(id); });
    lanes[exchange.lane].waiting.push_back(id);
    startWaiting(exchange.lane);
}

void HttpRequesterImpl::startWaiting(int laneIndex) {
    Lane& lane = lanes[laneIndex];
    while (lane.running < maxRunning && !lane.waiting.empty()) {
        const quint64 id = lane.waiting.front();
        lane.waiting.pop_front();
        const auto it = exchanges.find(id);
        if (it != exchanges.end() && !it->second.ended)
            post(id);
    }
}

void HttpRequesterImpl::post(quint64 id) {
    Exchange& exchange = exchanges.at(id);
    Lane& lane = lanes[exchange.lane];
    // The streamer's requests have connections of their own: Qt's six to a host would otherwise be held by
    // automatic requests to a server that hangs. Each is made at its lane's first request, so that making
    // the requester costs next to nothing.
    if (!lane.manager)
        lane.manager = new QNetworkAccessManager(this);
    exchange.running = true;
    ++lane.running;
    exchange.net.send(lane.manager->post(exchange.request, exchange.payload));
    exchange.request = QNetworkRequest();
    exchange.payload = QByteArray();
    QNetworkReply* reply = exchange.net.reply();
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, id] { takeAvailable(id); });
    connect(reply, &QNetworkReply::readyRead, this, [this, id] { takeAvailable(id); });
    connect(reply, &QNetworkReply::finished, this, [this, id] { sltReplyFinished(id); });
}

// Reads what has arrived, and ends the exchange as soon as the answer is known to fail, or as soon as enough
// of an answer outside 2xx is in. Returns false when the exchange has ended on the way.
bool HttpRequesterImpl::takeAvailable(quint64 id) {
    const auto it = exchanges.find(id);
    if (it == exchanges.end() || !it->second.net.reply())
        return false;
    Exchange& exchange = it->second;
    const NetroveExchange::Fault fault = exchange.net.read(exchange.body, maxAnswerBytes);
    if (fault != NetroveExchange::Fault::None) {
        fail(id, fault);
        return false;
    }
    if (exchange.net.isStatusBodyWhole()) {
        end(id, exchange.net.status(), exchange.net.statusText());
        return false;
    }
    return true;
}

void HttpRequesterImpl::sltReplyFinished(quint64 id) {
    const auto it = exchanges.find(id);
    if (it == exchanges.end() || !it->second.net.reply())
        return;
    Exchange& exchange = it->second;
    if (const int code = exchange.net.transportFailure()) {
        end(id, code, exchange.net.reply()->errorString());
        return;
    }
    if (!takeAvailable(id))
        return;
    if (!exchange.net.isSuccess()) {
        end(id, exchange.net.status(), exchange.net.statusText());
        return;
    }
    const NetroveExchange::Fault fault = exchange.net.checkWhole();
    if (fault != NetroveExchange::Fault::None) {
        fail(id, fault);
        return;
    }
    const QString text = QString::fromUtf8(exchange.body);
    exchange.body = QByteArray();
    end(id, 0, text);
}

void HttpRequesterImpl::sltTimedOut(quint64 id) {
    end(id, ErrorTimeout, QStringLiteral("no answer in time"));
}

void HttpRequesterImpl::fail(quint64 id, NetroveExchange::Fault fault) {
    const NetroveExchange::Failure failure = NetroveExchange::failureOf(fault, ErrorAnswerTooLarge);
    end(id, failure.code, failure.text);
}

void HttpRequesterImpl::end(quint64 id, int code, const QString& data) {
    const auto it = exchanges.find(id);
    if (it == exchanges.end() || it->second.ended)
        return;
    Exchange& exchange = it->second;
    exchange.net.close(this);
    exchange.body = QByteArray();
    exchange.request = QNetworkRequest();
    exchange.payload = QByteArray();
    // Path and code only: never a header, a parameter or the answer.
    if (code != 0)
        netroveLog(__FILE__, __LINE__, kx::LoglevelWarning,
                   QStringLiteral("request failed: path %1, code %2").arg(exchange.path.left(200)).arg(code));
    exchange.ended = true;
    exchange.code = code;
    exchange.data = data;
    if (exchange.running) {
        exchange.running = false;
        --lanes[exchange.lane].running;
        startWaiting(exchange.lane);
    }
    // Delivered from the event loop: the callback may delete this requester, which must not happen while a
    // reply of its manager is still emitting finished(), nor inside request().
    QMetaObject::invokeMethod(
        this, [this, id] { deliver(id); }, Qt::QueuedConnection);
}

void HttpRequesterImpl::deliver(quint64 id) {
    deliverEnded(exchanges, id);
}

} // namespace Netrove
} // namespace Zentrin
