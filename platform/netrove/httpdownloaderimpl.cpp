#include "httpdownloaderimpl.h"

#include "httpurl.h"
#include "netroveconfig.h"
#include "netroveerror.h"
#include "netrovelog.h"
#include "picturewriter.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace Zentrin {
namespace Netrove {

namespace {

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

qint64 nowMs() {
    return QDeadlineTimer::current().deadline();
}

} // namespace

HttpDownloaderImpl::HttpDownloaderImpl(QObject* parent)
    : QObject(parent)
    , ExchangeLifecycle(Limits::bodyBytes, ErrorTooLarge) {}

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
    hosts.clear();
    failedUrls.clear();
    // Deliveries already queued find nobody.
    callers.clear();
}

void HttpDownloaderImpl::download(const QString& url, const QString& localPath, HttpCallback callback,
                                  int /*retries*/, int timeoutMs, int /*flags*/) {
    const quint64 callerId = callers.add(std::move(callback));
    QString key = TransferCallers::keyOf(url, localPath);
    if (const quint64 joined = callers.transferOf(key)) {
        transfers.at(joined).callers.push_back(callerId);
        return;
    }

    const quint64 id = nextTransferId++;
    Transfer& transfer = transfers[id];
    transfer.callers.push_back(callerId);
    transfer.address = url;
    transfer.url = QUrl(url, QUrl::StrictMode);
    transfer.localPath = localPath;
    transfer.timeoutMs = NetroveExchange::limitMs(timeoutMs);
    if (refused(id))
        return;
    transfer.key = key;
    callers.setInFlight(key, id);
    hosts.enqueue(transfer.host, id, failedUrls.contains(url));
    startWaiting(transfer.host);
}

// Ends at once a download that may not go out: one whose URL is not http(s) (file:, qrc:, data: and the
// like would read local or embedded data into the cache; refused before any file is touched) or one without
// a path. One for a paused host waits for the pause's end.
bool HttpDownloaderImpl::refused(quint64 id) {
    Transfer& transfer = transfers.at(id);
    if (!HttpUrl::isFetchable(transfer.url)) {
        end(id, ErrorRefusedUrl, QStringLiteral("URL is empty or not http(s)"));
        return true;
    }
    if (transfer.localPath.isEmpty()) {
        end(id, ErrorLocalFile, QStringLiteral("no local path"));
        return true;
    }
    transfer.host = HostQueues::hostOf(transfer.url);
    return false;
}

void HttpDownloaderImpl::startWaiting(const QString& host) {
    // start() never ends a transfer by itself, so the queue stays as it is while they go out.
    for (const quint64 id : hosts.takeStartable(host, nowMs()))
        start(id);
}

// The waiting transfers go out when the pause is over; a timer that fires a little early waits again.
void HttpDownloaderImpl::wakeAfterPause(const QString& host) {
    const qint64 leftMs = hosts.pauseLeftMs(host, nowMs());
    if (leftMs <= 0) {
        startWaiting(host);
        return;
    }
    QTimer::singleShot(int(leftMs) + 1, Qt::PreciseTimer, this, [this, host] { wakeAfterPause(host); });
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
    watch(this, id, transfer.net.reply());
}

NetroveExchange* HttpDownloaderImpl::exchangeOf(quint64 id) {
    const auto it = transfers.find(id);
    return it == transfers.end() ? nullptr : &it->second.net;
}

void HttpDownloaderImpl::headArrived(quint64 id) {
    const Transfer& transfer = transfers.at(id);
    // Of an encoded body the length tells what travels, not what it decodes to.
    const QVariant length = transfer.net.reply()->header(QNetworkRequest::ContentLengthHeader);
    if (transfer.net.isSuccess() && transfer.net.isUnencoded() && length.isValid() &&
        length.toLongLong() > Limits::bodyBytes) {
        end(id, ErrorTooLarge, QStringLiteral("body over the size cap"));
        return;
    }
    readAvailable(id);
}

const std::shared_ptr<PictureWriter>& HttpDownloaderImpl::writerOf(Transfer& transfer) {
    if (!transfer.writer)
        transfer.writer = std::make_shared<PictureWriter>(transfer.localPath);
    return transfer.writer;
}

// Hands what has arrived of the file to the worker queue.
void HttpDownloaderImpl::decodedRead(quint64 id) {
    Transfer& transfer = transfers.at(id);
    if (transfer.decoded.isEmpty())
        return;
    const QByteArray decoded = std::exchange(transfer.decoded, QByteArray());
    transfer.end.feed(decoded);
    const std::shared_ptr<PictureWriter> writer = writerOf(transfer);
    files.post([this, id, writer, decoded] {
        if (writer->hasFailed() || writer->isCancelled() || writer->write(decoded))
            return;
        const QString reason = writer->error();
        files.deliver([this, id, reason] { sltWriteFailed(id, reason); });
    });
}

// An answer outside 2xx: followed when it is a redirect, else the transfer fails with its status.
void HttpDownloaderImpl::answeredWithStatus(quint64 id) {
    const NetroveExchange& net = transfers.at(id).net;
    const int status = net.status();
    if (isRedirect(status))
        followRedirect(id);
    else
        end(id, status, net.statusText());
}

void HttpDownloaderImpl::followRedirect(quint64 id) {
    Transfer& transfer = transfers.at(id);
    QNetworkReply* reply = transfer.net.reply();
    const int status = transfer.net.status();
    // The raw header: Qt's parsed one drops relative locations.
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"), QUrl::StrictMode);
    if (location.isEmpty()) {
        end(id, status, QStringLiteral("HTTP %1 without a location").arg(status));
        return;
    }
    const QUrl target = reply->url().resolved(location);
    if (!HttpUrl::isFetchable(target)) {
        end(id, ErrorRefusedUrl, QStringLiteral("redirect to a URL that is not http(s)"));
        return;
    }
    if (transfer.redirects >= Limits::maxRedirects) {
        end(id, ErrorTooManyRedirects, QStringLiteral("too many redirects"));
        return;
    }
    ++transfer.redirects;
    transfer.net.dropReply(this);
    transfer.end = PictureEnd();
    transfer.url = target;
    get(id);
}

// The network side is done; the worker queue finishes the file, unless the picture stops before its own end
// (a cut Qt took for the answer's end). An empty body wrote nothing yet; it is still the answer, and
// replaces the earlier file.
void HttpDownloaderImpl::answeredWhole(quint64 id) {
    Transfer& transfer = transfers.at(id);
    if (!transfer.end.isWhole()) {
        end(id, ErrorNetwork, QStringLiteral("picture cut short"));
        return;
    }
    transfer.net.close(this);
    transfer.writing = true;
    const std::shared_ptr<PictureWriter> writer = writerOf(transfer);
    files.post([this, id, writer] {
        if (writer->isCancelled())
            return;
        const bool placed = writer->commit();
        const QString reason = writer->error();
        files.deliver([this, id, placed, reason] { sltWritten(id, placed, reason); });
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

void HttpDownloaderImpl::logPause(const QString& host, size_t waiting) {
    netroveLog(__FILE__, __LINE__, kx::LoglevelWarning,
               QStringLiteral("download host paused for %1 s after %2 time-outs in a row: %3, %4 waiting "
                              "downloads held until its end")
                   .arg(Limits::pauseMs / 1000)
                   .arg(Limits::timeoutsBeforePause)
                   .arg(host.left(200))
                   .arg(waiting));
}

// One record per failed transfer, however many callers shared it. URL without query, code, and for a local
// failure the system's reason: never an answer's bytes.
void HttpDownloaderImpl::logFailure(const Transfer& transfer, int code, const QString& data, size_t callers) {
    QString text =
        QStringLiteral("download failed: %1, code %2").arg(HttpUrl::forLog(transfer.url)).arg(code);
    if (code == ErrorLocalFile)
        text += QStringLiteral(" (%1: %2)").arg(transfer.localPath.left(300), data.left(200));
    if (callers > 1)
        text += QStringLiteral(", for %1 callers").arg(callers);
    netroveLog(__FILE__, __LINE__, kx::LoglevelWarning, text);
}

void HttpDownloaderImpl::end(quint64 id, int code, const QString& data) {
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
    if (code != 0)
        logFailure(transfer, code, data, ended.size());
    callers.settle(ended, code, data);
    if (!transfer.key.isEmpty())
        callers.landed(transfer.key);
    const QString host = transfer.started ? transfer.host : QString();
    if (code == 0)
        failedUrls.succeeded(transfer.address);
    else if (code != ErrorLocalFile)
        failedUrls.failed(transfer.address);
    transfers.erase(it);
    // As in the requester: from the event loop, so that a callback may delete this downloader.
    if (callers.queue(ended))
        QMetaObject::invokeMethod(
            this, [this] { deliver(); }, Qt::QueuedConnection);
    if (host.isEmpty())
        return;
    if (hosts.finish(host, code == ErrorTimeout, nowMs())) {
        logPause(host, hosts.waitingAt(host));
        wakeAfterPause(host);
    }
    startWaiting(host);
}

void HttpDownloaderImpl::deliver() {
    // A callback may delete this downloader or abort everything; the callers after it are then gone.
    const QPointer<HttpDownloaderImpl> alive(this);
    // The rest after a timer, so that the event loop's other work comes in between.
    if (callers.deliverSome(alive))
        QTimer::singleShot(0, this, [this] { deliver(); });
}

} // namespace Netrove
} // namespace Zentrin
