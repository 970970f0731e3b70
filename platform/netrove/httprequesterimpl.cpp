#include "httprequesterimpl.h"

#include "answerdecoder.h"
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
// What Qt may hold of an answer that we have not read yet.
constexpr qint64 readBufferBytes = 64 * 1024;

int statusOf(QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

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
    waiting.clear();
    running = 0;
}

void HttpRequesterImpl::request(int /*method*/, const QString& path, const QVariantMap& params,
                                HttpCallback callback, int /*retries*/, int timeoutMs) {
    const quint64 id = nextId++;
    Exchange& exchange = exchanges[id];
    exchange.callback = std::move(callback);
    exchange.path = path;
    const int limitMs = timeoutMs > 0 ? timeoutMs : defaultTimeoutMs;
    exchange.deadline = QDeadlineTimer(limitMs, Qt::PreciseTimer);

    AccountInfoImpl& account = HttpObjectImpl::instance().account();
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

    exchange.timer = new QTimer(this);
    exchange.timer->setSingleShot(true);
    // Precise, so that a time-out never comes before the caller's limit.
    exchange.timer->setTimerType(Qt::PreciseTimer);
    connect(exchange.timer, &QTimer::timeout, this, [this, id] { sltTimedOut(id); });
    exchange.timer->start(limitMs);
    waiting.push_back(id);
    startWaiting();
}

void HttpRequesterImpl::startWaiting() {
    while (running < maxRunning && !waiting.empty()) {
        const quint64 id = waiting.front();
        waiting.pop_front();
        const auto it = exchanges.find(id);
        if (it != exchanges.end() && !it->second.ended)
            post(id);
    }
}

void HttpRequesterImpl::post(quint64 id) {
    Exchange& exchange = exchanges.at(id);
    exchange.running = true;
    ++running;
    exchange.reply = manager->post(exchange.request, exchange.payload);
    exchange.request = QNetworkRequest();
    exchange.payload = QByteArray();
    exchange.reply->setReadBufferSize(readBufferBytes);
    connect(exchange.reply, &QNetworkReply::readyRead, this, [this, id] { sltReadyRead(id); });
    connect(exchange.reply, &QNetworkReply::finished, this, [this, id] { sltReplyFinished(id); });
}

void HttpRequesterImpl::sltReadyRead(quint64 id) {
    takeAvailable(id);
}

// Decodes what has arrived of a 2xx answer (and drops the body of any other, which is not read). Returns
// false when the exchange has ended on the way.
bool HttpRequesterImpl::takeAvailable(quint64 id) {
    const auto it = exchanges.find(id);
    if (it == exchanges.end() || !it->second.reply)
        return false;
    Exchange& exchange = it->second;
    QNetworkReply* reply = exchange.reply;
    const QByteArray chunk = reply->readAll();
    exchange.received += chunk.size();
    const int status = statusOf(reply);
    if (status < 200 || status >= 300)
        return true;
    if (!exchange.decoder) {
        exchange.decoder = std::make_unique<AnswerDecoder>(maxAnswerBytes);
        if (!exchange.decoder->setEncoding(reply->rawHeader("Content-Encoding"))) {
            end(id, ErrorNetwork, QStringLiteral("answer in an encoding that cannot be read"));
            return false;
        }
    }
    switch (exchange.decoder->feed(chunk, exchange.body)) {
    case AnswerDecoder::Status::TooLarge:
        end(id, ErrorAnswerTooLarge, QStringLiteral("answer over the size cap"));
        return false;
    case AnswerDecoder::Status::Corrupt:
        end(id, ErrorNetwork, QStringLiteral("answer that cannot be decoded"));
        return false;
    case AnswerDecoder::Status::Ok:
        break;
    }
    // The timer cannot fire while this thread decodes; the limit holds all the same.
    if (exchange.deadline.hasExpired()) {
        end(id, ErrorTimeout, QStringLiteral("no complete answer in time"));
        return false;
    }
    return true;
}

void HttpRequesterImpl::sltReplyFinished(quint64 id) {
    const auto it = exchanges.find(id);
    if (it == exchanges.end() || !it->second.reply)
        return;
    QNetworkReply* reply = it->second.reply;
    const QNetworkReply::NetworkError error = reply->error();
    const int status = statusOf(reply);

    if (status <= 0 || isTransportError(error)) {
        end(id, transportErrorCode(error), reply->errorString());
        return;
    }
    if (status < 200 || status >= 300) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        end(id, status, QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed());
        return;
    }
    if (!takeAvailable(id))
        return;
    Exchange& exchange = it->second;
    // Qt counts an answer cut short as whole when it is compressed: the length is checked here, on the
    // bytes as they travelled.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != exchange.received) {
        end(id, ErrorNetwork, QStringLiteral("answer shorter than its Content-Length"));
        return;
    }
    if (exchange.decoder && !exchange.decoder->isComplete()) {
        end(id, ErrorNetwork, QStringLiteral("compressed answer cut short"));
        return;
    }
    const QString text = QString::fromUtf8(exchange.body);
    exchange.body = QByteArray();
    end(id, 0, text);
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
    exchange.decoder.reset();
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
        --running;
        startWaiting();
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
