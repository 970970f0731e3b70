#pragma once

#include "httpdownloader.h"

#include <QObject>
#include <QUrl>

#include <map>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QTimer;

namespace Zentrin {
namespace Netrove {

// Fetches http(s) files into local paths through a QSaveFile, so that the file at the path is either the
// earlier one or the whole new one. Callbacks run as for HttpRequesterImpl.
class HttpDownloaderImpl : public QObject, public HttpDownloader {
    Q_OBJECT
public:
    // Bodies above this fail; 8 MiB is far over any avatar picture.
    static constexpr qint64 maxBodyBytes = 8 * 1024 * 1024;
    static constexpr int maxRedirects = 5;

    explicit HttpDownloaderImpl(QObject* parent = nullptr);
    ~HttpDownloaderImpl() override;

    void abortAll() override;
    // retries and flags are accepted for the interface's sake: every download is one GET, sent once (plus its
    // redirects). timeoutMs limits the whole download, redirects included; 0 or less means 30 s.
    void download(const QString& url, const QString& localPath, HttpCallback callback, int retries,
                  int timeoutMs, int flags) override;

private:
    struct Transfer {
        HttpCallback callback;
        QUrl url; // of the current hop
        QString localPath;
        QNetworkReply* reply = nullptr;
        QTimer* timer = nullptr;
        std::unique_ptr<QSaveFile> file;
        qint64 received = 0;
        int redirects = 0;
        bool ended = false;
        int code = 0;
        QString data;
    };

    void get(quint64 id);
    void sltMetaDataChanged(quint64 id);
    void sltReadyRead(quint64 id);
    void sltReplyFinished(quint64 id);
    bool storeAvailable(quint64 id);
    void end(quint64 id, int code, const QString& data);
    void deliver(quint64 id);
    static void dropReply(Transfer& transfer, QObject* receiver);

    QNetworkAccessManager* manager = nullptr;
    std::map<quint64, Transfer> transfers;
    quint64 nextId = 1;
};

} // namespace Netrove
} // namespace Zentrin
