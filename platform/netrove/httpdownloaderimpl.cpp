#include "httpdownloaderimpl.h"

#include "netrovedelivery.h"
#include "netroveerror.h"
#include "netrovelog.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

namespace Zentrin {
namespace Netrove {

namespace {

bool isFetchable(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString hostOf(const QUrl& url) {
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':') + QString::number(port);
}

// Enough to tell downloads apart in the log, without a query or user info that might hold a secret.
QString logUrl(const QUrl& url) {
    if (!isFetchable(url))
        return QStringLiteral("<%1 URL>")
            .arg(url.scheme().isEmpty() ? QStringLiteral("no") : url.scheme().left(16));
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).left(200);
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isUnencoded(QNetworkReply* reply) {
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    return encoding.isEmpty() || encoding == "identity";
}

} // namespace

HttpDownloaderImpl::HttpDownloaderImpl(QObject* parent)
    : QObject(parent)
    , manager(new QNetworkAccessManager(this)) {}

HttpDownloaderImpl::~HttpDownloaderImpl() {
    abortAll();
}

void HttpDownloaderImpl::abortAll() {
    // The temporary files go with their objects; the earlier files stay.
    for (auto& entry : transfers)
        entry.second.net.close(this);
    transfers.clear();
    transferOf.clear();
    hosts.clear();
    // Deliveries already queued find nobody.
    callers.clear();
}

void HttpDownloaderImpl::download(const QString& url, const QString& localPath, HttpCallback callback,
                                  int /*retries*/, int timeoutMs, int /*flags*/) {
    // The module asks for every picture of a list inside one reply handler, often the same one many
    // times over: joining a transfer is a lookup and nothing more.
    const quint64 callerId = nextId++;
    callers[callerId].callback = std::move(callback);
    QString key = url + QChar(0) + localPath;
    const auto joined = transferOf.constFind(key);
    if (joined != transferOf.cend()) {
        transfers.at(joined.value()).callers.push_back(callerId);
        return;
    }

    const quint64 id = nextId++;
    Transfer& transfer = transfers[id];
    transfer.callers.push_back(callerId);
    transfer.url = QUrl(url, QUrl::StrictMode);
    transfer.localPath = localPath;
    transfer.timeoutMs = NetroveExchange::limitMs(timeoutMs);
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
    transfer.key = key;
    transferOf.insert(std::move(key), id);
    transfer.host = hostOf(transfer.url);
    hosts[transfer.host].waiting.push_back(id);
    startWaiting(transfer.host);
}

void HttpDownloaderImpl::startWaiting(const QString& host) {
    const auto it = hosts.find(host);
    if (it == hosts.end())
        return;
    HostQueue& queue = it.value();
    // start() never ends a transfer by itself, so the queue stays as it is while this runs.
    while (queue.running < connectionsPerHost && !queue.waiting.empty()) {
        const quint64 id = queue.waiting.front();
        queue.waiting.pop_front();
        ++queue.running;
        start(id);
    }
    if (queue.running == 0 && queue.waiting.empty())
        hosts.erase(it);
}

void HttpDownloaderImpl::start(quint64 id) {
    Transfer& transfer = transfers.at(id);
    transfer.started = true;
    transfer.net.startTimer(this, transfer.timeoutMs, [this, id] {
        end(id, ErrorTimeout, QStringLiteral("no complete answer in time"));
    });
    get(id);
}

void HttpDownloaderImpl::get(quint64 id) {
    Transfer& transfer = transfers.at(id);
    QNetworkRequest request(transfer.url);
    // Redirects are followed here, so that every target's scheme is checked first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Pictures are compressed already. Asking for them as they are also keeps Qt from inflating an encoded
    // answer on its own thread, far ahead of the size cap; one that comes encoded all the same is inflated
    // here, under the cap.
    request.setRawHeader("Accept-Encoding", "identity");
    transfer.net.send(manager->get(request));
    QNetworkReply* reply = transfer.net.reply();
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, id] { sltMetaDataChanged(id); });
    connect(reply, &QNetworkReply::readyRead, this, [this, id] { sltReadyRead(id); });
    connect(reply, &QNetworkReply::finished, this, [this, id] { sltReplyFinished(id); });
}

void HttpDownloaderImpl::sltMetaDataChanged(quint64 id) {
    const auto it = transfers.find(id);
    if (it == transfers.end() || !it->second.net.reply())
        return;
    QNetworkReply* reply = it->second.net.reply();
    // Of an encoded body the length tells what travels, not what it decodes to.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (isUnencoded(reply) && length.isValid() && length.toLongLong() > maxBodyBytes)
        end(id, ErrorTooLarge, QStringLiteral("body over the size cap"));
}

void HttpDownloaderImpl::sltReadyRead(quint64 id) {
    storeAvailable(id);
}

// Moves what has arrived into the file (or drops it, for an answer that is not the file). Returns false when
// the transfer has ended on the way.
bool HttpDownloaderImpl::storeAvailable(quint64 id) {
    const auto it = transfers.find(id);
    if (it == transfers.end() || !it->second.net.reply())
        return false;
    Transfer& transfer = it->second;
    QByteArray decoded;
    // Counted as it travels too, so that an error page or a redirect's body cannot grow without end.
    const NetroveExchange::Fault fault = transfer.net.read(decoded, maxBodyBytes, maxBodyBytes);
    if (fault != NetroveExchange::Fault::None) {
        fail(id, fault);
        return false;
    }
    if (!transfer.net.isSuccess())
        return true;
    if (!openFile(id))
        return false;
    if (transfer.file->write(decoded) != decoded.size()) {
        end(id, ErrorLocalFile, transfer.file->errorString());
        return false;
    }
    return true;
}

// The new file is made beside the path under a name of its own (created exclusively, so nothing planted
// there is followed) and takes the path's place only when whole.
bool HttpDownloaderImpl::openFile(quint64 id) {
    Transfer& transfer = transfers.at(id);
    if (transfer.file)
        return true;
    const QFileInfo target(transfer.localPath);
    transfer.file = std::make_unique<QTemporaryFile>(target.path() + QLatin1String("/.") + target.fileName() +
                                                     QLatin1String(".XXXXXX"));
    if (!transfer.file->open()) {
        end(id, ErrorLocalFile, transfer.file->errorString());
        return false;
    }
    return true;
}

bool HttpDownloaderImpl::putInPlace(Transfer& transfer, QString* error) {
    if (!transfer.file->flush()) {
        *error = transfer.file->errorString();
        return false;
    }
    const QString written = transfer.file->fileName();
    transfer.file->close();
    // rename(2) replaces whatever has the name, a link included, and never follows it. QFile::rename would
    // refuse an existing name, and QSaveFile writes through a link to its target.
    if (std::rename(QFile::encodeName(written).constData(),
                    QFile::encodeName(transfer.localPath).constData()) != 0) {
        *error = qt_error_string(errno);
        return false; // the temporary file goes with its object
    }
    transfer.file->setAutoRemove(false);
    transfer.file.reset();
    return true;
}

void HttpDownloaderImpl::sltReplyFinished(quint64 id) {
    const auto it = transfers.find(id);
    if (it == transfers.end() || !it->second.net.reply())
        return;
    Transfer& transfer = it->second;
    QNetworkReply* reply = transfer.net.reply();
    if (const int code = transfer.net.transportFailure()) {
        end(id, code, reply->errorString());
        return;
    }
    const int status = transfer.net.status();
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
        transfer.net.dropReply(this);
        transfer.url = target;
        get(id);
        return;
    }
    if (!transfer.net.isSuccess()) {
        end(id, status, transfer.net.statusText());
        return;
    }
    if (!storeAvailable(id))
        return;
    const NetroveExchange::Fault fault = transfer.net.checkWhole();
    if (fault != NetroveExchange::Fault::None) {
        fail(id, fault);
        return;
    }
    // An empty body never opened the file; it is still the answer, and replaces the earlier file.
    if (!openFile(id))
        return;
    QString failure;
    if (!putInPlace(transfer, &failure)) {
        end(id, ErrorLocalFile, failure);
        return;
    }
    end(id, 0, transfer.localPath);
}

void HttpDownloaderImpl::fail(quint64 id, NetroveExchange::Fault fault) {
    switch (fault) {
    case NetroveExchange::Fault::None:
        break;
    case NetroveExchange::Fault::UnreadableEncoding:
        end(id, ErrorNetwork, QStringLiteral("body in an encoding that cannot be read"));
        break;
    case NetroveExchange::Fault::TooLarge:
        end(id, ErrorTooLarge, QStringLiteral("body over the size cap"));
        break;
    case NetroveExchange::Fault::Corrupt:
        end(id, ErrorNetwork, QStringLiteral("body that cannot be decoded"));
        break;
    case NetroveExchange::Fault::ShortOfLength:
        end(id, ErrorNetwork, QStringLiteral("body shorter than its Content-Length"));
        break;
    case NetroveExchange::Fault::CutInsideStream:
        end(id, ErrorNetwork, QStringLiteral("encoded body cut short"));
        break;
    }
}

void HttpDownloaderImpl::end(quint64 id, int code, const QString& data) {
    const auto it = transfers.find(id);
    if (it == transfers.end())
        return;
    Transfer& transfer = it->second;
    transfer.net.close(this);
    // Not put in place: the temporary file goes, the earlier file at the path stays.
    transfer.file.reset();
    const std::vector<quint64> ended = std::move(transfer.callers);
    // One record per failed transfer, however many callers shared it. URL without query, code, and for a
    // local failure the system's reason: never an answer's bytes.
    if (code != 0) {
        QString text = QStringLiteral("download failed: %1, code %2").arg(logUrl(transfer.url)).arg(code);
        if (code == ErrorLocalFile)
            text += QStringLiteral(" (%1: %2)").arg(transfer.localPath.left(300), data.left(200));
        if (ended.size() > 1)
            text += QStringLiteral(", for %1 callers").arg(ended.size());
        netroveLog(__FILE__, __LINE__, kx::LoglevelWarning, text);
    }
    for (const quint64 callerId : ended) {
        Caller& caller = callers.at(callerId);
        caller.code = code;
        caller.data = data;
    }
    if (!transfer.key.isEmpty())
        transferOf.remove(transfer.key);
    const QString host = transfer.started ? transfer.host : QString();
    transfers.erase(it);
    // As in the requester: from the event loop, so that a callback may delete this downloader.
    QMetaObject::invokeMethod(
        this, [this, ended] { deliver(ended); }, Qt::QueuedConnection);
    if (!host.isEmpty()) {
        --hosts[host].running;
        startWaiting(host);
    }
}

void HttpDownloaderImpl::deliver(const std::vector<quint64>& ids) {
    // A callback may delete this downloader or abort everything; the callers after it are then gone.
    const QPointer<HttpDownloaderImpl> alive(this);
    for (const quint64 id : ids) {
        if (!alive)
            return;
        deliverEnded(callers, id);
    }
}

} // namespace Netrove
} // namespace Zentrin
