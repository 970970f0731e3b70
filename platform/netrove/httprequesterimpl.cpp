#include "httprequesterimpl.h"

#include "accountinfoimpl.h"
#include "answertext.h"
#include "httpurl.h"
#include "jsonanswerend.h"
#include "netroveconfig.h"
#include "netrovedelivery.h"
#include "netroveerror.h"
#include "netrovelog.h"
#include "readresend.h"
#include "servicepath.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <utility>

namespace Zentrin {
namespace Netrove {

namespace {

qint64 readBufferOf(qint64 cap) {
    return cap > Limits::answerBytes ? Limits::longReadBufferBytes : Limits::readBufferBytes;
}

QUrl requestUrl(const QString& baseUrl, const QString& path) {
    // The base alone decides where the token goes, so it is checked before the path is added.
    const QUrl base(baseUrl, QUrl::StrictMode);
    if (!HttpUrl::isFetchable(base))
        return QUrl();
    QString text = baseUrl;
    if (text.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        text.chop(1);
    QUrl url(text + path, QUrl::StrictMode);
    if (!url.isValid() || url.host() != base.host() || url.port() != base.port())
        return QUrl();
    return url;
}

} // namespace

HttpRequesterImpl::HttpRequesterImpl(const AccountInfoImpl& account, QObject* parent)
    : QObject(parent)
    , ExchangeLifecycle(Limits::answerBytes, ErrorAnswerTooLarge)
    , account(account) {}

HttpRequesterImpl::~HttpRequesterImpl() {
    abortAll();
}

void HttpRequesterImpl::abortAll() {
    // Nothing may reach a callback now.
    for (auto& entry : requests) {
        entry.second.net.close(this);
        if (entry.second.dropped)
            entry.second.dropped->store(true);
    }
    // Requests that ended but wait for delivery go too; their queued deliveries find nothing.
    requests.clear();
    waiting.clear();
    running = 0;
}

void HttpRequesterImpl::request(int /*method*/, const QString& path, const QVariantMap& params,
                                HttpCallback callback, int /*retries*/, int timeoutMs) {
    const quint64 id = nextId++;
    PendingRequest& pending = requests[id];
    pending.callback = std::move(callback);
    pending.path = path;
    pending.read = ServicePath::isRead(path);
    pending.cap = ServicePath::answerCap(path);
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

    // What may change the server's state never goes out on a kept-alive connection, which the server may
    // close as it arrives: it is sent once, or fails.
    if (!pending.read)
        ReadResend::onFreshConnection(request);
    pending.request = request;
    pending.payload = QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact);

    // From the call on: waiting for a connection counts against the limit too.
    pending.net.startTimer(this, limitMs, [this, id] { sltTimedOut(id); });
    waiting.push_back(id);
    startWaiting();
}

void HttpRequesterImpl::startWaiting() {
    while (running < Limits::outAtOnce && !waiting.empty()) {
        const quint64 id = waiting.front();
        waiting.pop_front();
        const auto it = requests.find(id);
        if (it != requests.end() && !it->second.ended)
            post(id);
    }
}

void HttpRequesterImpl::post(quint64 id) {
    PendingRequest& pending = requests.at(id);
    // A manager of this requester's own: Qt shares connections within a manager only, so another
    // requester's requests to a server that hangs never hold the ones this requester may open.
    if (!manager)
        manager = new QNetworkAccessManager(this);
    pending.running = true;
    ++running;
    pending.net.send(manager->post(pending.request, pending.payload), readBufferOf(pending.cap));
    if (!pending.read) {
        pending.request = QNetworkRequest();
        pending.payload = QByteArray();
    }
    watch(this, id, pending.net.reply());
}

// Within the limit that runs from the call, on the place among the requests out that it already holds.
void HttpRequesterImpl::resend(quint64 id) {
    PendingRequest& pending = requests.at(id);
    pending.resent = true;
    pending.net.dropReply(this);
    pending.body = QByteArray();
    ReadResend::onFreshConnection(pending.request);
    netroveLog(
        __FILE__, __LINE__, kx::LoglevelInfo,
        QStringLiteral("request sent again on a new connection: path %1, its kept-alive one was closed")
            .arg(pending.path.left(200)));
    pending.net.send(manager->post(pending.request, pending.payload), readBufferOf(pending.cap));
    pending.request = QNetworkRequest();
    pending.payload = QByteArray();
    watch(this, id, pending.net.reply());
}

void HttpRequesterImpl::endExchange(quint64 id, int code, const QString& data) {
    const auto it = requests.find(id);
    if (it != requests.end() && it->second.running &&
        ReadResend::allows(it->second.read, it->second.resent, it->second.net)) {
        resend(id);
        return;
    }
    if (it != requests.end() && it->second.net.closedMidAnswer())
        it->second.cut = true;
    end(id, code, data);
}

qint64 HttpRequesterImpl::capOf(quint64 id) const {
    const auto it = requests.find(id);
    return it == requests.end() ? Limits::answerBytes : it->second.cap;
}

NetroveExchange* HttpRequesterImpl::exchangeOf(quint64 id) {
    const auto it = requests.find(id);
    return it == requests.end() ? nullptr : &it->second.net;
}

void HttpRequesterImpl::answeredWithStatus(quint64 id) {
    const NetroveExchange& net = requests.at(id).net;
    end(id, net.status(), net.statusText());
}

void HttpRequesterImpl::answeredWhole(quint64 id) {
    PendingRequest& pending = requests.at(id);
    if (!JsonAnswerEnd::looksWhole(pending.body)) {
        pending.cut = true;
        end(id, ErrorNetwork, QStringLiteral("answer cut short"));
        return;
    }
    if (pending.body.size() > AnswerText::madeInTurnBytes) {
        makeTextAside(id);
        return;
    }
    const QString text = QString::fromUtf8(pending.body);
    pending.body = QByteArray();
    end(id, 0, text);
}

void HttpRequesterImpl::makeTextAside(quint64 id) {
    PendingRequest& pending = requests.at(id);
    // The answer is all in: the time limit still runs while its text is made.
    pending.net.dropReply(this);
    pending.dropped = std::make_shared<std::atomic<bool>>(false);
    texts.run([utf8 = std::exchange(pending.body, QByteArray()), stop = texts.cancelFlag(),
               dropped = pending.dropped] { return AnswerText::fromUtf8(utf8, *stop, *dropped); },
              [this, id](const QString& text) { textMade(id, text); });
}

void HttpRequesterImpl::textMade(quint64 id, const QString& text) {
    const auto it = requests.find(id);
    if (it != requests.end() && !it->second.ended)
        end(id, 0, text);
}

void HttpRequesterImpl::sltTimedOut(quint64 id) {
    end(id, ErrorTimeout, QStringLiteral("no answer in time"));
}

void HttpRequesterImpl::end(quint64 id, int code, const QString& data) {
    const auto it = requests.find(id);
    if (it == requests.end() || it->second.ended)
        return;
    PendingRequest& pending = it->second;
    pending.net.close(this);
    if (pending.dropped)
        pending.dropped->store(true);
    pending.body = QByteArray();
    pending.request = QNetworkRequest();
    pending.payload = QByteArray();
    // Path and code only: never a header, a parameter or the answer.
    if (code != 0)
        netroveLog(__FILE__, __LINE__, kx::LoglevelWarning,
                   QStringLiteral("request failed: path %1, code %2").arg(pending.path.left(200)).arg(code) +
                       (pending.cut ? QStringLiteral(", answer cut short") : QString()));
    pending.ended = true;
    pending.code = code;
    pending.data = data;
    if (pending.running) {
        pending.running = false;
        --running;
        startWaiting();
    }
    // Delivered from the event loop: the callback may delete this requester, which must not happen while a
    // reply of its manager is still emitting finished(), nor inside request().
    QMetaObject::invokeMethod(
        this, [this, id] { deliver(id); }, Qt::QueuedConnection);
}

void HttpRequesterImpl::deliver(quint64 id) {
    deliverEnded(requests, id);
}

} // namespace Netrove
} // namespace Zentrin
