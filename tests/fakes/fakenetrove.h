#pragma once

#include "httpcallback.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

// Stand-in for the host's HTTP library. Tests link it instead of libNetrove: it provides GetDllInstance,
// records every request and download, and calls a callback only when the test completes that call.
// Everything runs on the test's thread; nothing is sent anywhere.
class FakeNetrove {
public:
    struct RequestCall {
        int method;
        QString path;
        QVariantMap params;
        int retries;
        int timeoutMs;
        bool pending;
        // Which requester object made the call: the number it got when made, in creation order from 1 (shared
        // with downloaders).
        int requester = 0;
    };
    struct DownloadCall {
        QString url;
        QString localPath;
        int retries;
        int timeoutMs;
        int flags;
        bool pending;
    };

    static FakeNetrove& instance();

    // Forgets calls and counters and unsets the account. Requesters and downloaders still alive keep working
    // (and stay counted as alive), but their earlier calls are forgotten.
    void reset();
    void setAccount(const QString& userId, const QString& token);

    int userIdReads() const { return userIdReadCount; }
    int tokenReads() const { return tokenReadCount; }
    int accountObjectsRequested() const { return accountObjectCount; }

    QList<RequestCall> requests() const;
    QList<DownloadCall> downloads() const;
    int pendingRequests() const;
    int pendingDownloads() const;

    // Calls the stored callback of that call once with (code, data, 0); aborts the test if the index is out
    // of range, the call has already ended or its requester was deleted.
    void completeRequest(int index, int code, const QString& data);
    // As completeRequest; with code 0 and some content, the content is written to the call's localPath first.
    void completeDownload(int index, int code, const QByteArray& fileContent = {});

    // Objects alive right now; reset() does not change these, since the objects really are still there.
    int liveRequesters() const { return int(aliveRequesters.size()); }
    int liveDownloaders() const { return int(aliveDownloaders.size()); }
    int requestersCreated() const { return requesterCount; }
    int downloadersCreated() const { return downloaderCount; }
    int abortAllCalls() const { return abortAllCount; }
    int callbacksRun() const { return callbackCount; }

    // Called by the fake library objects.
    void* createObject(int kind);
    int addRequester();
    int addDownloader();
    void removeRequester(int owner);
    void removeDownloader(int owner);
    void abortRequests(int owner);
    void abortDownloads(int owner);
    void addRequest(int owner, RequestCall call, Zentrin::Netrove::HttpCallback callback);
    void addDownload(int owner, DownloadCall call, Zentrin::Netrove::HttpCallback callback);
    QString readUserId();
    QString readToken();
    QString readUserName() const;
    bool hasAccount() const { return accountSet; }

private:
    FakeNetrove() = default;

    struct StoredRequest {
        RequestCall call;
        Zentrin::Netrove::HttpCallback callback;
        int owner;
        bool ownerDeleted;
    };
    struct StoredDownload {
        DownloadCall call;
        Zentrin::Netrove::HttpCallback callback;
        int owner;
        bool ownerDeleted;
    };

    QList<StoredRequest> requestList;
    QList<StoredDownload> downloadList;
    QSet<int> aliveRequesters;
    QSet<int> aliveDownloaders;
    int nextOwner = 1;
    bool accountSet = false;
    QString userId;
    QString token;
    int userIdReadCount = 0;
    int tokenReadCount = 0;
    int accountObjectCount = 0;
    int requesterCount = 0;
    int downloaderCount = 0;
    int abortAllCount = 0;
    int callbackCount = 0;
};
