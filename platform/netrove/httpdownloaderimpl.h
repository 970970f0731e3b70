#pragma once

#include "httpdownloader.h"
#include "netroveexchange.h"

#include <QByteArray>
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
class QTemporaryFile;

namespace Zentrin {
namespace Netrove {

// Fetches http(s) files into local paths: written beside the path and renamed over it, so that the file
// at the path is either the earlier one or the whole new one, and a link planted at the path is replaced,
// never written through. Downloads of one URL into one path that are in flight together share one
// transfer; each caller still gets its own delivery. Callbacks run as for HttpRequesterImpl.
class HttpDownloaderImpl : public QObject, public HttpDownloader {
    Q_OBJECT
public:
    // Bodies above this, counted once decoded, fail; 8 MiB is far over any avatar picture.
    static constexpr qint64 maxBodyBytes = 8 * 1024 * 1024;
    static constexpr int maxRedirects = 5;
    // What QNetworkAccessManager opens to one host; it would queue the rest itself, with their time
    // limits running. Transfers wait here instead, and their limit starts when they go out.
    static constexpr int connectionsPerHost = 6;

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
        std::vector<quint64> callers;
        NetroveExchange net;
        std::unique_ptr<QTemporaryFile> file;
        int redirects = 0;
    };
    struct HostQueue {
        int running = 0;
        std::deque<quint64> waiting;
    };

    void startWaiting(const QString& host);
    void start(quint64 id);
    void get(quint64 id);
    void sltMetaDataChanged(quint64 id);
    void sltReadyRead(quint64 id);
    void sltReplyFinished(quint64 id);
    bool storeAvailable(quint64 id);
    bool openFile(quint64 id);
    bool putInPlace(Transfer& transfer, QString* error);
    void fail(quint64 id, NetroveExchange::Fault fault);
    void end(quint64 id, int code, const QString& data);
    void deliver(const std::vector<quint64>& ids);

    QNetworkAccessManager* manager = nullptr;
    std::unordered_map<quint64, Caller> callers;
    std::map<quint64, Transfer> transfers;
    QHash<QString, quint64> transferOf;
    QHash<QString, HostQueue> hosts;
    quint64 nextId = 1;
};

} // namespace Netrove
} // namespace Zentrin
