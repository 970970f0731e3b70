/*
 * Starts a listening sandbox server for each test, posts JSON to it over HTTP and checks the reply
 * together with the server's own state. Every request goes through post, which waits for the reply
 * and reduces it to a status, a network error and the JSON envelope. The server lives in the
 * test's process, so its getters can be read as soon as the reply is in. Signals of the room and
 * the server may come later than the reply, so tests watch them with spies and retrying checks.
 */
#include "deveventhub.h"
#include "liveroom.h"
#include "logcapture.h"
#include "sandboxroom.h"
#include "sandboxserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString configPath = QStringLiteral("/quenzo/gappserv/paidMessage/getConfig");

struct Answer {
    // Stays 0 when no HTTP status arrived, as when the client gives up first.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QJsonObject envelope;
};

} // namespace

// The sandbox's own endpoints, over loopback HTTP as scripts and the soak use them: each does what the
// host window does, and the live room tells the plugin of what changed the room.
class tst_SandboxApi : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void settingsEndpointsChangeTheSandbox_data();
    void settingsEndpointsChangeTheSandbox();
    void recallRemovesTheMessageAndTheRoomAnnouncesIt();
    void failNextFailsThatManyServiceAnswers_data();
    void failNextFailsThatManyServiceAnswers();
    void ownEndpointsAnswerWhileTheServiceMisbehaves();
    void resetBringsBackTheSampleRoomAndTheRoomAnnouncesIt();

private:
    Answer post(const QString& path, const QByteArray& body, int timeoutMs = 15000);

    QNetworkAccessManager network;
    std::unique_ptr<LogCapture> log;
    std::shared_ptr<DevEventHub> hub;
    // Both this and the room have the test object as parent, but that object outlives every test,
    // so cleanup deletes them itself.
    SandboxServer* server = nullptr;
    LiveRoom* room = nullptr;
};

void tst_SandboxApi::init() {
    // Comes first, so that records written while the rest is set up are captured too.
    log = std::make_unique<LogCapture>();
    hub = std::make_shared<DevEventHub>();
    server = new SandboxServer(this);
    server->setStreamer(815, QStringLiteral("token-of-tst-sandboxapi"));
    room = new LiveRoom(hub, server, this);
    // A failure here makes Qt Test skip the test function, so no test posts to a server that is
    // not listening.
    QVERIFY(server->start());
}

void tst_SandboxApi::cleanup() {
    // The room goes before the server it was given a pointer to. The log goes last, so that it
    // still captures what the teardown writes.
    delete room;
    delete server;
    room = nullptr;
    server = nullptr;
    log.reset();
}

Answer tst_SandboxApi::post(const QString& path, const QByteArray& body, int timeoutMs) {
    // The base URL is read on each call, because every test has a new server.
    QNetworkRequest request(QUrl(server->baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("X-Sandbox-Client", "tst_sandboxapi");
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // The transfer timeout aborts the reply, which also emits finished. Waiting 15 seconds longer
    // than that lets the abort end the wait: with a timeout of 1000 ms, the spy would give up only
    // after 16000. The check before it avoids waiting for a signal that has already been emitted.
    if (!reply->isFinished())
        finished.wait(timeoutMs + 15000);
    Answer answer;
    // A missing attribute converts to 0, which is how a reply without a status is recognised.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.envelope = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

// The delay, fans and failing columns hold the state expected afterwards, not the values sent. A
// refused request therefore expects the defaults: no delay, the default fan count and not failing.
void tst_SandboxApi::settingsEndpointsChangeTheSandbox_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("fans");
    QTest::addColumn<bool>("failing");

    const int fans = SandboxServer::defaultFanCount;
    QTest::addRow("delay") << "/sandbox/delay" << QByteArray(R"({"ms":250})") << 200 << 250 << fans << false;
    // One millisecond over the 60000 in a minute.
    QTest::addRow("delay past a minute")
        << "/sandbox/delay" << QByteArray(R"({"ms":60001})") << 400 << 0 << fans << false;
    QTest::addRow("delay below zero")
        << "/sandbox/delay" << QByteArray(R"({"ms":-1})") << 400 << 0 << fans << false;
    QTest::addRow("fans below the threshold")
        << "/sandbox/fans" << QByteArray(R"({"count":500})") << 200 << 0 << 500 << false;
    QTest::addRow("fans not a number")
        << "/sandbox/fans" << QByteArray(R"({"count":"many"})") << 400 << 0 << fans << false;
    QTest::addRow("failing from now on")
        << "/sandbox/fail" << QByteArray(R"({"always":true})") << 200 << 0 << fans << true;
    QTest::addRow("failing with a status that is no failure")
        << "/sandbox/fail" << QByteArray(R"({"count":1,"status":200})") << 400 << 0 << fans << false;
    QTest::addRow("failing a negative number of answers")
        << "/sandbox/fail" << QByteArray(R"({"count":-1})") << 400 << 0 << fans << false;
    QTest::addRow("recall of no current message")
        << "/sandbox/recall" << QByteArray(R"({"msg_id":"m9"})") << 404 << 0 << fans << false;
    QTest::addRow("recall without an id")
        << "/sandbox/recall" << QByteArray("{}") << 400 << 0 << fans << false;
}

void tst_SandboxApi::settingsEndpointsChangeTheSandbox() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, delay);
    QFETCH(int, fans);
    QFETCH(bool, failing);

    const Answer answer = post(path, body);
    QCOMPARE(answer.status, status);
    // The envelope repeats a failure's HTTP status as its code and has 0 for success, so a 404
    // carries code 404. The -1 keeps a missing code from passing as success.
    QCOMPARE(answer.envelope.value("code").toInt(-1), status == 200 ? 0 : status);
    // All three settings are compared in every row, so a request that changes the wrong one is
    // caught as well.
    QCOMPARE(server->delayMs(), delay);
    QCOMPARE(server->fanCount(), fans);
    QCOMPARE(server->isFailing(), failing);
    // The sample room's five messages: neither a settings change nor a refused recall may touch
    // them.
    QCOMPARE(server->messages().size(), 5);
}

void tst_SandboxApi::recallRemovesTheMessageAndTheRoomAnnouncesIt() {
    const SandboxMessage pinned = server->pin(7, QStringLiteral("Bob"), QStringLiteral("hi"), 5);
    QSignalSpy announced(room, &LiveRoom::sglAnnounced);

    const Answer answer = post(QStringLiteral("/sandbox/recall"),
                               QJsonDocument(QJsonObject{{"msg_id", pinned.msgId}}).toJson());
    QCOMPARE(answer.envelope.value("code").toInt(-1), 0);
    for (const SandboxMessage& message : server->messages())
        QVERIFY(message.msgId != pinned.msgId);
    // The pin's own announcement comes first; the recall's carries the message, as the plugin's own does.
    QTRY_VERIFY(!announced.isEmpty() && announced.last().at(0).toJsonObject().value("cmd").toString() ==
                                            QLatin1String("onRecallMsg"));
    const QJsonObject recalled = announced.last().at(0).toJsonObject();
    // Compared as a whole object, so any field that is missing, added or different fails the test.
    QCOMPARE(recalled.value("msg_data").toObject(), pinned.toRecallData());

    // The same id again: nothing left to recall.
    QCOMPARE(
        post(QStringLiteral("/sandbox/recall"), QJsonDocument(QJsonObject{{"msg_id", pinned.msgId}}).toJson())
            .status,
        404);
}

void tst_SandboxApi::failNextFailsThatManyServiceAnswers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("status");

    QTest::addRow("two with 503") << QByteArray(R"({"count":2,"status":503})") << 2 << 503;
    QTest::addRow("one with the default 500") << QByteArray(R"({"count":1})") << 1 << 500;
    // The client gives up first: no status arrives.
    QTest::addRow("one time-out") << QByteArray(R"({"count":1,"timeout":true})") << 1 << 0;
}

void tst_SandboxApi::failNextFailsThatManyServiceAnswers() {
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    QFETCH(int, status);

    QCOMPARE(post(QStringLiteral("/sandbox/fail"), body).status, 200);
    const QByteArray config = R"({"host_id":"815"})";
    for (int i = 0; i < count; ++i) {
        // The time-out row gives up after one second to keep the test short; the other rows use
        // the usual limit.
        const Answer failed = post(configPath, config, status == 0 ? 1000 : 15000);
        QCOMPARE(failed.status, status);
        // A status of 0 could also mean a failed connection; this error shows that the client
        // cancelled the request.
        if (status == 0)
            QCOMPARE(failed.error, QNetworkReply::OperationCanceledError);
    }
    // The same request now succeeds, so the count is exact: with two failures ordered, the third
    // answer is a 200. It also shows that the reply to the order itself did not use one up.
    const Answer next = post(configPath, config);
    QCOMPARE(next.status, 200);
    QCOMPARE(next.envelope.value("code").toInt(-1), 0);
}

void tst_SandboxApi::ownEndpointsAnswerWhileTheServiceMisbehaves() {
    server->setFailing(true);
    // Far beyond the 15 seconds that post waits: an endpoint of the sandbox's own that was held up
    // by this delay would end with status 0 instead of 200.
    server->setDelayMs(60000);
    const Answer pinned = post(QStringLiteral("/sandbox/pin"),
                               R"({"user_id":7,"user_name":"Bob","msg":"still here","coins":5})");
    QCOMPARE(pinned.status, 200);
    QCOMPARE(pinned.envelope.value("code").toInt(-1), 0);
    // Both settings have to be undone before the last request, which would otherwise time out or
    // be answered with a failure.
    QCOMPARE(post(QStringLiteral("/sandbox/delay"), R"({"ms":0})").status, 200);
    QCOMPARE(post(QStringLiteral("/sandbox/fail"), R"({"always":false})").status, 200);
    QCOMPARE(post(configPath, R"({"host_id":"815"})").status, 200);
}

void tst_SandboxApi::resetBringsBackTheSampleRoomAndTheRoomAnnouncesIt() {
    // Three changes for the reset to undo: a sixth message, a lower fan count and three pending
    // failures. Each has its own check below.
    server->pin(7, QStringLiteral("Bob"), QStringLiteral("hi"), 5);
    server->setFanCount(10);
    server->failNext(3, 503);
    QSignalSpy reset(server, &SandboxServer::sglReset);
    QSignalSpy announced(room, &LiveRoom::sglAnnounced);

    QCOMPARE(post(QStringLiteral("/sandbox/reset"), "{}").envelope.value("code").toInt(-1), 0);
    QCOMPARE(server->messages().size(), 5);
    QCOMPARE(server->fanCount(), SandboxServer::defaultFanCount);
    // With any of the three failures still pending, this would return 503.
    QCOMPARE(post(configPath, R"({"host_id":"815"})").status, 200);
    QTRY_COMPARE(reset.size(), 1);
    // One announcement for the pin, one for the reset.
    const auto stickyChanges = [&announced] {
        // Counts only sticky notifications; an announcement without a runCmd gives an empty string
        // and adds nothing.
        int count = 0;
        for (const QList<QVariant>& arguments : announced)
            count += arguments.at(0).toJsonObject().value("runCmd").toString() == "sticky_paid_message";
        return count;
    };
    QTRY_COMPARE(stickyChanges(), 2);
}

QTEST_MAIN(tst_SandboxApi)
#include "tst_sandboxapi.moc"
