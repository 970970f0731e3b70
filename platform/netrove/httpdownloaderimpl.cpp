#include "httpdownloaderimpl.h"

#include "netrovedelivery.h"
#include "netroveerror.h"
#include "netrovelog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

namespace Zentrin {
namespace Netrove {

namespace {

constexpr int defaultTimeoutMs = 30000;

bool isFetchable(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Enough to tell downloads apart in the log, without a query or user info that might hold a secret.
QString logUrl(const QUrl& url) {
    if (!isFetchable(url))
        return QStringLiteral("<%1 URL>")
            .arg(url.scheme().isEmpty() ? QStringLiteral("no") : url.scheme().left(16));
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).left(200);
}

int statusOf(QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpDownloaderImpl::HttpDownloaderImpl(QObject* parent)
    : QObject(parent)
    , manager(new QNetworkAccessManager(this)) {}

HttpDownloaderImpl::~HttpDownloaderImpl() {
    abortAll();
}

void HttpDownloaderImpl::abortAll() {
    for (auto& entry : transfers) {
        dropReply(entry.second, this);
        delete entry.second.timer;
        // The QSaveFile's destructor removes its temporary file; the earlier file stays.
    }
    transfers.clear();
}

void HttpDownloaderImpl::download(const QString& url, const QString& localPath, HttpCallback callback,
                                  int /*retries*/, int timeoutMs, int /*flags*/) {
    const quint64 id = nextId++;
    Transfer& transfer = transfers[id];
    transfer.callback = std::move(callback);
    transfer.url = QUrl(url, QUrl::StrictMode);
    transfer.localPath = localPath;

    // file:, qrc:, data: and the like would read local or embedded data into the cache: refused before any
    // file is touched.
    if (!isFetchable(transfer.url)) {
        end(id, ErrorRefusedUrl, QStringLiteral("URL is empty or not http(s)"));
        return;
    }
    if (localPath.isEmpty()) {
        end(id, ErrorLocalFile, QStringLiteral("no local path"));
        return;
    }

    transfer.timer = new QTimer(this);
    transfer.timer->setSingleShot(true);
    transfer.timer->setTimerType(Qt::PreciseTimer);
    connect(transfer.timer, &QTimer::timeout, this,
            [this, id] { end(id, ErrorTimeout, QStringLiteral("no complete answer in time")); });
    transfer.timer->start(timeoutMs > 0 ? timeoutMs : defaultTimeoutMs);
    get(id);
}

void HttpDownloaderImpl::get(quint64 id) {
    Transfer& transfer = transfers.at(id);
    QNetworkRequest request(transfer.url);
    // Redirects are followed here, so that every target's scheme is checked first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    transfer.received = 0;
    transfer.reply = manager->get(request);
    connect(transfer.reply, &QNetworkReply::metaDataChanged, this, [this, id] { sltMetaDataChanged(id); });
    connect(transfer.reply, &QNetworkReply::readyRead, this, [this, id] { sltReadyRead(id); });
    connect(transfer.reply, &QNetworkReply::finished, this, [this, id] { sltReplyFinished(id); });
}

void HttpDownloaderImpl::sltMetaDataChanged(quint64 id) {
    const auto it = transfers.find(id);
    if (it == transfers.end() || !it->second.reply)
        return;
    const QVariant length = it->second.reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBodyBytes)
        end(id, ErrorTooLarge, QStringLiteral("body over the size cap"));
}

void HttpDownloaderImpl::sltReadyRead(quint64 id) {
    storeAvailable(id);
}

// Moves what has arrived into the file (or drops it, for an answer that is not the file). Returns false when
// the transfer has ended on the way.
bool HttpDownloaderImpl::storeAvailable(quint64 id) {
    const auto it = transfers.find(id);
    if (it == transfers.end() || !it->second.reply)
        return false;
    Transfer& transfer = it->second;
    const QByteArray chunk = transfer.reply->readAll();
    transfer.received += chunk.size();
    if (transfer.received > maxBodyBytes) {
        end(id, ErrorTooLarge, QStringLiteral("body over the size cap"));
        return false;
    }
    const int status = statusOf(transfer.reply);
    if (status < 200 || status >= 300)
        return true;
    if (!transfer.file) {
        transfer.file = std::make_unique<QSaveFile>(transfer.localPath);
        if (!transfer.file->open(QIODevice::WriteOnly)) {
            end(id, ErrorLocalFile, transfer.file->errorString());
            return false;
        }
    }
    if (transfer.file->write(chunk) != chunk.size()) {
        end(id, ErrorLocalFile, transfer.file->errorString());
        return false;
    }
    return true;
}

void HttpDownloaderImpl::sltReplyFinished(quint64 id) {
    const auto it = transfers.find(id);
    if (it == transfers.end() || !it->second.reply)
        return;
    Transfer& transfer = it->second;
    QNetworkReply* reply = transfer.reply;
    const QNetworkReply::NetworkError error = reply->error();
    const int status = statusOf(reply);

    if (status <= 0 || isTransportError(error)) {
        end(id, transportErrorCode(error), reply->errorString());
        return;
    }
    if (isRedirect(status)) {
        // The raw header: Qt's parsed one drops relative locations.
        const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"), QUrl::StrictMode);
        if (location.isEmpty()) {
            end(id, status, QStringLiteral("HTTP %1 without a location").arg(status));
            return;
        }
        const QUrl target = reply->url().resolved(location);
        if (!isFetchable(target)) {
            end(id, ErrorRefusedUrl, QStringLiteral("redirect to a URL that is not http(s)"));
            return;
        }
        if (transfer.redirects >= maxRedirects) {
            end(id, ErrorTooManyRedirects, QStringLiteral("too many redirects"));
            return;
        }
        ++transfer.redirects;
        dropReply(transfer, this);
        transfer.url = target;
        get(id);
        return;
    }
    if (status < 200 || status >= 300) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        end(id, status, QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed());
        return;
    }
    if (!storeAvailable(id))
        return;
    // An empty body never opened the file; it is still the answer, and replaces the earlier file.
    if (!transfer.file) {
        transfer.file = std::make_unique<QSaveFile>(transfer.localPath);
        if (!transfer.file->open(QIODevice::WriteOnly)) {
            end(id, ErrorLocalFile, transfer.file->errorString());
            return;
        }
    }
    if (!transfer.file->commit()) {
        end(id, ErrorLocalFile, transfer.file->errorString());
        return;
    }
    transfer.file.reset();
    end(id, 0, transfer.localPath);
}

void HttpDownloaderImpl::dropReply(Transfer& transfer, QObject* receiver) {
    if (!transfer.reply)
        return;
    // Disconnect first: abort() emits finished() at once.
    transfer.reply->disconnect(receiver);
    transfer.reply->abort();
    transfer.reply->deleteLater();
    transfer.reply = nullptr;
}

void HttpDownloaderImpl::end(quint64 id, int code, const QString& data) {
    const auto it = transfers.find(id);
    if (it == transfers.end() || it->second.ended)
        return;
    Transfer& transfer = it->second;
    dropReply(transfer, this);
    if (transfer.timer) {
        transfer.timer->stop();
        transfer.timer->deleteLater();
        transfer.timer = nullptr;
    }
    if (transfer.file) {
        // Not committed: the temporary file goes, the earlier file at the path stays.
        transfer.file->cancelWriting();
        transfer.file.reset();
    }
    if (code != 0)
        netroveLog(__FILE__, __LINE__, kx::LoglevelWarning,
                   QStringLiteral("download failed: %1, code %2").arg(logUrl(transfer.url)).arg(code));
    transfer.ended = true;
    transfer.code = code;
    transfer.data = data;
    // As in the requester: from the event loop, so that the callback may delete this downloader.
    QMetaObject::invokeMethod(
        this, [this, id] { deliver(id); }, Qt::QueuedConnection);
}

void HttpDownloaderImpl::deliver(quint64 id) {
    deliverEnded(transfers, id);
}

} // namespace Netrove
} // namespace Zentrin
