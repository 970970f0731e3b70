#include "httprequesterimpl.h"

#include "httpobjectimpl.h"
#include "netrovedelivery.h"
#include "netroveerror.h"
#include "netrovelog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace Zentrin {
namespace Netrove {

namespace {

constexpr int defaultTimeoutMs = 30000;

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

HttpRequesterImpl::HttpRequesterImpl(QObject* parent)
    : QObject(parent)
    , manager(new QNetworkAccessManager(this)) {}

HttpRequesterImpl::~HttpRequesterImpl() {
    abortAll();
}

void HttpRequesterImpl::abortAll() {
    for (auto& entry : exchanges) {
        Exchange& exchange = entry.second;
        // Disconnect first: abort() emits finished() at once, and nothing may reach a callback now.
        if (exchange.reply) {
            exchange.reply->disconnect(this);
            exchange.reply->abort();
            exchange.reply->deleteLater();
        }
        delete exchange.timer;
    }
    // Exchanges that ended but wait for delivery go too; their queued deliveries find nothing.
    exchanges.clear();
}

void HttpRequesterImpl::request(int /*method*/, const QString& path, const QVariantMap& params,
                                HttpCallback callback, int /*retries*/, int timeoutMs) {
    const quint64 id = nextId++;
    Exchange& exchange = exchanges[id];
    exchange.callback = std::move(callback);
    exchange.path = path;

    AccountInfoImpl& account = HttpObjectImpl::instance().account();
    const QUrl url = requestUrl(account.baseUrl(), path);
    if (url.isEmpty()) {
        end(id, ErrorRefusedUrl, QStringLiteral("base URL is empty or not http(s)"));
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    // A redirect would carry the token to wherever it points; the server's API never redirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QString token = account.getAccessToken();
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    const QByteArray body = QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact);
    exchange.reply = manager->post(request, body);
    connect(exchange.reply, &QNetworkReply::finished, this, [this, id] { sltReplyFinished(id); });

    exchange.timer = new QTimer(this);
    exchange.timer->setSingleShot(true);
    // Precise, so that a time-out never comes before the caller's limit.
    exchange.timer->setTimerType(Qt::PreciseTimer);
    connect(exchange.timer, &QTimer::timeout, this, [this, id] { sltTimedOut(id); });
    exchange.timer->start(timeoutMs > 0 ? timeoutMs : defaultTimeoutMs);
}

void HttpRequesterImpl::sltReplyFinished(quint64 id) {
    const auto it = exchanges.find(id);
    if (it == exchanges.end() || !it->second.reply)
        return;
    QNetworkReply* reply = it->second.reply;
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    if (status <= 0 || isTransportError(error)) {
        end(id, transportErrorCode(error), reply->errorString());
    } else if (status >= 200 && status < 300) {
        end(id, 0, QString::fromUtf8(reply->readAll()));
    } else {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        end(id, status, QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed());
    }
}

void HttpRequesterImpl::sltTimedOut(quint64 id) {
    end(id, ErrorTimeout, QStringLiteral("no answer in time"));
}

void HttpRequesterImpl::end(quint64 id, int code, const QString& data) {
    const auto it = exchanges.find(id);
    if (it == exchanges.end() || it->second.ended)
        return;
    Exchange& exchange = it->second;
    if (exchange.reply) {
        exchange.reply->disconnect(this);
        exchange.reply->abort();
        exchange.reply->deleteLater();
        exchange.reply = nullptr;
    }
    if (exchange.timer) {
        exchange.timer->deleteLater();
        exchange.timer->stop();
        exchange.timer = nullptr;
    }
    if (code != 0)
        netroveLog(__FILE__, __LINE__, kx::LoglevelWarning,
                   QStringLiteral("request failed: path %1, code %2").arg(exchange.path).arg(code));
    exchange.ended = true;
    exchange.code = code;
    exchange.data = data;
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
