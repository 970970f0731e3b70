#pragma once

#include "httprequester.h"

#include <QObject>

#include <map>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace Zentrin {
namespace Netrove {

// Sends the server's requests as JSON POSTs over a QNetworkAccessManager of its own. Callbacks run on the
// thread that created it, from the event loop, never from inside request() and never after abortAll() or its
// deletion.
class HttpRequesterImpl : public QObject, public HttpRequester {
    Q_OBJECT
public:
    explicit HttpRequesterImpl(QObject* parent = nullptr);
    ~HttpRequesterImpl() override;

    void abortAll() override;
    // method and retries are accepted for the interface's sake: every request is one JSON POST, sent once.
    // A timeoutMs of 0 or less means the default limit of 30 s.
    void request(int method, const QString& path, const QVariantMap& params, HttpCallback callback,
                 int retries, int timeoutMs) override;

private:
    struct Exchange {
        HttpCallback callback;
        QString path;
        QNetworkReply* reply = nullptr;
        QTimer* timer = nullptr;
        bool ended = false;
        int code = 0;
        QString data;
    };

    void sltReplyFinished(quint64 id);
    void sltTimedOut(quint64 id);
    void end(quint64 id, int code, const QString& data);
    void deliver(quint64 id);

    QNetworkAccessManager* manager = nullptr;
    std::map<quint64, Exchange> exchanges;
    quint64 nextId = 1;
};

} // namespace Netrove
} // namespace Zentrin
