#include "compressedrun.h"
#include "kxlog2.h"
#include "logcapture.h"
#include "loopbackserver.h"
#include "netrove.h"
#include "netroveconfig.h"
#include "netroveerror.h"
#include "plantedfolder.h"
#include "privateenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace Zentrin::Netrove;

namespace {

const QString token = QStringLiteral("tok-5e3c1a9f-never-logged");
const QString utf8Answer = QStringLiteral("{\"code\":0,\"message\":\"您已开启付费留言 ✓\"}");
constexpr size_t answerCap = size_t(Limits::answerBytes);
constexpr size_t bodyCap = size_t(Limits::bodyBytes);
// Past this much answer text a log record would be a copy of the answer.
constexpr size_t maxLoggedText = 64 * 1024;

// Bytes that a text conversion or a truncation would change: zero bytes, high bytes, an odd length.
QByteArray fileBody() {
    QByteArray body;
    for (int i = 0; i < 300001; ++i)
        body.append(char(i * 7 % 256));
    return body;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Files this process holds open below dir, as the kernel lists them.
int openFilesIn(const QString& dir) {
    const QString prefix = QFileInfo(dir).canonicalFilePath() + QLatin1Char('/');
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(prefix))
            ++count;
    }
    return count;
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// A body streamed without a length, 1 MiB past the size cap.
httplib::Server::Handler pastTheCap(const char* contentType, size_t cap) {
    return [contentType, cap](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(contentType, [cap](size_t offset, httplib::DataSink& sink) {
            if (offset >= cap + 1024 * 1024) {
                sink.done();
                return true;
            }
            const std::string part(65536, 'b');
            return sink.write(part.data(), part.size());
        });
    };
}

// Announces more than it sends, then drops the connection.
httplib::Server::Handler cutShort(const char* contentType) {
    return [contentType](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100000, contentType, [](size_t, size_t, httplib::DataSink& sink) {
            const std::string part(40000, 'p');
            sink.write(part.data(), part.size());
            return false;
        });
    };
}

} // namespace

// This suite's routes on a loopback server. Handlers record what they saw; those that must not answer yet
// wait on a gate that release() opens (the server opens it too as it stops).
class RecordingServer {
public:
    struct Seen {
        std::string method;
        std::string path;
        std::string body;
        std::string authorization;
        std::string contentType;
        std::string acceptEncoding;
        int remotePort; // tells the client's connections apart
    };

    RecordingServer()
        : loopback([this](httplib::Server& server, LoopbackServer&) { addRoutes(server); }) {}

    QString url(const QString& path) const { return loopback.url(path); }
    QString baseUrl() const { return url(QString()); }
    int port() const { return loopback.port(); }

    void release() { loopback.openGate(gateName); }

    std::vector<Seen> seen() const {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

    std::atomic<int> hanging{0};
    std::atomic<bool> firstHalfSent{false};
    // A compressed answer whose client went away before it was all sent.
    std::atomic<bool> abandoned{false};

private:
    void addRoutes(httplib::Server& server) {
        server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content(utf8Answer.toStdString(), "application/json");
        });
        const auto status = [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.status = std::stoi(req.matches[1]);
            if (res.status != 204)
                res.set_content("status body", "text/plain");
        };
        server.Post(R"(/status/(\d+))", status);
        server.Get(R"(/status/(\d+))", status);
        const auto hang = [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            ++hanging;
            waitForGate();
            res.set_content("late", "text/plain");
        };
        server.Post("/hang", hang);
        server.Get("/hang", hang);
        server.Get(R"(/hang/(\d+))", hang);
        server.Get("/file", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            const QByteArray body = fileBody();
            res.set_content(body.constData(), size_t(body.size()), "application/octet-stream");
        });
        server.Get("/exact-cap", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(bodyCap, 'c'), "application/octet-stream");
        });
        server.Get("/slow-file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                    const QByteArray body = fileBody();
                    const int half = body.size() / 2;
                    if (offset == 0) {
                        sink.write(body.constData(), size_t(half));
                        firstHalfSent = true;
                        return true;
                    }
                    waitForGate();
                    sink.write(body.constData() + half, size_t(body.size() - half));
                    sink.done();
                    return true;
                });
        });
        server.Get("/cut", cutShort("application/octet-stream"));
        server.Get("/big-declared", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(bodyCap + 1024 * 1024, "application/octet-stream",
                                     [](size_t, size_t length, httplib::DataSink& sink) {
                                         const std::string part(std::min<size_t>(length, 65536), 'd');
                                         return sink.write(part.data(), part.size());
                                     });
        });
        server.Get("/big-chunked", pastTheCap("application/octet-stream", bodyCap));
        // Answers that inflate far past the size cap, and one that fits it exactly once decoded.
        const auto compressed = [this](const char* encoding, qint64 decodedBytes, char byte) {
            return [this, encoding, decodedBytes, byte](const httplib::Request& req, httplib::Response& res) {
                record(req);
                auto run =
                    std::make_shared<CompressedRun>(decodedBytes, qstrcmp(encoding, "gzip") == 0, byte);
                res.set_header("Content-Encoding", encoding);
                res.set_chunked_content_provider("application/octet-stream",
                                                 [this, run](size_t, httplib::DataSink& sink) {
                                                     const std::string piece = run->next();
                                                     if (piece.empty()) {
                                                         sink.done();
                                                         return true;
                                                     }
                                                     if (!sink.write(piece.data(), piece.size())) {
                                                         abandoned = true;
                                                         return false;
                                                     }
                                                     return true;
                                                 });
            };
        };
        server.Post("/gzip-bomb", compressed("gzip", 200ll * 1024 * 1024, '\0'));
        server.Post("/deflate-bomb", compressed("deflate", 200ll * 1024 * 1024, '\0'));
        server.Post("/gzip-cap", compressed("gzip", qint64(answerCap), 'c'));
        server.Get("/picture-bomb", compressed("gzip", 2048ll * 1024 * 1024, '\0'));
        server.Post("/big-answer", pastTheCap("application/json", answerCap));
        server.Post("/cut", cutShort("application/json"));
        // The same, with a compressed body: the length counts what travels, not what it inflates to.
        server.Post("/cut-gzip", [](const httplib::Request&, httplib::Response& res) {
            CompressedRun run(4 * 1024 * 1024, true, 'z');
            std::string whole;
            for (std::string piece = run.next(); !piece.empty(); piece = run.next())
                whole += piece;
            const std::string half = whole.substr(0, whole.size() / 2);
            res.set_header("Content-Encoding", "gzip");
            res.set_content_provider(whole.size(), "application/json",
                                     [half](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write(half.data(), half.size());
                                         return false;
                                     });
        });
        server.Get("/redirect-http", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", url("/file").toStdString());
        });
        server.Get("/redirect-file", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "file:///etc/hostname");
        });
        server.Get("/redirect-loop", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.status = 302;
            res.set_header("Location", "/redirect-loop");
        });
    }

    void record(const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back({req.method, req.path, req.body, req.get_header_value("Authorization"),
                            req.get_header_value("Content-Type"), req.get_header_value("Accept-Encoding"),
                            req.remote_port});
    }

    void waitForGate() { loopback.waitForGate(gateName); }

    static constexpr const char* gateName = "release";
    mutable std::mutex mutex;
    std::vector<Seen> requests;
    // Last, so that it stops the server, and with it every handler, before the members above go.
    LoopbackServer loopback;
};

// Records every call of the callback it hands out; the record outlives the callback's owner, so that a
// call after deletion is seen rather than crashing.
class CallRecorder {
public:
    struct Call {
        int code = 0;
        QString data;
        QThread* thread = nullptr;
    };

    HttpCallback callback() {
        auto store = calls;
        return [store](int code, QString data, int) {
            store->push_back({code, std::move(data), QThread::currentThread()});
        };
    }

    int count() const { return int(calls->size()); }
    const Call& at(int i) const { return calls->at(size_t(i)); }
    const Call& last() const { return calls->back(); }

private:
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
};

// The library's own records: those written from its sources.
QList<LogCapture::Record> fromLibrary(const LogCapture& log) {
    QList<LogCapture::Record> own;
    for (const LogCapture::Record& record : log.records()) {
        if (record.file.find("netrove") != std::string::npos)
            own.append(record);
    }
    return own;
}

// The downloads the library's pause record says it held.
int heldAtPause(const LogCapture& log) {
    for (const LogCapture::Record& record : fromLibrary(log)) {
        const QString text = QString::fromStdString(record.text);
        const QRegularExpressionMatch held =
            QRegularExpression(QStringLiteral(R"(paused .*, (\d+) waiting downloads held)")).match(text);
        if (held.hasMatch())
            return held.captured(1).toInt();
    }
    return -1;
}

class tst_Netrove : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unknownKindsGiveNull_data();
    void unknownKindsGiveNull();
    void requestersAndDownloadersAreNewAndAccountIsShared();
    void accountInfoReturnsWhatTheHostSet_data();
    void accountInfoReturnsWhatTheHostSet();

    void requestPostsPathAsJsonWithBearerToken();
    void answeredRequestCallsBackOnceOnItsThreadWithUtf8Body();
    void answerStatusGivesCode_data();
    void answerStatusGivesCode();
    void refusedConnectionFails();
    void unansweredRequestTimesOutNotBeforeItsLimit();
    void requestsWaitingForAConnectionStillFailAtTheirLimit();
    void unusableBaseUrlFailsThroughCallback_data();
    void unusableBaseUrlFailsThroughCallback();
    void pendingExchangeIsDroppedSilently_data();
    void pendingExchangeIsDroppedSilently();
    void callbackMayDeleteItsRequester();
    void tokenNeverReachesALogRecord();
    void streamersRequestGoesOutPastHangingAutomaticOnes();
    void answerPastTheCapOrCutShortFailsTheRequest_data();
    void answerPastTheCapOrCutShortFailsTheRequest();
    void compressedAnswerUpToTheCapArrivesWhole();

    void downloadWritesWholeBody_data();
    void downloadWritesWholeBody();
    void downloadReplacesEarlierFileOnlyWhenComplete();
    void failedDownloadKeepsEarlierFile_data();
    void failedDownloadKeepsEarlierFile();
    void unfetchableUrlIsRefusedWithoutTouchingFile_data();
    void unfetchableUrlIsRefusedWithoutTouchingFile();
    void plantedLinkIsReplacedAndItsTargetUntouched_data();
    void plantedLinkIsReplacedAndItsTargetUntouched();
    void picturesAreAskedForUnencoded();
    void refusedFolderFailsTheDownloadAndGetsNothing_data();
    void refusedFolderFailsTheDownloadAndGetsNothing();
    void folderSwappedAfterTheCheckDoesNotTakeTheWrite();
    void hostTimingOutTwiceInARowIsPaused();
    void waitingCallersOfOnePictureShareOnePlaceInTheQueue();
    void deletingTheDownloaderWhileFilesAreWrittenIsSafe();

    void logRecordsNameTheirSourceFromTheTreeRoot_data();
    void logRecordsNameTheirSourceFromTheTreeRoot();
    void everyFailureLeavesOneWarningRecord_data();
    void everyFailureLeavesOneWarningRecord();

private:
    HttpRequester* newRequester() { return static_cast<HttpRequester*>(GetDllInstance()->createObject(1)); }
    HttpDownloader* newDownloader() {
        return static_cast<HttpDownloader*>(GetDllInstance()->createObject(2));
    }
    void configureFor(const QString& baseUrl) { configure({baseUrl, QStringLiteral("815"), "主播", token}); }
    QString avatarPath() const { return tempDir->filePath(QStringLiteral("815.png")); }
    QStringList filesInTempDir() const { return QDir(tempDir->path()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<RecordingServer> server;
    std::unique_ptr<QTemporaryDir> tempDir;
};

void tst_Netrove::initTestCase() {
    // The developer's own overrides would change what these tests configure.
    PrivateEnvironment::clearNetroveOverrides();
}

void tst_Netrove::init() {
    server = std::make_unique<RecordingServer>();
    tempDir = std::make_unique<QTemporaryDir>();
    QVERIFY(tempDir->isValid());
    configureFor(server->baseUrl());
}

void tst_Netrove::cleanup() {
    kx::setLogSink({});
    server.reset();
    tempDir.reset();
}

void tst_Netrove::unknownKindsGiveNull_data() {
    // The kinds around the three known ones, and the out-of-range ends.
    QTest::addColumn<int>("kind");
    QTest::addRow("zero") << 0;
    QTest::addRow("three") << 3;
    QTest::addRow("five") << 5;
    QTest::addRow("negative") << -1;
}

void tst_Netrove::unknownKindsGiveNull() {
    QFETCH(int, kind);
    QCOMPARE(GetDllInstance()->createObject(kind), nullptr);
}

void tst_Netrove::requestersAndDownloadersAreNewAndAccountIsShared() {
    QCOMPARE(GetDllInstance(), GetDllInstance());
    std::unique_ptr<HttpRequester> requesterA(newRequester());
    std::unique_ptr<HttpRequester> requesterB(newRequester());
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    QVERIFY(requesterA && requesterB && downloader);
    QVERIFY(requesterA != requesterB);
    void* account = GetDllInstance()->createObject(4);
    QVERIFY(account);
    QCOMPARE(GetDllInstance()->createObject(4), account);
    QCOMPARE(static_cast<AccountInfo*>(account)->getUserId(), QStringLiteral("815"));

    // The pointers are used through their interfaces, so calls must land in the right object.
    CallRecorder calls;
    requesterA->request(7, "/echo", {}, calls.callback(), 1, 3000);
    QTRY_COMPARE(calls.count(), 1);
    QCOMPARE(calls.last().code, 0);
}

void tst_Netrove::accountInfoReturnsWhatTheHostSet_data() {
    QTest::addColumn<QString>("envUserId");
    QTest::addColumn<QString>("envToken");
    QTest::addColumn<QString>("configuredToken");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("accessToken");
    QTest::addColumn<bool>("signedIn");
    QTest::addRow("configured") << QString() << QString() << "t1"
                                << "815"
                                << "t1" << true;
    QTest::addRow("environment overrides") << "4242"
                                           << "t2"
                                           << "t1"
                                           << "4242"
                                           << "t2" << true;
    QTest::addRow("no token means signed out")
        << QString() << QString() << QString() << "815" << QString() << false;
}

void tst_Netrove::accountInfoReturnsWhatTheHostSet() {
    QFETCH(QString, envUserId);
    QFETCH(QString, envToken);
    QFETCH(QString, configuredToken);
    QFETCH(QString, userId);
    QFETCH(QString, accessToken);
    QFETCH(bool, signedIn);
    if (!envUserId.isNull())
        qputenv("NETROVE_USER_ID", envUserId.toUtf8());
    if (!envToken.isNull())
        qputenv("NETROVE_ACCESS_TOKEN", envToken.toUtf8());
    configure({server->baseUrl(), QStringLiteral("815"), QStringLiteral("主播"), configuredToken});
    const auto* account = static_cast<AccountInfo*>(GetDllInstance()->createObject(4));
    const QString gotId = account->getUserId();
    const QString gotToken = account->getAccessToken();
    const QString gotName = account->getUserName();
    const bool gotSignedIn = account->isSignedIn();
    qunsetenv("NETROVE_USER_ID");
    qunsetenv("NETROVE_ACCESS_TOKEN");
    QCOMPARE(gotId, userId);
    QCOMPARE(gotToken, accessToken);
    QCOMPARE(gotName, QStringLiteral("主播"));
    QCOMPARE(gotSignedIn, signedIn);
}

void tst_Netrove::requestPostsPathAsJsonWithBearerToken() {
    std::unique_ptr<HttpRequester> requester(newRequester());
    const QVariantMap params{{"room_id", "815"}, {"count", 3}, {"note", QStringLiteral("付费留言")}};
    CallRecorder calls;
    requester->request(7, "/echo", params, calls.callback(), 1, 3000);
    QTRY_COMPARE(calls.count(), 1);

    const auto seen = server->seen();
    QCOMPARE(int(seen.size()), 1);
    QCOMPARE(QString::fromStdString(seen[0].method), QStringLiteral("POST"));
    QCOMPARE(QString::fromStdString(seen[0].path), QStringLiteral("/echo"));
    QCOMPARE(QString::fromStdString(seen[0].contentType), QStringLiteral("application/json"));
    QCOMPARE(QString::fromStdString(seen[0].authorization), "Bearer " + token);
    QJsonParseError error{};
    const QJsonDocument body = QJsonDocument::fromJson(QByteArray::fromStdString(seen[0].body), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(body.object(), QJsonObject::fromVariantMap(params));
}

void tst_Netrove::answeredRequestCallsBackOnceOnItsThreadWithUtf8Body() {
    std::unique_ptr<HttpRequester> requester(newRequester());
    CallRecorder calls;
    requester->request(7, "/echo", {}, calls.callback(), 1, 3000);
    QCOMPARE(calls.count(), 0); // never from inside request()
    QTRY_COMPARE(calls.count(), 1);
    QCOMPARE(calls.last().code, 0);
    QCOMPARE(calls.last().data, utf8Answer);
    QCOMPARE(calls.last().thread, QThread::currentThread());
    // A second, later exchange proves the first one had its only call.
    CallRecorder later;
    requester->request(7, "/echo", {}, later.callback(), 1, 3000);
    QTRY_COMPARE(later.count(), 1);
    QCOMPARE(calls.count(), 1);
}

void tst_Netrove::answerStatusGivesCode_data() {
    // Every 2xx is an answer, even without a body; everything else is a failure carrying its status. A
    // redirect is not followed for the server's requests (it would carry the token elsewhere).
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    QTest::addRow("200") << 200 << 0;
    QTest::addRow("201") << 201 << 0;
    QTest::addRow("204 without body") << 204 << 0;
    QTest::addRow("302 not followed") << 302 << 302;
    QTest::addRow("404") << 404 << 404;
    QTest::addRow("500") << 500 << 500;
}

void tst_Netrove::answerStatusGivesCode() {
    QFETCH(int, status);
    QFETCH(int, code);
    std::unique_ptr<HttpRequester> requester(newRequester());
    CallRecorder calls;
    requester->request(7, QStringLiteral("/status/%1").arg(status), {}, calls.callback(), 1, 3000);
    QTRY_COMPARE(calls.count(), 1);
    QCOMPARE(calls.last().code, code);
}

void tst_Netrove::refusedConnectionFails() {
    // A port that was just in use and is closed now refuses.
    const QString deadBase = server->baseUrl();
    server.reset();
    configureFor(deadBase);
    std::unique_ptr<HttpRequester> requester(newRequester());
    CallRecorder calls;
    requester->request(7, "/echo", {}, calls.callback(), 1, 3000);
    QTRY_COMPARE(calls.count(), 1);
    QCOMPARE(calls.last().code, int(ErrorConnectionRefused));
}

void tst_Netrove::unansweredRequestTimesOutNotBeforeItsLimit() {
    constexpr int timeoutMs = 300;
    std::unique_ptr<HttpRequester> requester(newRequester());
    CallRecorder calls;
    QElapsedTimer clock;
    clock.start();
    requester->request(7, "/hang", {}, calls.callback(), 1, timeoutMs);
    QTRY_COMPARE(calls.count(), 1);
    // A correctness bound: the limit is the caller's, so no earlier failure. The slack covers timer rounding.
    QVERIFY2(clock.elapsed() >= timeoutMs - 5, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(calls.last().code, int(ErrorTimeout));
}

void tst_Netrove::requestsWaitingForAConnectionStillFailAtTheirLimit() {
    // Six unanswered requests hold every connection; the ones behind them must not wait for a free one
    // without end: the streamer's limit counts from the call.
    constexpr int timeoutMs = 300;
    std::unique_ptr<HttpRequester> requester(newRequester());
    CallRecorder calls;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i)
        requester->request(7, "/hang", {}, calls.callback(), 1, timeoutMs);
    QTRY_COMPARE(calls.count(), 10);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(calls.at(i).code, int(ErrorTimeout));
    QVERIFY2(clock.elapsed() >= timeoutMs - 5, qPrintable(QString::number(clock.elapsed())));
}

void tst_Netrove::unusableBaseUrlFailsThroughCallback_data() {
    // What a misconfigured host could hand over: nothing, other schemes, no scheme, no host.
    QTest::addColumn<QString>("baseUrl");
    QTest::addRow("empty") << QString();
    QTest::addRow("ftp") << QStringLiteral("ftp://127.0.0.1:%1");
    QTest::addRow("file") << QStringLiteral("file:///tmp");
    QTest::addRow("no scheme") << QStringLiteral("127.0.0.1:%1");
    QTest::addRow("no host") << QStringLiteral("http://");
}

void tst_Netrove::unusableBaseUrlFailsThroughCallback() {
    QFETCH(QString, baseUrl);
    configureFor(baseUrl.contains("%1") ? baseUrl.arg(server->port()) : baseUrl);
    std::unique_ptr<HttpRequester> requester(newRequester());
    CallRecorder calls;
    requester->request(7, "/echo", {}, calls.callback(), 1, 3000);
    QCOMPARE(calls.count(), 0);
    QTRY_COMPARE(calls.count(), 1);
    QCOMPARE(calls.last().code, int(ErrorRefusedUrl));
    QVERIFY(server->seen().empty());
}

void tst_Netrove::pendingExchangeIsDroppedSilently_data() {
    // Both object kinds, both ways of ending what is pending.
    QTest::addColumn<bool>("downloader");
    QTest::addColumn<bool>("deleteIt");
    QTest::addRow("requester deleted") << false << true;
    QTest::addRow("requester abortAll") << false << false;
    QTest::addRow("downloader deleted") << true << true;
    QTest::addRow("downloader abortAll") << true << false;
}

void tst_Netrove::pendingExchangeIsDroppedSilently() {
    QFETCH(bool, downloader);
    QFETCH(bool, deleteIt);
    std::unique_ptr<HttpRequester> requester(downloader ? nullptr : newRequester());
    std::unique_ptr<HttpDownloader> fetcher(downloader ? newDownloader() : nullptr);
    CallRecorder dropped;
    if (downloader)
        fetcher->download(server->url("/hang"), avatarPath(), dropped.callback(), 1, 3000, 0);
    else
        requester->request(7, "/hang", {}, dropped.callback(), 1, 3000);
    QTRY_COMPARE(server->hanging.load(), 1);

    if (deleteIt) {
        requester.reset();
        fetcher.reset();
    } else if (downloader) {
        fetcher->abortAll();
    } else {
        requester->abortAll();
    }
    // Let the server answer now: a late answer must not reach the dropped callback either.
    server->release();

    // A separate exchange that completes marks a point after which the dropped call would have come.
    std::unique_ptr<HttpRequester> other(newRequester());
    CallRecorder marker;
    other->request(7, "/echo", {}, marker.callback(), 1, 3000);
    QTRY_COMPARE(marker.count(), 1);
    QCOMPARE(dropped.count(), 0);
    QVERIFY(!QFile::exists(avatarPath()));

    // After abortAll the object keeps working.
    if (!deleteIt) {
        CallRecorder again;
        if (downloader)
            fetcher->download(server->url("/file"), avatarPath(), again.callback(), 1, 3000, 0);
        else
            requester->request(7, "/echo", {}, again.callback(), 1, 3000);
        QTRY_COMPARE(again.count(), 1);
        QCOMPARE(again.last().code, 0);
        QCOMPARE(dropped.count(), 0);
    }
}

void tst_Netrove::callbackMayDeleteItsRequester() {
    auto* requester = newRequester();
    CallRecorder pending;
    requester->request(7, "/hang", {}, pending.callback(), 1, 3000);
    bool deleted = false;
    requester->request(
        7, "/echo", {},
        [&requester, &deleted](int, const QString&, int) {
            delete requester;
            requester = nullptr;
            deleted = true;
        },
        1, 3000);
    QTRY_VERIFY(deleted);
    server->release();

    std::unique_ptr<HttpRequester> other(newRequester());
    CallRecorder marker;
    other->request(7, "/echo", {}, marker.callback(), 1, 3000);
    QTRY_COMPARE(marker.count(), 1);
    QCOMPARE(pending.count(), 0);
}

void tst_Netrove::tokenNeverReachesALogRecord() {
    LogCapture log;
    // The library writes on failures; a success, a refusal, a time-out and a failed download cover its paths.
    std::unique_ptr<HttpRequester> requester(newRequester());
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder calls;
    requester->request(7, "/echo", {{"k", "v"}}, calls.callback(), 1, 3000);
    requester->request(7, "/status/404", {}, calls.callback(), 1, 3000);
    requester->request(7, "/hang", {}, calls.callback(), 1, 100);
    downloader->download(server->url("/status/500?sig=abc"), avatarPath(), calls.callback(), 1, 3000, 0);
    QTRY_COMPARE(calls.count(), 4);

    bool sawFailure = false;
    for (const LogCapture::Record& record : log.records()) {
        const std::string all = record.text + record.file + record.function;
        QVERIFY2(all.find(token.toStdString()) == std::string::npos, record.text.c_str());
        QVERIFY2(all.find("sig=abc") == std::string::npos, record.text.c_str());
        if (record.level == kx::LoglevelWarning && record.text.find("/status/404") != std::string::npos &&
            record.text.find("404") != std::string::npos)
            sawFailure = true;
    }
    QVERIFY(sawFailure);
}

void tst_Netrove::streamersRequestGoesOutPastHangingAutomaticOnes() {
    // The list endpoint hangs: six automatic requests hold every connection one requester opens to the
    // host, and a seventh waits behind them. The switch click's request, with the same fixed values but
    // through a second requester, must reach the server all the same, on a connection of its own.
    std::unique_ptr<HttpRequester> requester(newRequester());
    std::unique_ptr<HttpRequester> streamersRequester(newRequester());
    CallRecorder automatic;
    for (int i = 0; i < 7; ++i)
        requester->request(7, "/hang", {}, automatic.callback(), 1, 10000);
    QTRY_COMPARE(server->hanging.load(), 6);
    CallRecorder streamers;
    streamersRequester->request(7, "/echo", {{"switch", 1}}, streamers.callback(), 1, 3000);
    QTRY_COMPARE(streamers.count(), 1);
    QCOMPARE(streamers.last().code, 0);
    QCOMPARE(streamers.last().data, utf8Answer);
    // Nothing overtook by ending the others: they still hang, and the seventh never went out.
    QCOMPARE(automatic.count(), 0);
    QCOMPARE(server->hanging.load(), 6);
    const auto seen = server->seen();
    QCOMPARE(QString::fromStdString(seen.back().authorization), "Bearer " + token);
    QCOMPARE(seen.back().path, std::string("/echo"));
    for (size_t i = 0; i + 1 < seen.size(); ++i)
        QVERIFY2(seen.at(i).remotePort != seen.back().remotePort, seen.at(i).path.c_str());
    server->release();
    QTRY_COMPARE(automatic.count(), 7);
}

void tst_Netrove::refusedFolderFailsTheDownloadAndGetsNothing_data() {
    // What another user of a shared temporary folder can leave where the pictures go: a folder anyone may
    // write into, or a link to a folder of the streamer's. Neither is written into.
    QTest::addColumn<bool>("link");
    QTest::addRow("folder writable by others") << false;
    QTest::addRow("link to a folder") << true;
}

void tst_Netrove::refusedFolderFailsTheDownloadAndGetsNothing() {
    QFETCH(bool, link);
    const QString target = tempDir->filePath(QStringLiteral("streamers"));
    const QString folder = tempDir->filePath(QStringLiteral("lotterData"));
    if (link) {
        QVERIFY(PlantedFolder::make(target, 0700));
        QVERIFY(QFile::link(target, folder));
    } else {
        QVERIFY(PlantedFolder::make(folder, 0777));
    }
    LogCapture log;
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder calls;
    downloader->download(server->url("/file"), folder + QStringLiteral("/815.png"), calls.callback(), 1, 6000,
                         0);
    QTRY_COMPARE(calls.count(), 1);
    QCOMPARE(calls.last().code, int(ErrorLocalFile));
    QCOMPARE(PlantedFolder::entries(link ? target : folder), QStringList());
    QCOMPARE(int(fromLibrary(log).size()), 1);
}

void tst_Netrove::folderSwappedAfterTheCheckDoesNotTakeTheWrite() {
    // The picture's folder is checked, then renamed away and another one planted at its name while the
    // picture is still arriving: the write stays in the folder that was checked.
    const QString folder = tempDir->filePath(QStringLiteral("lotterData"));
    const QString moved = tempDir->filePath(QStringLiteral("checked"));
    QVERIFY(PlantedFolder::make(folder, 0700));
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder calls;
    downloader->download(server->url("/slow-file"), folder + QStringLiteral("/815.png"), calls.callback(), 1,
                         6000, 0);
    QTRY_VERIFY(server->firstHalfSent.load());
    // The new file is open in the checked folder: the check is behind us.
    QTRY_COMPARE(openFilesIn(folder), 1);
    QVERIFY(QDir().rename(folder, moved));
    QVERIFY(PlantedFolder::make(folder, 0700));
    server->release();
    QTRY_COMPARE(calls.count(), 1);
    QCOMPARE(calls.last().code, 0);
    QCOMPARE(PlantedFolder::entries(folder), QStringList());
    QCOMPARE(PlantedFolder::entries(moved), QStringList{"815.png"});
    QVERIFY(readFile(moved + QStringLiteral("/815.png")) == fileBody());
}

void tst_Netrove::hostTimingOutTwiceInARowIsPaused() {
    // Eight pictures on a host that never answers: six go out and time out (one more goes out after the
    // first time-out); after the second the one still waiting is held, never failed, and so is the next one
    // asked for. One record tells of the pause; the transfers that were out add one each.
    constexpr int timeoutMs = 200;
    LogCapture log;
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder calls;
    for (int i = 0; i < 8; ++i)
        downloader->download(server->url(QStringLiteral("/hang/%1").arg(i)),
                             tempDir->filePath(QStringLiteral("%1.png").arg(i)), calls.callback(), 1,
                             timeoutMs, 0);
    const auto pauses = [&log] {
        int paused = 0;
        for (const LogCapture::Record& record : fromLibrary(log)) {
            if (record.text.find("paused") != std::string::npos)
                ++paused;
        }
        return paused;
    };
    QTRY_COMPARE(pauses(), 1);
    // What went out is what the pause did not hold: a transfer just sent may not have reached the server
    // yet, so its count is waited for, not read.
    const int wentOut = 8 - heldAtPause(log);
    QVERIFY2(wentOut >= 6 && wentOut < 8, qPrintable(QString::number(wentOut)));
    QTRY_COMPARE(server->hanging.load(), wentOut);
    QTRY_COMPARE(calls.count(), wentOut);
    for (int i = 0; i < wentOut; ++i)
        QCOMPARE(calls.at(i).code, int(ErrorTimeout));

    CallRecorder later;
    downloader->download(server->url("/file"), avatarPath(), later.callback(), 1, 6000, 0);
    // A download of another downloader marks a point after which a failure of the held ones would have come.
    std::unique_ptr<HttpDownloader> other(newDownloader());
    CallRecorder marker;
    other->download(server->url("/file"), tempDir->filePath(QStringLiteral("marker.png")), marker.callback(),
                    1, 6000, 0);
    QTRY_COMPARE(marker.count(), 1);
    QCOMPARE(later.count(), 0);
    QCOMPARE(calls.count(), wentOut);
    QCOMPARE(int(server->seen().size()), wentOut + 1);
    QCOMPARE(pauses(), 1);
    QCOMPARE(int(fromLibrary(log).size()), wentOut + 1);
}

void tst_Netrove::waitingCallersOfOnePictureShareOnePlaceInTheQueue() {
    // While six transfers hold the host, refreshes ask for the same picture again and again: it waits as
    // one transfer, goes out once, and every caller hears of it.
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder holding;
    for (int i = 0; i < 6; ++i)
        downloader->download(server->url(QStringLiteral("/hang/%1").arg(i)),
                             tempDir->filePath(QStringLiteral("h%1.png").arg(i)), holding.callback(), 1,
                             10000, 0);
    QTRY_COMPARE(server->hanging.load(), 6);
    CallRecorder calls;
    for (int i = 0; i < 50; ++i)
        downloader->download(server->url("/file"), avatarPath(), calls.callback(), 1, 6000, 0);
    server->release();
    QTRY_COMPARE(calls.count(), 50);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(calls.at(i).code, 0);
    int fileRequests = 0;
    for (const RecordingServer::Seen& seen : server->seen())
        fileRequests += seen.path == "/file" ? 1 : 0;
    QCOMPARE(fileRequests, 1);
}

void tst_Netrove::deletingTheDownloaderWhileFilesAreWrittenIsSafe() {
    // Files are written and renamed on the downloader's own thread. Deleting the downloader as soon as the
    // first picture is in, with the others being written or waiting to be, calls nothing more and leaves
    // no unfinished file behind: each picture is whole or absent.
    constexpr int pictures = 40;
    auto* downloader = newDownloader();
    CallRecorder calls;
    for (int i = 0; i < pictures; ++i)
        downloader->download(server->url("/file"), tempDir->filePath(QStringLiteral("%1.png").arg(i)),
                             calls.callback(), 1, 6000, 0);
    QTRY_VERIFY(calls.count() >= 1);
    delete downloader;
    const int delivered = calls.count();

    std::unique_ptr<HttpRequester> other(newRequester());
    CallRecorder marker;
    other->request(7, "/echo", {}, marker.callback(), 1, 3000);
    QTRY_COMPARE(marker.count(), 1);
    QCOMPARE(calls.count(), delivered);
    for (int i = 0; i < delivered; ++i)
        QCOMPARE(calls.at(i).thread, QThread::currentThread());
    for (const QString& name : filesInTempDir()) {
        QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));
        QVERIFY(readFile(tempDir->filePath(name)) == fileBody());
    }
}

void tst_Netrove::answerPastTheCapOrCutShortFailsTheRequest_data() {
    // Answers that must not reach the caller: ones that inflate past 8 MiB (the bombs are 204 KB and
    // 200 KB of gzip and zlib for 200 MB), a plain one past the cap, and one that stops short of its
    // Content-Length.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("bomb");
    QTest::addRow("gzip bomb") << "/gzip-bomb" << int(ErrorAnswerTooLarge) << true;
    QTest::addRow("deflate bomb") << "/deflate-bomb" << int(ErrorAnswerTooLarge) << true;
    QTest::addRow("plain answer past the cap") << "/big-answer" << int(ErrorAnswerTooLarge) << false;
    QTest::addRow("shorter than its Content-Length") << "/cut" << int(ErrorNetwork) << false;
    QTest::addRow("compressed, shorter than its Content-Length") << "/cut-gzip" << int(ErrorNetwork) << false;
}

void tst_Netrove::answerPastTheCapOrCutShortFailsTheRequest() {
    QFETCH(QString, path);
    QFETCH(int, code);
    QFETCH(bool, bomb);
    LogCapture log;
    std::unique_ptr<HttpRequester> requester(newRequester());
    CallRecorder calls;
    requester->request(7, path, {}, calls.callback(), 1, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(calls.count(), 1, 20000);
    QCOMPARE(calls.last().code, code);
    // The exchange is over: the server sees its client gone before the bomb was all out.
    if (bomb)
        QTRY_VERIFY(server->abandoned.load());
    for (const LogCapture::Record& record : fromLibrary(log))
        QVERIFY2(record.text.size() < maxLoggedText, record.text.substr(0, 200).c_str());
}

void tst_Netrove::compressedAnswerUpToTheCapArrivesWhole() {
    std::unique_ptr<HttpRequester> requester(newRequester());
    CallRecorder calls;
    requester->request(7, "/gzip-cap", {}, calls.callback(), 1, 6000);
    QTRY_COMPARE_WITH_TIMEOUT(calls.count(), 1, 20000);
    QCOMPARE(calls.last().code, 0);
    QCOMPARE(calls.last().data.size(), int(answerCap));
    QVERIFY(calls.last().data == QString(int(answerCap), QLatin1Char('c')));
}

void tst_Netrove::downloadWritesWholeBody_data() {
    // A plain body, one reached through an http redirect, and the largest body that is still allowed.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("plain") << "/file" << fileBody();
    QTest::addRow("after redirect to http") << "/redirect-http" << fileBody();
    QTest::addRow("exactly the size cap") << "/exact-cap" << QByteArray(int(bodyCap), 'c');
}

void tst_Netrove::downloadWritesWholeBody() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    writeFile(avatarPath(), "old picture");
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder calls;
    downloader->download(server->url(path), avatarPath(), calls.callback(), 1, 6000, 0);
    QTRY_COMPARE(calls.count(), 1);
    QCOMPARE(calls.last().code, 0);
    QCOMPARE(calls.last().thread, QThread::currentThread());
    QVERIFY(readFile(avatarPath()) == body);
    QCOMPARE(filesInTempDir(), QStringList{"815.png"});
}

void tst_Netrove::downloadReplacesEarlierFileOnlyWhenComplete() {
    writeFile(avatarPath(), "old picture");
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder calls;
    downloader->download(server->url("/slow-file"), avatarPath(), calls.callback(), 1, 6000, 0);
    QTRY_VERIFY(server->firstHalfSent.load());
    // Half the body has arrived once the library holds a file open in the picture's folder (an unnamed one on
    // Linux, where QSaveFile uses O_TMPFILE); the picture itself is untouched.
    QTRY_COMPARE(openFilesIn(tempDir->path()), 1);
    QCOMPARE(readFile(avatarPath()), QByteArray("old picture"));
    QCOMPARE(calls.count(), 0);

    server->release();
    QTRY_COMPARE(calls.count(), 1);
    QCOMPARE(calls.last().code, 0);
    QVERIFY(readFile(avatarPath()) == fileBody());
    QCOMPARE(filesInTempDir(), QStringList{"815.png"});
}

void tst_Netrove::failedDownloadKeepsEarlierFile_data() {
    // One row per way a download can fail after it reached the network.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("code");
    QTest::addRow("not found") << "/status/404" << 6000 << 404;
    QTest::addRow("server error") << "/status/500" << 6000 << 500;
    QTest::addRow("connection cut") << "/cut" << 6000 << int(ErrorNetwork);
    QTest::addRow("declared over the cap") << "/big-declared" << 6000 << int(ErrorTooLarge);
    QTest::addRow("streamed over the cap") << "/big-chunked" << 6000 << int(ErrorTooLarge);
    QTest::addRow("redirect to file") << "/redirect-file" << 6000 << int(ErrorRefusedUrl);
    QTest::addRow("redirect loop") << "/redirect-loop" << 6000 << int(ErrorTooManyRedirects);
    QTest::addRow("no answer in time") << "/hang" << 300 << int(ErrorTimeout);
    // 2 MB of gzip that inflate to 2 GB, sent whatever the request asked for.
    QTest::addRow("gzip bomb") << "/picture-bomb" << 6000 << int(ErrorTooLarge);
}

void tst_Netrove::failedDownloadKeepsEarlierFile() {
    QFETCH(QString, path);
    QFETCH(int, timeoutMs);
    QFETCH(int, code);
    writeFile(avatarPath(), "old picture");
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder calls;
    downloader->download(server->url(path), avatarPath(), calls.callback(), 1, timeoutMs, 0);
    QTRY_COMPARE(calls.count(), 1);
    QCOMPARE(calls.last().code, code);
    QCOMPARE(readFile(avatarPath()), QByteArray("old picture"));
    QCOMPARE(filesInTempDir(), QStringList{"815.png"});
    if (path == "/redirect-loop")
        QCOMPARE(int(server->seen().size()), 1 + Limits::maxRedirects);
    if (path == "/picture-bomb")
        QTRY_VERIFY(server->abandoned.load());
}

void tst_Netrove::unfetchableUrlIsRefusedWithoutTouchingFile_data() {
    // Schemes Qt would happily read (local files, embedded resources, inline data) and inputs without a
    // scheme.
    QTest::addColumn<QString>("url");
    QTest::addRow("empty") << QString();
    QTest::addRow("file") << QStringLiteral("file:///etc/hostname");
    QTest::addRow("qrc") << QStringLiteral("qrc:/default/close.png");
    QTest::addRow("data") << QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
    QTest::addRow("ftp") << QStringLiteral("ftp://127.0.0.1/a.png");
    QTest::addRow("relative") << QStringLiteral("pictures/a.png");
}

void tst_Netrove::unfetchableUrlIsRefusedWithoutTouchingFile() {
    QFETCH(QString, url);
    writeFile(avatarPath(), "old picture");
    const QString absentPath = tempDir->filePath(QStringLiteral("0.png"));
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder calls;
    downloader->download(url, avatarPath(), calls.callback(), 1, 6000, 0);
    downloader->download(url, absentPath, calls.callback(), 1, 6000, 0);
    QCOMPARE(calls.count(), 0);
    QTRY_COMPARE(calls.count(), 2);
    QCOMPARE(calls.at(0).code, int(ErrorRefusedUrl));
    QCOMPARE(calls.at(1).code, int(ErrorRefusedUrl));
    QCOMPARE(readFile(avatarPath()), QByteArray("old picture"));
    QCOMPARE(filesInTempDir(), QStringList{"815.png"});
}

void tst_Netrove::plantedLinkIsReplacedAndItsTargetUntouched_data() {
    // Another user of a shared temporary folder plants the picture's name as a link: to a file of the
    // streamer's, or to a name where nothing is yet (which writing through the link would create).
    QTest::addColumn<bool>("targetExists");
    QTest::addRow("link to a file of the streamer's") << true;
    QTest::addRow("link to a missing file") << false;
}

void tst_Netrove::plantedLinkIsReplacedAndItsTargetUntouched() {
    QFETCH(bool, targetExists);
    QTemporaryDir streamersDir;
    QVERIFY(streamersDir.isValid());
    const QString target = streamersDir.filePath(QStringLiteral("notes.txt"));
    if (targetExists)
        writeFile(target, "the streamer's own notes");
    QVERIFY(QFile::link(target, avatarPath()));

    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder calls;
    downloader->download(server->url("/file"), avatarPath(), calls.callback(), 1, 6000, 0);
    QTRY_COMPARE(calls.count(), 1);
    QCOMPARE(calls.last().code, 0);
    const QFileInfo picture(avatarPath());
    QVERIFY(!picture.isSymLink());
    QVERIFY(picture.isFile());
    QVERIFY(readFile(avatarPath()) == fileBody());
    if (targetExists)
        QCOMPARE(readFile(target), QByteArray("the streamer's own notes"));
    else
        QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(filesInTempDir(), QStringList{"815.png"});
}

void tst_Netrove::picturesAreAskedForUnencoded() {
    // Pictures are compressed already; an encoded answer is one that Qt would inflate ahead of any cap.
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder calls;
    downloader->download(server->url("/file"), avatarPath(), calls.callback(), 1, 6000, 0);
    QTRY_COMPARE(calls.count(), 1);
    const auto seen = server->seen();
    QCOMPARE(int(seen.size()), 1);
    QCOMPARE(QString::fromStdString(seen[0].acceptEncoding), QStringLiteral("identity"));
}

void tst_Netrove::logRecordsNameTheirSourceFromTheTreeRoot_data() {
    // Log readers match records by path, which must not depend on where the tree was built.
    QTest::addColumn<bool>("download");
    QTest::addColumn<QString>("file");
    QTest::addRow("request") << false << "platform/netrove/httprequesterimpl.cpp";
    QTest::addRow("download") << true << "platform/netrove/httpdownloaderimpl.cpp";
}

void tst_Netrove::logRecordsNameTheirSourceFromTheTreeRoot() {
    QFETCH(bool, download);
    QFETCH(QString, file);
    LogCapture log;
    std::unique_ptr<HttpRequester> requester(newRequester());
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder calls;
    if (download)
        downloader->download(server->url("/status/404"), avatarPath(), calls.callback(), 1, 3000, 0);
    else
        requester->request(7, "/status/404", {}, calls.callback(), 1, 3000);
    QTRY_COMPARE(calls.count(), 1);
    const auto records = fromLibrary(log);
    QCOMPARE(int(records.size()), 1);
    QCOMPARE(QString::fromStdString(records[0].file), file);
}

void tst_Netrove::everyFailureLeavesOneWarningRecord_data() {
    // One row per way an exchange fails after it was asked for. Downloads of one picture into one file
    // that are in flight together fail together: one record for the answer, a delivery for every caller.
    QTest::addColumn<bool>("download");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("localName");
    QTest::addColumn<int>("callers");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("code");
    QTest::addRow("request refused") << false << "/status/404" << QString() << 1 << 3000 << 404;
    QTest::addRow("request unanswered") << false << "/hang" << QString() << 1 << 200 << int(ErrorTimeout);
    QTest::addRow("request answer past the cap")
        << false << "/big-answer" << QString() << 1 << 3000 << int(ErrorAnswerTooLarge);
    QTest::addRow("request answer cut short")
        << false << "/cut" << QString() << 1 << 3000 << int(ErrorNetwork);
    QTest::addRow("picture refused, three callers") << true << "/status/500"
                                                    << "815.png" << 3 << 6000 << 500;
    QTest::addRow("redirect refused") << true << "/redirect-file"
                                      << "815.png" << 1 << 6000 << int(ErrorRefusedUrl);
    QTest::addRow("picture past the cap, two callers") << true << "/big-chunked"
                                                       << "815.png" << 2 << 6000 << int(ErrorTooLarge);
    QTest::addRow("write into a missing folder") << true << "/file"
                                                 << "missing/815.png" << 1 << 6000 << int(ErrorLocalFile);
    QTest::addRow("a folder at the picture's name") << true << "/file"
                                                    << "folder.png" << 1 << 6000 << int(ErrorLocalFile);
}

void tst_Netrove::everyFailureLeavesOneWarningRecord() {
    QFETCH(bool, download);
    QFETCH(QString, path);
    QFETCH(QString, localName);
    QFETCH(int, callers);
    QFETCH(int, timeoutMs);
    QFETCH(int, code);
    QVERIFY(QDir(tempDir->path()).mkdir(QStringLiteral("folder.png")));
    LogCapture log;
    std::unique_ptr<HttpRequester> requester(newRequester());
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    CallRecorder calls;
    for (int i = 0; i < callers; ++i) {
        if (download)
            downloader->download(server->url(path), tempDir->filePath(localName), calls.callback(), 1,
                                 timeoutMs, 0);
        else
            requester->request(7, path, {}, calls.callback(), 1, timeoutMs);
    }
    QTRY_COMPARE(calls.count(), callers);
    for (int i = 0; i < callers; ++i)
        QCOMPARE(calls.at(i).code, code);
    // Deliveries still queued would show up as extra calls here.
    CallRecorder marker;
    requester->request(7, "/echo", {}, marker.callback(), 1, 3000);
    QTRY_COMPARE(marker.count(), 1);
    QCOMPARE(calls.count(), callers);

    const auto records = fromLibrary(log);
    QCOMPARE(int(records.size()), 1);
    const LogCapture::Record& record = records[0];
    QCOMPARE(record.level, int(kx::LoglevelWarning));
    QVERIFY2(record.text.find(path.toStdString()) != std::string::npos, record.text.c_str());
    QVERIFY2(record.text.find("code " + std::to_string(code)) != std::string::npos, record.text.c_str());
    QVERIFY2(record.text.find(token.toStdString()) == std::string::npos, record.text.c_str());
    QVERIFY(record.text.size() < maxLoggedText);
}

QTEST_GUILESS_MAIN(tst_Netrove)

#include "tst_netrove.moc"
