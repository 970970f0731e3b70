#include "avatarpainter.h"
#include "sandboxserver.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString token = QStringLiteral("streamer-token-for-tests");
const QString configPath = QStringLiteral("/quenzo/gappserv/paidMessage/getConfig");
const QString switchPath = QStringLiteral("/quenzo/gappserv/paidMessage/setSwitch");
const QString listPath = QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage");

struct Answer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QJsonObject envelope;
    QByteArray raw;
};

} // namespace

class tst_SandboxServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void configAndListAnswerInEnvelope();
    void listEntriesPointAtDrawnAvatars();
    void badRequestsAreRefusedWithMessage_data();
    void badRequestsAreRefusedWithMessage();
    void switchingNeedsStreamerTokenAndEnoughFans_data();
    void switchingNeedsStreamerTokenAndEnoughFans();
    void pinEndpointAddsMessageAndTellsGuiThread();
    void failingServerAnswersHttp500();
    void slowServerAnswersNoEarlierThanItsDelay();
    void stopEndsDelayedAnswersAndRestartKeepsPort();

private:
    Answer send(const QByteArray& method, const QString& path, const QByteArray& body,
                const QByteArray& authorization = QByteArray());
    Answer post(const QString& path, const QJsonObject& params,
                const QByteArray& authorization = QByteArray());

    QNetworkAccessManager network;
    SandboxServer* server = nullptr;
};

void tst_SandboxServer::init() {
    server = new SandboxServer(this);
    server->setStreamer(815, token);
    QVERIFY(server->start());
}

void tst_SandboxServer::cleanup() {
    delete server;
    server = nullptr;
}

Answer tst_SandboxServer::send(const QByteArray& method, const QString& path, const QByteArray& body,
                               const QByteArray& authorization) {
    QNetworkRequest request(QUrl(server->baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(15000);
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.raw = reply->readAll();
    answer.envelope = QJsonDocument::fromJson(answer.raw).object();
    reply->deleteLater();
    return answer;
}

Answer tst_SandboxServer::post(const QString& path, const QJsonObject& params,
                               const QByteArray& authorization) {
    return send("POST", path, QJsonDocument(params).toJson(QJsonDocument::Compact), authorization);
}

void tst_SandboxServer::configAndListAnswerInEnvelope() {
    const Answer config = post(configPath, {{"host_id", "815"}});
    QCOMPARE(config.status, 200);
    QCOMPARE(config.envelope.value("code").toVariant(), QVariant(0));
    QCOMPARE(config.envelope.value("body").toObject().value("switch").toInt(-1), 1);

    const Answer list = post(listPath, {{"room_id", 815}});
    QCOMPARE(list.envelope.value("code").toVariant(), QVariant(0));
    const QJsonArray entries = list.envelope.value("body").toObject().value("message_list").toArray();
    const QList<SandboxMessage> expected = server->messages();
    QCOMPARE(entries.size(), expected.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        QCOMPARE(entry.value("msg_id").toString(), expected.at(i).msgId);
        QVERIFY(entry.value("msg").isString());
        QVERIFY(entry.value("user_name").isString());
        QVERIFY(entry.value("user_img").isString());
        QCOMPARE(entry.value("user_id").toInt(), expected.at(i).userId);
        QCOMPARE(entry.value("coins").toInt(), expected.at(i).coins);
    }
}

void tst_SandboxServer::listEntriesPointAtDrawnAvatars() {
    const Answer list = post(listPath, {{"room_id", 815}});
    const QJsonObject entry =
        list.envelope.value("body").toObject().value("message_list").toArray().at(0).toObject();
    const QString address = entry.value("user_img").toString();
    QVERIFY2(address.startsWith(server->baseUrl() + "/avatars/"), qPrintable(address));

    const Answer avatar = send("GET", address.mid(server->baseUrl().size()), QByteArray());
    QCOMPARE(avatar.status, 200);
    const QImage image = QImage::fromData(avatar.raw, "PNG");
    QCOMPARE(image.size(), QSize(AvatarPainter::size, AvatarPainter::size));
    // Inside the disc, above the initial; the corner lies outside the disc.
    const QColor disc = image.pixelColor(AvatarPainter::size / 2, AvatarPainter::size / 8);
    QCOMPARE(disc.rgb(), AvatarPainter::discColor(entry.value("user_id").toInt()).rgb());
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QVERIFY(AvatarPainter::discColor(1201) != AvatarPainter::discColor(1202));
}

void tst_SandboxServer::badRequestsAreRefusedWithMessage_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    // One row per way a caller can get the request wrong: method, body, and each parameter's presence and
    // type, for the service and the pin endpoint alike.
    QTest::addRow("GET on a service path") << QByteArray("GET") << configPath << QByteArray() << 405;
    QTest::addRow("PUT on the pin endpoint")
        << QByteArray("PUT") << "/sandbox/pin" << QByteArray("{}") << 405;
    QTest::addRow("body not JSON") << QByteArray("POST") << configPath << QByteArray("host_id=815") << 400;
    QTest::addRow("body a JSON array") << QByteArray("POST") << listPath << QByteArray("[815]") << 400;
    QTest::addRow("empty body") << QByteArray("POST") << switchPath << QByteArray() << 400;
    QTest::addRow("host_id missing") << QByteArray("POST") << configPath << QByteArray("{}") << 400;
    QTest::addRow("host_id as number")
        << QByteArray("POST") << configPath << QByteArray(R"({"host_id":815})") << 400;
    QTest::addRow("room_id as string")
        << QByteArray("POST") << listPath << QByteArray(R"({"room_id":"815"})") << 400;
    QTest::addRow("room_id a fraction")
        << QByteArray("POST") << listPath << QByteArray(R"({"room_id":815.5})") << 400;
    QTest::addRow("switch out of range")
        << QByteArray("POST") << switchPath << QByteArray(R"({"switch":2})") << 400;
    QTest::addRow("switch as bool") << QByteArray("POST") << switchPath << QByteArray(R"({"switch":true})")
                                    << 400;
    QTest::addRow("pin without coins") << QByteArray("POST") << "/sandbox/pin"
                                       << QByteArray(R"({"user_id":7,"user_name":"a","msg":"b"})") << 400;
    QTest::addRow("pin coins as string")
        << QByteArray("POST") << "/sandbox/pin"
        << QByteArray(R"({"user_id":7,"user_name":"a","msg":"b","coins":"5"})") << 400;
    QTest::addRow("pin with empty text")
        << QByteArray("POST") << "/sandbox/pin"
        << QByteArray(R"({"user_id":7,"user_name":"a","msg":"","coins":5})") << 400;
}

void tst_SandboxServer::badRequestsAreRefusedWithMessage() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    const int before = server->messages().size();
    const Answer answer = send(method, path, body, "Bearer " + token.toUtf8());
    QCOMPARE(answer.status, status);
    QVERIFY(answer.envelope.value("code").toInt() != 0);
    QVERIFY2(!answer.envelope.value("message").toString().isEmpty(), answer.raw.constData());
    QCOMPARE(server->messages().size(), before);
    QVERIFY(server->switchOn());
    // Still serving.
    QCOMPARE(post(configPath, {{"host_id", "815"}}).envelope.value("code").toInt(-1), 0);
}

void tst_SandboxServer::switchingNeedsStreamerTokenAndEnoughFans_data() {
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<bool>("startOn");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("fans");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("endOn");

    const QByteArray streamer = "Bearer " + token.toUtf8();
    // The token decides who may switch at all; the fan count only stops switching on, and is checked at
    // the threshold itself.
    QTest::addRow("streamer switches off") << streamer << true << 0 << 1500 << 0 << QString() << false;
    QTest::addRow("streamer switches on at 1000 fans")
        << streamer << false << 1 << 1000 << 0 << QString() << true;
    QTest::addRow("streamer below the threshold")
        << streamer << false << 1 << 999 << 1001 << QStringLiteral("粉丝数达到1000人才可以开启付费留言")
        << false;
    QTest::addRow("switching off below the threshold")
        << streamer << true << 0 << 10 << 0 << QString() << false;
    QTest::addRow("another token") << QByteArray("Bearer someone-else") << true << 0 << 1500 << 403
                                   << QStringLiteral("无权操作该直播间，请重新登录") << true;
    QTest::addRow("no authorization")
        << QByteArray() << true << 0 << 1500 << 403 << QStringLiteral("无权操作该直播间，请重新登录") << true;
    QTest::addRow("token without Bearer") << token.toUtf8() << true << 0 << 1500 << 403
                                          << QStringLiteral("无权操作该直播间，请重新登录") << true;
    QTest::addRow("token prefix only") << QByteArray("Bearer " + token.left(5).toUtf8()) << true << 0 << 1500
                                       << 403 << QStringLiteral("无权操作该直播间，请重新登录") << true;
}

void tst_SandboxServer::switchingNeedsStreamerTokenAndEnoughFans() {
    QFETCH(QByteArray, authorization);
    QFETCH(bool, startOn);
    QFETCH(int, value);
    QFETCH(int, fans);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, endOn);

    if (!startOn)
        QCOMPARE(
            post(switchPath, {{"switch", 0}}, "Bearer " + token.toUtf8()).envelope.value("code").toInt(-1),
            0);
    server->setFanCount(fans);
    const Answer answer = post(switchPath, {{"switch", value}}, authorization);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.envelope.value("code").toInt(-1), code);
    if (!message.isEmpty())
        QCOMPARE(answer.envelope.value("message").toString(), message);
    QCOMPARE(server->switchOn(), endOn);
    QCOMPARE(
        post(configPath, {{"host_id", "815"}}).envelope.value("body").toObject().value("switch").toInt(-1),
        endOn ? 1 : 0);
}

void tst_SandboxServer::pinEndpointAddsMessageAndTellsGuiThread() {
    QSignalSpy pinned(server, &SandboxServer::sglPinned);
    const Answer answer =
        post("/sandbox/pin", {{"user_id", 3001}, {"user_name", "Bob"}, {"msg", "hi"}, {"coins", 9}});
    QCOMPARE(answer.envelope.value("code").toInt(-1), 0);
    const QString msgId = answer.envelope.value("body").toObject().value("msg_id").toString();
    QVERIFY(!msgId.isEmpty());
    QTRY_COMPARE(pinned.count(), 1);
    QCOMPARE(pinned.at(0).at(0).toString(), msgId);

    const QJsonArray entries =
        post(listPath, {{"room_id", 815}}).envelope.value("body").toObject().value("message_list").toArray();
    const QJsonObject last = entries.last().toObject();
    QCOMPARE(last.value("msg_id").toString(), msgId);
    QCOMPARE(last.value("user_name").toString(), QStringLiteral("Bob"));
    QCOMPARE(last.value("coins").toInt(), 9);
}

void tst_SandboxServer::failingServerAnswersHttp500() {
    server->setFailing(true);
    const Answer answer = post(configPath, {{"host_id", "815"}});
    QCOMPARE(answer.status, 500);
    server->setFailing(false);
    QCOMPARE(post(configPath, {{"host_id", "815"}}).status, 200);
}

void tst_SandboxServer::slowServerAnswersNoEarlierThanItsDelay() {
    server->setDelayMs(300);
    QElapsedTimer clock;
    clock.start();
    const Answer answer = post(configPath, {{"host_id", "815"}});
    QCOMPARE(answer.envelope.value("code").toInt(-1), 0);
    QVERIFY(clock.elapsed() >= 300);
}

void tst_SandboxServer::stopEndsDelayedAnswersAndRestartKeepsPort() {
    const quint16 port = server->port();
    server->setDelayMs(60000);
    QNetworkRequest request(QUrl(server->baseUrl() + configPath));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply* reply = network.post(request, QByteArray(R"({"host_id":"815"})"));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QSignalSpy uploaded(reply, &QNetworkReply::uploadProgress);
    // Stop once the request is on its way, so that its handler is (about to be) holding back the answer.
    QVERIFY(uploaded.wait(15000));

    server->stop();
    QVERIFY(!server->isRunning());
    QVERIFY(finished.count() == 1 || finished.wait(15000));
    reply->deleteLater();

    server->setDelayMs(0);
    QVERIFY(server->start());
    QCOMPARE(server->port(), port);
    QCOMPARE(post(configPath, {{"host_id", "815"}}).envelope.value("code").toInt(-1), 0);
}

QTEST_MAIN(tst_SandboxServer)
#include "tst_sandboxserver.moc"
