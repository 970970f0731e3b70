#include "fakenetrove.h"

#include "netrove.h"

#include <QFile>
#include <QtGlobal>

#include <utility>

namespace {

using Zentrin::Netrove::AccountInfo;
using Zentrin::Netrove::HttpCallback;
using Zentrin::Netrove::HttpDownloader;
using Zentrin::Netrove::HttpRequester;
using Zentrin::Netrove::IHttpObject;

class FakeRequester : public HttpRequester {
public:
    FakeRequester()
        : owner(FakeNetrove::instance().addRequester()) {}
    ~FakeRequester() override { FakeNetrove::instance().removeRequester(owner); }
    void abortAll() override { FakeNetrove::instance().abortRequests(owner); }
    void request(int method, const QString& path, const QVariantMap& params, HttpCallback callback,
                 int retries, int timeoutMs) override {
        // The last field, pending, starts as true; it falls when the call is completed or aborted,
        // or when this requester is deleted.
        FakeNetrove::instance().addRequest(
            owner, FakeNetrove::RequestCall{method, path, params, retries, timeoutMs, true},
            std::move(callback));
    }

private:
    const int owner;
};

class FakeDownloader : public HttpDownloader {
public:
    FakeDownloader()
        : owner(FakeNetrove::instance().addDownloader()) {}
    ~FakeDownloader() override { FakeNetrove::instance().removeDownloader(owner); }
    void abortAll() override { FakeNetrove::instance().abortDownloads(owner); }
    void download(const QString& url, const QString& localPath, HttpCallback callback, int retries,
                  int timeoutMs, int flags) override {
        FakeNetrove::instance().addDownload(
            owner, FakeNetrove::DownloadCall{url, localPath, retries, timeoutMs, flags, true},
            std::move(callback));
    }

private:
    const int owner;
};

class FakeAccountInfo : public AccountInfo {
public:
    // The one account method that may be called before setAccount(): the three getters below end
    // the process through qFatal() when no account is set.
    bool isSignedIn() const override { return FakeNetrove::instance().hasAccount(); }
    QString getAccessToken() const override { return FakeNetrove::instance().readToken(); }
    QString getUserName() const override { return FakeNetrove::instance().readUserName(); }
    QString getUserId() const override { return FakeNetrove::instance().readUserId(); }
};

class FakeHttpObject : public IHttpObject {
public:
    void* createObject(int kind) override { return FakeNetrove::instance().createObject(kind); }
};

} // namespace

namespace Zentrin {
namespace Netrove {

IHttpObject* GetDllInstance() {
    static FakeHttpObject object;
    return &object;
}

} // namespace Netrove
} // namespace Zentrin

FakeNetrove& FakeNetrove::instance() {
    static FakeNetrove fake;
    return fake;
}

// Leaves aliveRequesters, aliveDownloaders and nextOwner alone. Starting the numbers again at 1
// could give a new requester the number of one still alive, and deleting either would then end the
// calls of both.
void FakeNetrove::reset() {
    requestList.clear();
    downloadList.clear();
    accountSet = false;
    userId.clear();
    token.clear();
    userIdReadCount = 0;
    tokenReadCount = 0;
    accountObjectCount = 0;
    requesterCount = 0;
    downloaderCount = 0;
    abortAllCount = 0;
    callbackCount = 0;
}

void FakeNetrove::setAccount(const QString& newUserId, const QString& newToken) {
    accountSet = true;
    userId = newUserId;
    token = newToken;
}

QList<FakeNetrove::RequestCall> FakeNetrove::requests() const {
    QList<RequestCall> calls;
    for (const StoredRequest& stored : requestList)
        calls.append(stored.call);
    return calls;
}

QList<FakeNetrove::DownloadCall> FakeNetrove::downloads() const {
    QList<DownloadCall> calls;
    for (const StoredDownload& stored : downloadList)
        calls.append(stored.call);
    return calls;
}

int FakeNetrove::pendingRequests() const {
    int count = 0;
    for (const StoredRequest& stored : requestList)
        count += stored.call.pending ? 1 : 0;
    return count;
}

int FakeNetrove::pendingDownloads() const {
    int count = 0;
    for (const StoredDownload& stored : downloadList)
        count += stored.call.pending ? 1 : 0;
    return count;
}

void FakeNetrove::completeRequest(int index, int code, const QString& data) {
    if (index < 0 || index >= requestList.size())
        qFatal("FakeNetrove: completeRequest(%d), but only %d requests were made", index,
               int(requestList.size()));
    StoredRequest& stored = requestList[index];
    // Tested before pending, because removeRequester() clears pending as well and the message
    // below would then hide the real cause.
    if (stored.ownerDeleted)
        qFatal("FakeNetrove: completeRequest(%d), but its requester was deleted", index);
    if (!stored.call.pending)
        qFatal("FakeNetrove: completeRequest(%d), but that request has already ended", index);
    // Taken out before the call: the callback may make new requests (the list grows) or delete its requester.
    HttpCallback callback = std::move(stored.callback);
    // A moved-from std::function holds an unspecified value, so it is emptied explicitly.
    stored.callback = nullptr;
    // Cleared before the callback runs, so that pendingRequests() read from inside it no longer
    // counts this call, and completing the same index again from there stops at the check above.
    stored.call.pending = false;
    ++callbackCount;
    if (callback)
        callback(code, data, 0);
}

void FakeNetrove::completeDownload(int index, int code, const QByteArray& fileContent) {
    if (index < 0 || index >= downloadList.size())
        qFatal("FakeNetrove: completeDownload(%d), but only %d downloads were started", index,
               int(downloadList.size()));
    StoredDownload& stored = downloadList[index];
    if (stored.ownerDeleted)
        qFatal("FakeNetrove: completeDownload(%d), but its downloader was deleted", index);
    if (!stored.call.pending)
        qFatal("FakeNetrove: completeDownload(%d), but that download has already ended", index);
    // Written before the callback runs, so that the callback can open the file at once. With code
    // 0 and empty content no file is touched, but the path is still reported.
    if (code == 0 && !fileContent.isEmpty()) {
        QFile file(stored.call.localPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(fileContent) != fileContent.size())
            qFatal("FakeNetrove: completeDownload(%d) could not write %s", index,
                   qPrintable(stored.call.localPath));
    }
    HttpCallback callback = std::move(stored.callback);
    stored.callback = nullptr;
    stored.call.pending = false;
    ++callbackCount;
    // As the real library: a finished download reports the local path.
    const QString data = code == 0 ? stored.call.localPath : QString();
    if (callback)
        callback(code, data, 0);
}

void* FakeNetrove::createObject(int kind) {
    switch (kind) {
    case Zentrin::Netrove::KindRequester:
        // The cast to the interface has to come before the conversion to void*: the caller casts
        // back to that same interface, and a base class part need not share the address of the
        // whole object.
        return static_cast<HttpRequester*>(new FakeRequester);
    case Zentrin::Netrove::KindDownloader:
        return static_cast<HttpDownloader*>(new FakeDownloader);
    case Zentrin::Netrove::KindAccountInfo: {
        ++accountObjectCount;
        // One object serves all requests for the account, so callers must not delete it. A
        // requester or downloader, by contrast, is new each time and belongs to the caller.
        static FakeAccountInfo account;
        return static_cast<AccountInfo*>(&account);
    }
    default:
        return nullptr;
    }
}

int FakeNetrove::addRequester() {
    ++requesterCount;
    // Requesters and downloaders draw from one series: a requester, a downloader and a requester
    // built in turn on a fresh instance get 1, 2 and 3. Numbers are not handed out again, so a
    // later object cannot end the calls of a deleted one.
    const int owner = nextOwner++;
    aliveRequesters.insert(owner);
    return owner;
}

int FakeNetrove::addDownloader() {
    ++downloaderCount;
    const int owner = nextOwner++;
    aliveDownloaders.insert(owner);
    return owner;
}

void FakeNetrove::removeRequester(int owner) {
    aliveRequesters.remove(owner);
    // Marks the records instead of removing them, which would shift the indexes of later calls. A
    // callback that deletes its own requester is not destroyed here while it runs, since
    // completeRequest() has already moved it out of the record.
    for (StoredRequest& stored : requestList) {
        if (stored.owner == owner) {
            stored.ownerDeleted = true;
            stored.call.pending = false;
            stored.callback = nullptr;
        }
    }
}

void FakeNetrove::removeDownloader(int owner) {
    aliveDownloaders.remove(owner);
    for (StoredDownload& stored : downloadList) {
        if (stored.owner == owner) {
            stored.ownerDeleted = true;
            stored.call.pending = false;
            stored.callback = nullptr;
        }
    }
}

// ownerDeleted stays false, as the requester lives on and may make new calls. The aborted
// callbacks are dropped without being told, and abortAllCount, shared with abortDownloads(), rises
// even when nothing was pending.
void FakeNetrove::abortRequests(int owner) {
    ++abortAllCount;
    for (StoredRequest& stored : requestList) {
        if (stored.owner == owner) {
            stored.call.pending = false;
            stored.callback = nullptr;
        }
    }
}

void FakeNetrove::abortDownloads(int owner) {
    ++abortAllCount;
    for (StoredDownload& stored : downloadList) {
        if (stored.owner == owner) {
            stored.call.pending = false;
            stored.callback = nullptr;
        }
    }
}

void FakeNetrove::addRequest(int owner, RequestCall call, Zentrin::Netrove::HttpCallback callback) {
    call.requester = owner;
    requestList.append(StoredRequest{std::move(call), std::move(callback), owner, false});
}

void FakeNetrove::addDownload(int owner, DownloadCall call, Zentrin::Netrove::HttpCallback callback) {
    downloadList.append(StoredDownload{std::move(call), std::move(callback), owner, false});
}

QString FakeNetrove::readUserId() {
    if (!accountSet)
        qFatal("FakeNetrove: getUserId called without an account set up");
    ++userIdReadCount;
    return userId;
}

QString FakeNetrove::readToken() {
    if (!accountSet)
        qFatal("FakeNetrove: getAccessToken called without an account set up");
    ++tokenReadCount;
    return token;
}

QString FakeNetrove::readUserName() const {
    if (!accountSet)
        qFatal("FakeNetrove: getUserName called without an account set up");
    // Not counted, unlike the other two reads, so the method can be const. User id 42 gives "fake
    // user 42".
    return QStringLiteral("fake user ") + userId;
}
