#include "httpdownloaderimpl.h"

#include "netrovedelivery.h"
#include "netroveerror.h"
#include "netrovelog.h"
#include "picturewriter.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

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

} // namespace

HttpDownloaderImpl::HttpDownloaderImpl(QObject* parent)
    : QObject(parent) {}

HttpDownloaderImpl::~HttpDownloaderImpl() {
    abortAll();
}

void HttpDownloaderImpl::abortAll() {
    // The unfinished files go with their writers; the earlier files stay.
    for (auto& entry : transfers) {
        entry.second.net.close(this);
        if (entry.second.writer)
            entry.second.writer->cancel();
    }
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
    transfer.host = hostOf(transfer.url);
    const auto paused = hosts.constFind(transfer.host);
    if (paused != hosts.cend() && !paused->pausedUntil.hasExpired()) {
        // Logged once, when the pause began.
        end(id, ErrorTimeout, QStringLiteral("host paused after repeated time-outs"), false);
        return;
    }
    transfer.key = key;
    transferOf.insert(std::move(key), id);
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
    // A host's record stays while it is paused or counting time-outs.
    if (queue.running == 0 && queue.waiting.empty() && queue.timeoutsInARow == 0 &&
        queue.pausedUntil.hasExpired())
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
    // Made at the first transfer: creating it costs about as much as the rest of the module's start.
    if (!manager)
        manager = new QNetworkAccessManager(this);
    transfer.net.send(manager->get(request));
    QNetworkReply* reply = transfer.net.reply();
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, id] { sltMetaDataChanged(id); });
    connect(reply, &QNetworkReply::readyRead, this, [this, id] { storeAvailable(id); });
    connect(reply, &QNetworkReply::finished, this, [this, id] { sltReplyFinished(id); });
}

void HttpDownloaderImpl::sltMetaDataChanged(quint64 id) {
    const auto it = transfers.find(id);
    if (it == transfers.end() || !it->second.net.reply())
        return;
    QNetworkReply* reply = it->second.net.reply();
    // Of an encoded body the length tells what travels, not what it decodes to.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (it->second.net.isSuccess() && it->second.net.isUnencoded() && length.isValid() &&
        length.toLongLong() > maxBodyBytes) {
        end(id, ErrorTooLarge, QStringLiteral("body over the size cap"));
        return;
    }
    storeAvailable(id);
}

// Hands what has arrived to the file thread (or keeps the start of an answer that is not the file), and
// ends the transfer as soon as the answer fails or enough of an answer outside 2xx is in. Returns false
// when the transfer has ended or moved on on the way.
bool HttpDownloaderImpl::storeAvailable(quint64 id) {
    const auto it = transfers.find(id);
    if (it == transfers.end() || !it->second.net.reply())
        return false;
    Transfer& transfer = it->second;
    QByteArray decoded;
    const NetroveExchange::Fault fault = transfer.net.read(decoded, maxBodyBytes);
    if (fault != NetroveExchange::Fault::None) {
        fail(id, fault);
        return false;
    }
    if (transfer.net.isStatusBodyWhole()) {
        answered(id);
        return false;
    }
    if (decoded.isEmpty())
        return true;
    if (!transfer.writer)
        transfer.writer = std::make_shared<PictureWriter>(transfer.localPath);
    const std::shared_ptr<PictureWriter> writer = transfer.writer;
    files.post([this, id, writer, decoded] {
        if (writer->hasFailed() || writer->isCancelled() || writer->write(decoded))
            return;
        const QString reason = writer->error();
        QMetaObject::invokeMethod(
            this, [this, id, reason] { sltWriteFailed(id, reason); }, Qt::QueuedConnection);
    });
    return true;
}

void HttpDownloaderImpl::sltReplyFinished(quint64 id) {
    const auto it = transfers.find(id);
    if (it == transfers.end() || !it->second.net.reply())
        return;
    Transfer& transfer = it->second;
    if (const int code = transfer.net.transportFailure()) {
        end(id, code, transfer.net.reply()->errorString());
        return;
    }
    if (!storeAvailable(id))
        return;
    answered(id);
}

// The answer is in (or as much of it as is read): follow it, fail it, or put the file in place.
void HttpDownloaderImpl::answered(quint64 id) {
    Transfer& transfer = transfers.at(id);
    QNetworkReply* reply = transfer.net.reply();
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
    const NetroveExchange::Fault fault = transfer.net.checkWhole();
    if (fault != NetroveExchange::Fault::None) {
        fail(id, fault);
        return;
    }
    // The network side is done; the file thread finishes the file. An empty body wrote nothing yet; it is
    // still the answer, and replaces the earlier file.
    transfer.net.close(this);
    transfer.writing = true;
    if (!transfer.writer)
        transfer.writer = std::make_shared<PictureWriter>(transfer.localPath);
    const std::shared_ptr<PictureWriter> writer = transfer.writer;
    files.post([this, id, writer] {
        if (writer->isCancelled())
            return;
        const bool placed = writer->commit();
        const QString reason = writer->error();
        QMetaObject::invokeMethod(
            this, [this, id, placed, reason] { sltWritten(id, placed, reason); }, Qt::QueuedConnection);
    });
}

void HttpDownloaderImpl::sltWriteFailed(quint64 id, const QString& reason) {
    // A transfer that is writing hears of it from its commit.
    const auto it = transfers.find(id);
    if (it != transfers.end() && !it->second.writing)
        end(id, ErrorLocalFile, reason);
}

void HttpDownloaderImpl::sltWritten(quint64 id, bool placed, const QString& reason) {
    const auto it = transfers.find(id);
    if (it == transfers.end())
        return;
    if (placed)
        end(id, 0, it->second.localPath);
    else
        end(id, ErrorLocalFile, reason);
}

// Time-outs in a row pause a host; any other outcome of a transfer that went out starts the count again.
// Transfers that were out before the pause and time out during it are not counted: one pause, one record.
void HttpDownloaderImpl::countOutcome(const QString& host, int code) {
    HostQueue& queue = hosts[host];
    --queue.running;
    if (!queue.pausedUntil.hasExpired())
        return;
    if (code != ErrorTimeout) {
        queue.timeoutsInARow = 0;
        return;
    }
    if (++queue.timeoutsInARow >= timeoutsBeforePause)
        pause(host);
}

void HttpDownloaderImpl::pause(const QString& host) {
    HostQueue& queue = hosts[host];
    queue.timeoutsInARow = 0;
    queue.pausedUntil = QDeadlineTimer(pauseMs);
    const std::deque<quint64> waiting = std::move(queue.waiting);
    queue.waiting.clear();
    netroveLog(__FILE__, __LINE__, kx::LoglevelWarning,
               QStringLiteral("download host paused for %1 s after %2 time-outs in a row: %3, %4 waiting "
                              "downloads failed with code %5")
                   .arg(pauseMs / 1000)
                   .arg(timeoutsBeforePause)
                   .arg(host.left(200))
                   .arg(waiting.size())
                   .arg(int(ErrorTimeout)));
    for (const quint64 id : waiting)
        end(id, ErrorTimeout, QStringLiteral("host paused after repeated time-outs"), false);
}

void HttpDownloaderImpl::fail(quint64 id, NetroveExchange::Fault fault) {
    const NetroveExchange::Failure failure = NetroveExchange::failureOf(fault, ErrorTooLarge);
    end(id, failure.code, failure.text);
}

void HttpDownloaderImpl::end(quint64 id, int code, const QString& data, bool logged) {
    const auto it = transfers.find(id);
    if (it == transfers.end())
        return;
    Transfer& transfer = it->second;
    transfer.net.close(this);
    // Not put in place: the unfinished file goes with its writer, the earlier file at the path stays.
    if (transfer.writer && code != 0)
        transfer.writer->cancel();
    transfer.writer.reset();
    const std::vector<quint64> ended = std::move(transfer.callers);
    // One record per failed transfer, however many callers shared it. URL without query, code, and for a
    // local failure the system's reason: never an answer's bytes.
    if (code != 0 && logged) {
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
        countOutcome(host, code);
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
