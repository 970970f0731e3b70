#pragma once

#include "exchangelifecycle.h"
#include "failedaddresses.h"
#include "hostqueues.h"
#include "httpdownloader.h"
#include "netroveexchange.h"
#include "pictureend.h"
#include "transfercallers.h"
#include "workerqueue.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace Zentrin {
namespace Netrove {

class PictureWriter;

// Fetches http(s) files into local paths: written beside the path, on a worker queue of its own, relative to
// the path's folder held open and checked (PictureWriter), and renamed over the path, so that the file at
// the path is either the earlier one or the whole new one, and a link planted at the path is replaced,
// never written through. Downloads of one URL into one path that are in flight together, waiting or out,
// share one transfer and one place in the queue (TransferCallers); each caller still gets its own delivery.
// Transfers wait by host (HostQueues); a paused host keeps its waiting transfers until the pause ends, and
// sends those of addresses that never failed (FailedAddresses) first. Callbacks run as for HttpRequesterImpl.
class HttpDownloaderImpl : public QObject, public HttpDownloader, private ExchangeLifecycle {
    Q_OBJECT
public:
    explicit HttpDownloaderImpl(QObject* parent = nullptr);
    ~HttpDownloaderImpl() override;

    void abortAll() override;
    // retries and flags are accepted for the interface's sake: every transfer is one GET, sent once (plus
    // its redirects). timeoutMs limits the transfer from the moment it goes out, redirects included; 0 or
    // less means Limits::defaultTimeoutMs. A call that joins a transfer in flight gets that transfer's limit.
    void download(const QString& url, const QString& localPath, HttpCallback callback, int retries,
                  int timeoutMs, int flags) override;

private:
    struct Transfer {
        QString key;     // URL and path, while other calls may join
        QString host;    // the queue it waits in: scheme, host and port of its first hop
        QString address; // as asked for, before any redirect
        QUrl url;        // of the current hop
        QString localPath;
        int timeoutMs = 0;
        bool started = false;
        bool writing = false; // the whole body is in; the worker queue puts it in place
        std::vector<quint64> callers;
        NetroveExchange net;
        QByteArray decoded; // read and not yet handed to the writer
        PictureEnd end;     // of the current hop's body
        std::shared_ptr<PictureWriter> writer;
        int redirects = 0;
    };

    bool refused(quint64 id);
    void startWaiting(const QString& host);
    void wakeAfterPause(const QString& host);
    void start(quint64 id);
    void get(quint64 id);
    const std::shared_ptr<PictureWriter>& writerOf(Transfer& transfer);
    void followRedirect(quint64 id);
    void sltWriteFailed(quint64 id, const QString& reason);
    void sltWritten(quint64 id, bool placed, const QString& reason);
    void logPause(const QString& host, size_t waiting);
    void logFailure(const Transfer& transfer, int code, const QString& data, size_t callers);
    void end(quint64 id, int code, const QString& data);
    // Calls back what ended, a bounded number per turn.
    void deliver();

    NetroveExchange* exchangeOf(quint64 id) override;
    QByteArray& decodedOf(quint64 id) override { return transfers.at(id).decoded; }
    void decodedRead(quint64 id) override;
    void headArrived(quint64 id) override;
    void answeredWithStatus(quint64 id) override;
    void answeredWhole(quint64 id) override;
    void endExchange(quint64 id, int code, const QString& data) override { end(id, code, data); }

    QNetworkAccessManager* manager = nullptr; // made at the first transfer that goes out
    TransferCallers callers;
    std::map<quint64, Transfer> transfers;
    HostQueues hosts;
    FailedAddresses failedUrls;
    quint64 nextTransferId = 1;
    // Last: destroyed first, so no file job outlives what it reports to.
    WorkerQueue files{this};
};

} // namespace Netrove
} // namespace Zentrin
