#pragma once

#include "fileworker.h"
#include "httpdownloader.h"
#include "netroveexchange.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QNetworkAccessManager;

namespace Zentrin {
namespace Netrove {

class PictureWriter;

// Fetches http(s) files into local paths: written beside the path, on a file thread of its own, relative to
// the path's folder held open and checked (PictureWriter), and renamed over the path, so that the file at
// the path is either the earlier one or the whole new one, and a link planted at the path is replaced,
// never written through. Downloads of one URL into one path that are in flight together, waiting or out,
// share one transfer and one place in the queue; each caller still gets its own delivery. Callbacks run as
// for HttpRequesterImpl.
class HttpDownloaderImpl : public QObject, public HttpDownloader {
    Q_OBJECT
public:
    // Bodies above this, counted as they travel and once decoded, fail; 8 MiB is far over any avatar picture.
    static constexpr qint64 maxBodyBytes = 8 * 1024 * 1024;
    static constexpr int maxRedirects = 5;
    // What QNetworkAccessManager opens to one host; it would queue the rest itself, with their time
    // limits running. Transfers wait here instead, and their limit starts when they go out.
    static constexpr int connectionsPerHost = 6;
    // A host whose transfers time out this many times in a row is paused: its waiting downloads and those
    // that come during the pause fail at once, so that one hanging host cannot hold a list's pictures for
    // minutes.
    static constexpr int timeoutsBeforePause = 2;
    static constexpr int pauseMs = 30000;

    explicit HttpDownloaderImpl(QObject* parent = nullptr);
    ~HttpDownloaderImpl() override;

    void abortAll() override;
    // retries and flags are accepted for the interface's sake: every transfer is one GET, sent once (plus
    // its redirects). timeoutMs limits the transfer from the moment it goes out, redirects included; 0 or
    // less means 30 s. A call that joins a transfer in flight gets that transfer's limit.
    void download(const QString& url, const QString& localPath, HttpCallback callback, int retries,
                  int timeoutMs, int flags) override;

private:
    struct Caller {
        HttpCallback callback;
        int code = 0;
        QString data;
    };
    struct Transfer {
        QString key;  // URL and path, while other calls may join
        QString host; // the queue it waits in: scheme, host and port of its first hop
        QUrl url;     // of the current hop
        QString localPath;
        int timeoutMs = 0;
        bool started = false;
        bool writing = false; // the whole body is in; the file thread puts it in place
        std::vector<quint64> callers;
        NetroveExchange net;
        std::shared_ptr<PictureWriter> writer;
        int redirects = 0;
    };
    struct HostQueue {
        int running = 0;
        std::deque<quint64> waiting;
        int timeoutsInARow = 0;
        QDeadlineTimer pausedUntil; // expired unless paused
    };

    void startWaiting(const QString& host);
    void start(quint64 id);
    void get(quint64 id);
    void sltMetaDataChanged(quint64 id);
    void sltReplyFinished(quint64 id);
    bool storeAvailable(quint64 id);
    void answered(quint64 id);
    void sltWriteFailed(quint64 id, const QString& reason);
    void sltWritten(quint64 id, bool placed, const QString& reason);
    void countOutcome(const QString& host, int code);
    void pause(const QString& host);
    void fail(quint64 id, NetroveExchange::Fault fault);
    void end(quint64 id, int code, const QString& data, bool logged = true);
    void deliver(const std::vector<quint64>& ids);

    QNetworkAccessManager* manager = nullptr; // made at the first transfer that goes out
    std::unordered_map<quint64, Caller> callers;
    std::map<quint64, Transfer> transfers;
    QHash<QString, quint64> transferOf;
    QHash<QString, HostQueue> hosts;
    quint64 nextId = 1;
    // Last: destroyed first, so no file job outlives what it reports to.
    FileWorker files;
};

} // namespace Netrove
} // namespace Zentrin
