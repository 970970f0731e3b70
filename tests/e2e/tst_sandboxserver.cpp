/*
 * Runs a SandboxServer inside the test process and talks to it over real loopback connections,
 * checking HTTP status, JSON envelope, server state and log records. Each test starts with a fresh
 * server and log capture and ends with a search of the captured records for the streamer token.
 * Ordinary requests go through the network manager by way of post and send; requests that need
 * control over single bytes or over when the connection ends are written to sockets by hand. Log
 * records may arrive later than the answer they belong to, so tests either poll for them or make
 * one more exchange before counting.
 */
#include "avatarpainter.h"
#include "kxlog2.h"
#include "logcapture.h"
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
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

const QString token = QStringLiteral("streamer-token-for-tests");
const QString configPath = QStringLiteral("/quenzo/gappserv/paidMessage/getConfig");
const QString switchPath = QStringLiteral("/quenzo/gappserv/paidMessage/setSwitch");
const QString listPath = QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage");

// A status of 0 means that no HTTP answer was read. The envelope is empty when the body is not a
// JSON object, which is why callers read its code with toInt(-1): an absent code then differs from
// 0, the code of success.
struct Answer {
    int status = 0;
    // Filled in by send alone. An answer from sendRaw keeps NoError even when the connection
    // failed, so look at the status there.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QJsonObject envelope;
    QByteArray raw;
};

// How a client may send a body: with its length declared, with the length declared but the body held back
// until the server says to go on, in chunks, or without a length up to the end of its side of the connection.
enum class Sending { Declared, DeclaredAfterContinue, Chunked, UntilClosed };

// A pin as the host's form sends it, with a text of the given size.
// Threads of this process now.
int threadCount() {
    // Linux's own view of the process, so threads started by libraries count too. The result is -1
    // when the file cannot be opened or holds no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so the text is read to its end rather than by its
    // size.
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The prefix is 8 characters long: "Threads:\t12" leaves "\t12", which is trimmed and read
        // as 12.
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

// A valid pin whose text has exactly textBytes bytes, as an x takes one byte and no escaping. The
// JSON around it adds 50 bytes, so pinBody(10) is 60 bytes long and pinBody(maxBodyBytes) is
// already 50 past the limit.
QByteArray pinBody(int textBytes) {
    return QJsonDocument(QJsonObject{{"user_id", 7},
                                     {"user_name", "Bob"},
                                     {"msg", QString(textBytes, QLatin1Char('x'))},
                                     {"coins", 5}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Test data columns are kept by meta type, so the enum has to be declared before addColumn and
// QFETCH can use it. The macro specialises a Qt template and therefore stands outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Sending)

class tst_SandboxServer : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function and around each row of its data, so
    // no row sees the pins, switch or records of the one before.
    void init();
    void cleanup();
    void configAndListAnswerInEnvelope();
    void listEntriesPointAtDrawnAvatars();
    void badRequestsAreRefusedWithMessage_data();
    void badRequestsAreRefusedWithMessage();
    void bodyPastTheLimitIsRefusedHoweverItIsSent_data();
    void bodyPastTheLimitIsRefusedHoweverItIsSent();
    void jsonWithParametersInItsContentTypeIsServed();
    void switchingNeedsStreamerTokenAndEnoughFans_data();
    void switchingNeedsStreamerTokenAndEnoughFans();
    void pinEndpointAddsMessageAndTellsGuiThread();
    void failingServerAnswersHttp500();
    void slowServerAnswersNoEarlierThanItsDelay();
    void stopEndsDelayedAnswersAndRestartKeepsPort();
    void unfinishedHeadsDoNotHoldOffOtherClients_data();
    void unfinishedHeadsDoNotHoldOffOtherClients();
    void aBurstOfConnectionsIsServedByAFewThreads();
    void connectionsPastTheWaitingBoundAreClosed();
    void requestsForAnotherHostAreRefusedAndClosed_data();
    void requestsForAnotherHostAreRefusedAndClosed();
    void aRequestTricklingInIsDroppedAtItsDeadline();
    void whatAWebPageCouldSendIsRefused_data();
    void whatAWebPageCouldSendIsRefused();

private:
    // Blocks until the reply is finished, running the event loop meanwhile. Passing an empty
    // contentType leaves that header unset on the request, which is how a row asks for a request
    // without a type.
    Answer send(const QByteArray& method, const QString& path, const QByteArray& body,
                const QByteArray& authorization = QByteArray(),
                const QByteArray& contentType = QByteArray("application/json"));
    Answer post(const QString& path, const QJsonObject& params,
                const QByteArray& authorization = QByteArray());
    // Waits on the socket directly and runs no event loop, so work queued for the GUI thread stays
    // queued until the caller waits in some other way.
    Answer sendRaw(const QString& path, const QByteArray& body, Sending sending);
    // The request as it is, and everything the server sends until it closes the connection (which it
    // does after every answer, whether or not the client asks for it).
    QByteArray exchangeRaw(const QByteArray& request);
    QStringList recordsWith(int level, const QString& part);
    // True once a getConfig exchange has succeeded and a new record of it has appeared. The server
    // must be running and not set to fail. The call adds an information record, so counts of
    // warnings are not disturbed.
    bool servesAfterRecords();

    // Shared by all tests, unlike the server and the log, which are made anew each time.
    QNetworkAccessManager network;
    SandboxServer* server = nullptr;
    std::unique_ptr<LogCapture> log;
};

void tst_SandboxServer::init() {
    // The capture comes before the server, so that records written while the server is built and
    // started are caught as well.
    log = std::make_unique<LogCapture>();
    server = new SandboxServer(this);
    // 815 is the id that the tests send as host_id and room_id, and the token is the one that the
    // switching tests present.
    server->setStreamer(815, token);
    QVERIFY(server->start());
}

void tst_SandboxServer::cleanup() {
    // The server goes first, so that what it logs while shutting down is still searched below.
    // Deleting it also takes it off its parent's list of children, so it is not deleted a second
    // time.
    delete server;
    server = nullptr;
    // A failed check returns from the function at once. The texts are therefore taken out and the
    // capture released before the first check runs.
    const QStringList texts = log->texts();
    log.reset();
    for (const QString& text : texts)
        QVERIFY2(!text.contains(token), qPrintable(text));
}

QStringList tst_SandboxServer::recordsWith(int level, const QString& part) {
    return log->texts(level).filter(part);
}

// Records are written on the GUI thread after the answer went out. One more exchange and its own record
// put every record of the earlier ones in place, so that a test can count them.
bool tst_SandboxServer::servesAfterRecords() {
    const QString marker = QStringLiteral("getConfig -> HTTP 200");
    // Counted before the request goes out: with 2 such records now, the wait below ends when there
    // are 3.
    const int before = recordsWith(kx::LoglevelInfo, marker).size();
    if (post(configPath, {{"host_id", "815"}}).envelope.value("code").toInt(-1) != 0)
        return false;
    // qWaitFor keeps the event loop running, which lets records queued for the GUI thread be
    // written. It gives up after its default of five seconds and returns false.
    return QTest::qWaitFor([&] { return recordsWith(kx::LoglevelInfo, marker).size() > before; });
}

Answer tst_SandboxServer::send(const QByteArray& method, const QString& path, const QByteArray& body,
                               const QByteArray& authorization, const QByteArray& contentType) {
    // The base address ends without a slash and each path begins with one, so the two are simply
    // joined.
    QNetworkRequest request(QUrl(server->baseUrl() + path));
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    // The POST endpoints under /sandbox/ answer 403 without this header. It goes out with every
    // request made here, so tests of other refusals are not stopped by its absence.
    request.setRawHeader("X-Sandbox-Client", "tst_sandboxserver");
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    // A reply that is already finished does not signal again, and waiting for it would use up the
    // full 15 seconds; hence the check before the wait.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(15000);
    Answer answer;
    // Without an HTTP answer the attribute is an invalid variant, which reads as 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.raw = reply->readAll();
    answer.envelope = QJsonDocument::fromJson(answer.raw).object();
    reply->deleteLater();
    return answer;
}

// The answer has to come from another thread, because this one is blocked in the socket's wait
// functions. A failed connection gives a default Answer with status 0.
Answer tst_SandboxServer::sendRaw(const QString& path, const QByteArray& body, Sending sending) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server->port());
    if (!socket.waitForConnected(15000))
        return Answer{};
    // The Host line must carry both address and port, or the server would refuse the request for
    // that and never get to judge the body.
    QByteArray head = "POST " + path.toUtf8() +
                      " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server->port()) + "\r\n" +
                      "Content-Type: application/json\r\nConnection: close\r\nX-Sandbox-Client: raw\r\n";
    // The other two ways declare no length: chunks mark their own end, and UntilClosed relies on
    // the client closing its side.
    if (sending == Sending::Declared || sending == Sending::DeclaredAfterContinue)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (sending == Sending::DeclaredAfterContinue)
        head += "Expect: 100-continue\r\n";
    if (sending == Sending::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    socket.write(head + "\r\n");

    QByteArray received;
    // Writing only fills the socket's buffer, so this pushes it out. The loop also ends when a
    // wait fails, for instance because the server closed the connection in the middle of a body it
    // refuses.
    const auto flush = [&socket] {
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(15000)) {
        }
    };
    if (sending == Sending::DeclaredAfterContinue) {
        // A body the server does not want is never sent: it answers at once, or says to go on.
        flush();
        while (!received.contains("\r\n\r\n") && socket.waitForReadyRead(15000))
            received += socket.readAll();
        // The interim answer is dropped so that the status line read further down is the final
        // one. When the server refuses at once, the body is never written and the refusal stays in
        // received.
        if (received.startsWith("HTTP/1.1 100")) {
            received.clear();
            socket.write(body);
        }
    } else if (sending == Sending::Chunked) {
        // Each chunk is preceded by its size in hexadecimal. A body of 40000 bytes goes out as
        // 16384, 16384 and 7232 bytes, announced as 4000, 4000 and 1c40.
        constexpr int chunk = 16 * 1024;
        for (int at = 0; at < body.size(); at += chunk) {
            const QByteArray part = body.mid(at, chunk);
            socket.write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
        }
        // A chunk of size zero ends the body; without it the server would go on waiting for more.
        socket.write("0\r\n\r\n");
    } else {
        socket.write(body);
    }
    flush();
    // Closes the sending direction only, so that the server sees the end of the body while its
    // answer could still be read. It has to follow the flush, since bytes left in Qt's buffer
    // could no longer be sent. The system call is used because QTcpSocket offers no half close.
    if (sending == Sending::UntilClosed)
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    // The server closes the connection after one answer.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(15000))
        received += socket.readAll();
    // Picks up bytes that were buffered when the connection ended and the loop above stopped.
    received += socket.readAll();

    Answer answer;
    // The blank line between head and body is four bytes long, hence the step of 4. From "HTTP/1.1
    // 413 ..." the second word gives the status, and with nothing received there is no second word
    // and the status is 0.
    const int headEnd = received.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = received.left(received.indexOf("\r\n")).split(' ');
    answer.status = statusLine.size() > 1 ? statusLine.at(1).toInt() : 0;
    answer.raw = headEnd < 0 ? QByteArray() : received.mid(headEnd + 4);
    answer.envelope = QJsonDocument::fromJson(answer.raw).object();
    return answer;
}

// Waits in the event loop, unlike sendRaw, so timers and queued records go on meanwhile. The
// result includes the answer's head. It is empty on a failed connection, on a timeout, and also
// when the server closed without sending anything.
QByteArray tst_SandboxServer::exchangeRaw(const QByteArray& request) {
    QTcpSocket socket;
    QSignalSpy disconnected(&socket, &QAbstractSocket::disconnected);
    socket.connectToHost(QStringLiteral("127.0.0.1"), server->port());
    if (!socket.waitForConnected(15000))
        return QByteArray();
    socket.write(request);
    if (!disconnected.wait(15000))
        return QByteArray();
    // What was received stays readable after the connection is gone.
    return socket.readAll();
}

Answer tst_SandboxServer::post(const QString& path, const QJsonObject& params,
                               const QByteArray& authorization) {
    // Without an authorization argument the request carries no token, which is enough for
    // everything but the switch.
    return send("POST", path, QJsonDocument(params).toJson(QJsonDocument::Compact), authorization);
}

void tst_SandboxServer::configAndListAnswerInEnvelope() {
    const Answer config = post(configPath, {{"host_id", "815"}});
    QCOMPARE(config.status, 200);
    QCOMPARE(config.envelope.value("code").toVariant(), QVariant(0));
    // A fresh server has its switch on. The default of -1 keeps an absent value apart from 0,
    // which means off.
    QCOMPARE(config.envelope.value("body").toObject().value("switch").toInt(-1), 1);

    const Answer list = post(listPath, {{"room_id", 815}});
    QCOMPARE(list.envelope.value("code").toVariant(), QVariant(0));
    const QJsonArray entries = list.envelope.value("body").toObject().value("message_list").toArray();
    // The server's own list is the reference, and entries are compared by position, so the order
    // of the answer is checked along with its content.
    const QList<SandboxMessage> expected = server->messages();
    QCOMPARE(entries.size(), expected.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        QCOMPARE(entry.value("msg_id").toString(), expected.at(i).msgId);
        // The type is checked by itself because toString turns a value of another type into an
        // empty string without complaint.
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

    // The base address is cut off because send puts it in front of the path again.
    const Answer avatar = send("GET", address.mid(server->baseUrl().size()), QByteArray());
    QCOMPARE(avatar.status, 200);
    // Data that does not decode as PNG gives a null image, which the size comparison then catches.
    const QImage image = QImage::fromData(avatar.raw, "PNG");
    QCOMPARE(image.size(), QSize(AvatarPainter::size, AvatarPainter::size));
    // Inside the disc, above the initial; the corner lies outside the disc.
    const QColor disc = image.pixelColor(AvatarPainter::size / 2, AvatarPainter::size / 8);
    // rgb() leaves the transparency out, so this compares the colour channels alone.
    QCOMPARE(disc.rgb(), AvatarPainter::discColor(entry.value("user_id").toInt()).rgb());
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    // Neighbouring user ids must get different colours, or the avatar comparison above would say
    // little about whose avatar was drawn.
    QVERIFY(AvatarPainter::discColor(1201) != AvatarPainter::discColor(1202));
}

void tst_SandboxServer::badRequestsAreRefusedWithMessage_data() {
    // Here status is expected both as the HTTP status and as the envelope's code, and says is a
    // fragment that the message must contain. Plain literals streamed into a row are stored as
    // QString, so values for the byte array columns are wrapped explicitly.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");

    const QByteArray json = "application/json";
    // One row per way a caller can get the request wrong: method, size and type of the body, the body
    // itself, and each parameter's presence and type, for the service and the pin endpoint alike.
    QTest::addRow("GET on a service path")
        << QByteArray("GET") << configPath << json << QByteArray() << 405 << "use POST";
    QTest::addRow("PUT on the pin endpoint")
        << QByteArray("PUT") << "/sandbox/pin" << json << QByteArray("{}") << 405 << "use POST";
    QTest::addRow("GET of no endpoint")
        << QByteArray("GET") << "/sandbox/nothing" << json << QByteArray() << 404 << "/sandbox/nothing";
    QTest::addRow("POST to no endpoint")
        << QByteArray("POST") << "/sandbox/nothing" << json << QByteArray("{}") << 404 << "/sandbox/nothing";
    QTest::addRow("pin past the size limit")
        << QByteArray("POST") << "/sandbox/pin" << json << pinBody(SandboxServer::maxBodyBytes) << 413
        << QString::number(SandboxServer::maxBodyBytes);
    // The padding alone is as long as the limit, and the JSON around it adds 26 bytes. The body is
    // valid apart from its size, so nothing else can be the ground for refusing it.
    QTest::addRow("service request past the size limit")
        << QByteArray("POST") << configPath << json
        << QByteArray(R"({"host_id":"815","pad":")") + QByteArray(SandboxServer::maxBodyBytes, ' ') + "\"}"
        << 413 << QString::number(SandboxServer::maxBodyBytes);
    // curl -d sends this type unless told otherwise.
    QTest::addRow("pin as a form") << QByteArray("POST") << "/sandbox/pin"
                                   << QByteArray("application/x-www-form-urlencoded")
                                   << QByteArray(R"({"user_id":7,"user_name":"a","msg":"b","coins":5})")
                                   << 415 << "application/x-www-form-urlencoded";
    QTest::addRow("pin as plain text")
        << QByteArray("POST") << "/sandbox/pin" << QByteArray("text/plain")
        << QByteArray(R"({"user_id":7,"user_name":"a","msg":"b","coins":5})") << 415 << "text/plain";
    QTest::addRow("service request without a type")
        << QByteArray("POST") << configPath << QByteArray() << QByteArray(R"({"host_id":"815"})") << 415
        << "application/json";
    // Guards against matching the type by its beginning: application/jsonx starts with
    // application/json but is a different type.
    QTest::addRow("a type that only starts like JSON")
        << QByteArray("POST") << configPath << QByteArray("application/jsonx")
        << QByteArray(R"({"host_id":"815"})") << 415 << "application/jsonx";
    QTest::addRow("body not JSON") << QByteArray("POST") << configPath << json << QByteArray("host_id=815")
                                   << 400 << "JSON object";
    QTest::addRow("body a JSON array")
        << QByteArray("POST") << listPath << json << QByteArray("[815]") << 400 << "JSON object";
    QTest::addRow("empty body") << QByteArray("POST") << switchPath << json << QByteArray() << 400
                                << "JSON object";
    QTest::addRow("host_id missing") << QByteArray("POST") << configPath << json << QByteArray("{}") << 400
                                     << "\"host_id\"";
    // The two ids differ in type: getConfig takes host_id as a string, while getStickyMessage
    // takes room_id as a whole number. Each gets a row with the other's type.
    QTest::addRow("host_id as number") << QByteArray("POST") << configPath << json
                                       << QByteArray(R"({"host_id":815})") << 400 << "\"host_id\"";
    QTest::addRow("room_id as string") << QByteArray("POST") << listPath << json
                                       << QByteArray(R"({"room_id":"815"})") << 400 << "\"room_id\"";
    QTest::addRow("room_id a fraction") << QByteArray("POST") << listPath << json
                                        << QByteArray(R"({"room_id":815.5})") << 400 << "\"room_id\"";
    // The switch is the number 0 or 1. Neither another number nor a JSON true is taken in its
    // place.
    QTest::addRow("switch out of range")
        << QByteArray("POST") << switchPath << json << QByteArray(R"({"switch":2})") << 400 << "\"switch\"";
    QTest::addRow("switch as bool") << QByteArray("POST") << switchPath << json
                                    << QByteArray(R"({"switch":true})") << 400 << "\"switch\"";
    QTest::addRow("pin without coins")
        << QByteArray("POST") << "/sandbox/pin" << json
        << QByteArray(R"({"user_id":7,"user_name":"a","msg":"b"})") << 400 << "\"coins\"";
    QTest::addRow("pin coins as string")
        << QByteArray("POST") << "/sandbox/pin" << json
        << QByteArray(R"({"user_id":7,"user_name":"a","msg":"b","coins":"5"})") << 400 << "\"coins\"";
    // Coins are an int in the module's record: past its range a pin is refused, saying so.
    QTest::addRow("pin coins past the int range")
        << QByteArray("POST") << "/sandbox/pin" << json
        << QByteArray(R"({"user_id":7,"user_name":"a","msg":"b","coins":2147483648})") << 400
        << "from 1 to 2147483647";
    // 2147483648 is one past the largest int, while 1e300 is past every built-in integer type.
    // Converting such a double to int is undefined in C++, so the range has to be tested on the
    // double itself.
    QTest::addRow("pin coins far past the int range")
        << QByteArray("POST") << "/sandbox/pin" << json
        << QByteArray(R"({"user_id":7,"user_name":"a","msg":"b","coins":1e300})") << 400
        << "from 1 to 2147483647";
    QTest::addRow("pin without a coin") << QByteArray("POST") << "/sandbox/pin" << json
                                        << QByteArray(R"({"user_id":7,"user_name":"a","msg":"b","coins":0})")
                                        << 400 << "from 1 to 2147483647";
    QTest::addRow("pin with empty text")
        << QByteArray("POST") << "/sandbox/pin" << json
        << QByteArray(R"({"user_id":7,"user_name":"a","msg":"","coins":5})") << 400 << "a text";
}

void tst_SandboxServer::badRequestsAreRefusedWithMessage() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, says);

    const int before = server->messages().size();
    // The streamer's valid token goes along in every row, so that a refusal comes from the fault
    // in the row and not from lacking rights.
    const Answer answer = send(method, path, body, "Bearer " + token.toUtf8(), contentType);
    QCOMPARE(answer.status, status);
    // The service's envelope, whatever the refusal.
    QVERIFY2(answer.envelope.contains("code") && answer.envelope.contains("message") &&
                 answer.envelope.value("body").isObject(),
             answer.raw.constData());
    QCOMPARE(answer.envelope.value("code").toInt(), status);
    const QString message = answer.envelope.value("message").toString();
    QVERIFY2(message.contains(says), qPrintable(message));
    // A refused request must leave the room as it was: the same number of pins, and the switch
    // still on as at the start.
    QCOMPARE(server->messages().size(), before);
    QVERIFY(server->switchOn());
    // Still serving, and the refusal left one warning that names the request.
    QVERIFY(servesAfterRecords());
    // The records looked for read like "PUT /sandbox/pin refused". The call above has already let
    // them arrive, so they can be counted without polling.
    const QStringList warnings = recordsWith(
        kx::LoglevelWarning, QStringLiteral("%1 %2 refused").arg(QString::fromLatin1(method), path));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(QString::number(status)), qPrintable(warnings.first()));
}

void tst_SandboxServer::bodyPastTheLimitIsRefusedHoweverItIsSent_data() {
    // The second column tells whether the client gets an answer it can read; where it does not,
    // the test relies on the log and on the number of pins.
    QTest::addColumn<Sending>("sending");
    QTest::addColumn<bool>("answered");

    // A body the server would take if it were small: the limit must hold for each way of sending it,
    // including those that declare no length up front. The HTTP library writes nothing to a client that
    // has closed its side, so there the refusal shows in the record alone.
    QTest::addRow("length declared") << Sending::Declared << true;
    QTest::addRow("length declared, body after 100 Continue") << Sending::DeclaredAfterContinue << true;
    QTest::addRow("in chunks") << Sending::Chunked << true;
    QTest::addRow("no length, until the client closes its side") << Sending::UntilClosed << false;
}

void tst_SandboxServer::bodyPastTheLimitIsRefusedHoweverItIsSent() {
    QFETCH(Sending, sending);
    QFETCH(bool, answered);

    // The status is part of the text, so a refusal for some other reason would not be counted as
    // this one.
    const QString refusal = QStringLiteral("POST /sandbox/pin refused: HTTP 413");
    const Answer answer =
        sendRaw(QStringLiteral("/sandbox/pin"), pinBody(16 * SandboxServer::maxBodyBytes), sending);
    if (answered) {
        QCOMPARE(answer.status, 413);
        QCOMPARE(answer.envelope.value("code").toInt(), 413);
        QVERIFY(answer.envelope.value("body").isObject());
        QVERIFY2(answer.envelope.value("message").toString().contains(
                     QString::number(SandboxServer::maxBodyBytes)),
                 answer.raw.constData());
    }
    // Polled, because sendRaw ran no event loop and the record may still be waiting to be written.
    QTRY_COMPARE(recordsWith(kx::LoglevelWarning, refusal).size(), 1);
    // A fresh server holds five pins, so five means that the large one was not added.
    QCOMPARE(server->messages().size(), 5);

    // The same pin, small, is taken.
    const Answer small = sendRaw(QStringLiteral("/sandbox/pin"), pinBody(10), sending);
    if (answered) {
        QCOMPARE(small.status, 200);
        QCOMPARE(small.envelope.value("code").toInt(-1), 0);
    }
    // Where no answer can be read, the sixth pin is the only sign that the small request was
    // taken.
    QTRY_COMPARE(server->messages().size(), 6);
    QVERIFY(servesAfterRecords());
    // Searched without the status, so that a refusal of the small pin for any reason would make
    // this two.
    QCOMPARE(recordsWith(kx::LoglevelWarning, QStringLiteral("POST /sandbox/pin refused")).size(), 1);
}

void tst_SandboxServer::jsonWithParametersInItsContentTypeIsServed() {
    // What the HTTP library and the browsers send: the media type, maybe with a charset, in any case.
    for (const QByteArray& type :
         {QByteArray("application/json; charset=utf-8"), QByteArray("Application/JSON")}) {
        // No token is passed, as reading the configuration does not need one.
        const Answer answer = send("POST", configPath, R"({"host_id":"815"})", QByteArray(), type);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.envelope.value("code").toInt(-1), 0);
    }
}

void tst_SandboxServer::switchingNeedsStreamerTokenAndEnoughFans_data() {
    // The code column is the envelope's, not the HTTP status. An empty message means that the text
    // is not compared, and endOn is the state the switch must have afterwards, whether it was
    // moved or not.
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
    // The threshold itself is enough: 1000 fans may switch on, while 999 in the next row get code
    // 1001 and the switch stays off.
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
    // Sends "Bearer strea", the first five characters of the token: the whole token has to match,
    // not just its beginning.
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

    // The server starts with the switch on, so rows that begin with it off turn it off first, with
    // the right token. This is checked as well, as otherwise a row could pass from the wrong
    // starting state.
    if (!startOn)
        QCOMPARE(
            post(switchPath, {{"switch", 0}}, "Bearer " + token.toUtf8()).envelope.value("code").toInt(-1),
            0);
    server->setFanCount(fans);
    const Answer answer = post(switchPath, {{"switch", value}}, authorization);
    // These refusals are answers of the service: the HTTP status stays 200 and only the envelope's
    // code tells of them. Malformed requests differ, as there both numbers are the same.
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.envelope.value("code").toInt(-1), code);
    if (!message.isEmpty())
        QCOMPARE(answer.envelope.value("message").toString(), message);
    // The state is checked twice, on the server object and in the configuration that clients are
    // served, so the two cannot drift apart unnoticed.
    QCOMPARE(server->switchOn(), endOn);
    QCOMPARE(
        post(configPath, {{"host_id", "815"}}).envelope.value("body").toObject().value("switch").toInt(-1),
        endOn ? 1 : 0);
}

void tst_SandboxServer::pinEndpointAddsMessageAndTellsGuiThread() {
    // The spy is set up before the request, so the signal cannot be missed however early it comes.
    QSignalSpy pinned(server, &SandboxServer::sglPinned);
    const Answer answer =
        post("/sandbox/pin", {{"user_id", 3001}, {"user_name", "Bob"}, {"msg", "hi"}, {"coins", 9}});
    QCOMPARE(answer.envelope.value("code").toInt(-1), 0);
    const QString msgId = answer.envelope.value("body").toObject().value("msg_id").toString();
    QVERIFY(!msgId.isEmpty());
    // The answer and the signal take separate paths, so the signal may come after post has
    // returned and is polled for.
    QTRY_COMPARE(pinned.count(), 1);
    QCOMPARE(pinned.at(0).at(0).toString(), msgId);

    const QJsonArray entries =
        post(listPath, {{"room_id", 815}}).envelope.value("body").toObject().value("message_list").toArray();
    // A new pin goes to the end of the list.
    const QJsonObject last = entries.last().toObject();
    QCOMPARE(last.value("msg_id").toString(), msgId);
    QCOMPARE(last.value("user_name").toString(), QStringLiteral("Bob"));
    QCOMPARE(last.value("coins").toInt(), 9);
}

void tst_SandboxServer::failingServerAnswersHttp500() {
    server->setFailing(true);
    const Answer answer = post(configPath, {{"host_id", "815"}});
    QCOMPARE(answer.status, 500);
    // Takes effect on the next request, without a restart.
    server->setFailing(false);
    QCOMPARE(post(configPath, {{"host_id", "815"}}).status, 200);
}

void tst_SandboxServer::slowServerAnswersNoEarlierThanItsDelay() {
    server->setDelayMs(300);
    QElapsedTimer clock;
    // Started before the request is made, so the whole exchange is measured. Only the lower bound
    // is checked, as a busy machine may add any amount of time on top.
    clock.start();
    const Answer answer = post(configPath, {{"host_id", "815"}});
    QCOMPARE(answer.envelope.value("code").toInt(-1), 0);
    QVERIFY(clock.elapsed() >= 300);
}

void tst_SandboxServer::stopEndsDelayedAnswersAndRestartKeepsPort() {
    const quint16 port = server->port();
    // Far longer than either wait below, so the delay is not expected to run out by itself while
    // the test waits for the reply to end.
    server->setDelayMs(60000);
    QNetworkRequest request(QUrl(server->baseUrl() + configPath));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // Sent directly rather than through post, which would not return before the reply is finished
    // and so would leave no moment to stop the server.
    QNetworkReply* reply = network.post(request, QByteArray(R"({"host_id":"815"})"));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QSignalSpy uploaded(reply, &QNetworkReply::uploadProgress);
    // Stop once the request is on its way, so that its handler is (about to be) holding back the answer.
    QVERIFY(uploaded.wait(15000));

    server->stop();
    QVERIFY(!server->isRunning());
    // The reply may have finished already, and wait only notices a further signal, so the count is
    // looked at first. How the reply ended is left open; it only has to end.
    QVERIFY(finished.count() == 1 || finished.wait(15000));
    reply->deleteLater();

    // Cleared before the restart, or the last request of the test would be held back for a minute
    // too.
    server->setDelayMs(0);
    QVERIFY(server->start());
    // Keeping the port means that addresses handed out before the stop remain valid after the
    // restart.
    QCOMPARE(server->port(), port);
    QCOMPARE(post(configPath, {{"host_id", "815"}}).envelope.value("code").toInt(-1), 0);
}

void tst_SandboxServer::unfinishedHeadsDoNotHoldOffOtherClients_data() {
    QTest::addColumn<QByteArray>("sent");

    QTest::addRow("nothing") << QByteArray();
    QTest::addRow("a head's first bytes") << QByteArray("POST /quenzo/gappserv/paidMessage/getCon");
}

void tst_SandboxServer::unfinishedHeadsDoNotHoldOffOtherClients() {
    QFETCH(QByteArray, sent);

    // Many more clients than the sandbox has workers, each holding a connection whose head is not in: a
    // request must still be answered while every one of them is held open (a server that waited for them
    // to time out would have closed some by the time it answers).
    constexpr int idleCount = 64;
    std::vector<int> idle;
    for (int i = 0; i < idleCount; ++i) {
        // Plain descriptors keep the clients simple: connect blocks until the connection stands,
        // and no event loop is needed to hold it open. They have no owner, so each must be closed
        // by hand.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server->port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        // For the row that sends nothing, send is given 0 bytes and returns 0, which equals the
        // size and passes.
        QVERIFY(::send(fd, sent.constData(), size_t(sent.size()), 0) == sent.size());
        idle.push_back(fd);
    }
    const Answer config = post(configPath, {{"host_id", "815"}});
    int stillOpen = 0;
    // Looked at only after the answer is in. A closed connection would make recv return 0 and one
    // with data would return 1, so neither is counted as still open.
    for (const int fd : idle) {
        char byte = 0;
        // No data and not closed: the read would block.
        if (::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN)
            ++stillOpen;
        ::close(fd);
    }
    // The checks follow the loop because a failed one returns at once, which would leave
    // descriptors open for the tests after it.
    QCOMPARE(config.status, 200);
    QCOMPARE(config.envelope.value("code").toInt(-1), 0);
    QCOMPARE(stillOpen, idleCount);
}

void tst_SandboxServer::aBurstOfConnectionsIsServedByAFewThreads() {
    // Every thread that allocates keeps an allocator arena of its own: the sandbox's threads are a fixed few
    // (the listener, the gate, the workers), however many clients come at once.
    server->stop();
    // Taken while the server is stopped, so that its own threads are part of the growth measured
    // below.
    const int before = threadCount();
    QVERIFY(server->start());
    constexpr int clients = 100;
    // Sockets can be neither copied nor moved, so the vector holds pointers to them.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    const QByteArray body = R"({"host_id":"815"})";
    const QByteArray request =
        "POST " + configPath.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server->port()) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\n\r\n" + body;
    for (int i = 0; i < clients; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QStringLiteral("127.0.0.1"), server->port());
        // The request is written without waiting for the connection; the socket buffers it and
        // sends it once connected. This way all clients are under way before the first answer is
        // waited for.
        sockets.back()->write(request);
    }
    int highest = 0;
    int answered = 0;
    for (const auto& socket : sockets) {
        while (socket->state() != QAbstractSocket::UnconnectedState && socket->waitForDisconnected(100))
            highest = qMax(highest, threadCount());
        // Sampled at least once for each socket, even if the loop above did not run its body. The
        // result is the highest count seen at these moments.
        highest = qMax(highest, threadCount());
        answered += socket->readAll().startsWith("HTTP/1.1 200 ") ? 1 : 0;
    }
    QCOMPARE(answered, clients);
    // A few: ten at most, where a thread a connection (or a pool as large as the clients) would add 100.
    QVERIFY2(highest - before <= 10,
             qPrintable(
                 QStringLiteral("%1 threads before the sandbox, %2 at most after").arg(before).arg(highest)));
}

void tst_SandboxServer::connectionsPastTheWaitingBoundAreClosed() {
    // What waits for its head is bounded: past the bound a connection is closed at once, and said so.
    constexpr int bound = 256;
    // 256 connections may wait, so of the 264 made here at least 8 must be turned away.
    constexpr int extra = 8;
    std::vector<int> idle;
    for (int i = 0; i < bound + extra; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server->port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Connecting succeeds even for clients that are turned away, as the kernel completes the
        // handshake before the server decides. Only the log therefore tells how many were dropped.
        QVERIFY(fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        idle.push_back(fd);
    }
    const QString tooMany = QStringLiteral("connection dropped: too many connections waiting");
    const QString outOfTime = QStringLiteral("connection dropped: no whole request within");
    const auto dropped = [&] {
        return recordsWith(kx::LoglevelWarning, tooMany).size() +
               recordsWith(kx::LoglevelWarning, outOfTime).size();
    };
    // On a loaded machine the first connections may reach their deadline before the last are made, which
    // frees places: then fewer are turned away, but never fewer than the bound leaves out.
    QTRY_VERIFY(dropped() >= extra);
    // The exact number holds only if no connection ran out of time and gave up its place.
    if (recordsWith(kx::LoglevelWarning, outOfTime).isEmpty())
        QCOMPARE(recordsWith(kx::LoglevelWarning, tooMany).size(), extra);
    // Closed before the last request, so that the places these connections hold can be freed for
    // it.
    for (const int fd : idle)
        ::close(fd);
    QCOMPARE(post(configPath, {{"host_id", "815"}}).status, 200);
}

void tst_SandboxServer::requestsForAnotherHostAreRefusedAndClosed_data() {
    // Holds none, one or two complete header lines, each with its line end, which are put into the
    // request as they stand.
    QTest::addColumn<QByteArray>("hostLines");
    QTest::addColumn<int>("status");

    // What a page whose name was rebound to 127.0.0.1 sends, and the near misses of the sandbox's own
    // address; a request must name it once. The header's name is matched in any case.
    const QByteArray port = "%PORT%";
    // A single Host that is not the sandbox's own gets 421, while none at all or more than one
    // gets 400.
    QTest::addRow("another name") << QByteArray("Host: attacker.example:" + port + "\r\n") << 421;
    // The name leads to the same machine, yet only the numeric address with its port is accepted.
    QTest::addRow("localhost") << QByteArray("Host: localhost:" + port + "\r\n") << 421;
    QTest::addRow("the address on another port") << QByteArray("Host: 127.0.0.1:1\r\n") << 421;
    QTest::addRow("the address without its port") << QByteArray("Host: 127.0.0.1\r\n") << 421;
    QTest::addRow("no Host") << QByteArray() << 400;
    QTest::addRow("two Host headers")
        << QByteArray("Host: 127.0.0.1:" + port + "\r\nHost: attacker.example\r\n") << 400;
    QTest::addRow("the sandbox's own, its name in lower case")
        << QByteArray("host: 127.0.0.1:" + port + "\r\n") << 200;
}

void tst_SandboxServer::requestsForAnotherHostAreRefusedAndClosed() {
    QFETCH(QByteArray, hostLines);
    QFETCH(int, status);

    hostLines.replace("%PORT%", QByteArray::number(server->port()));
    // A valid small pin, sent with the client header, so that the Host lines alone decide the
    // outcome.
    const QByteArray body = pinBody(10);
    // A pin changes the room: refused, it must not.
    const QByteArray received =
        exchangeRaw("POST /sandbox/pin HTTP/1.1\r\nX-Sandbox-Client: raw\r\n" + hostLines +
                    "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\n\r\n" + body);

    QVERIFY2(received.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), received.constData());
    const QJsonObject envelope =
        QJsonDocument::fromJson(received.mid(received.indexOf("\r\n\r\n") + 4)).object();
    // On success the envelope's code is 0; on a refusal it repeats the HTTP status.
    QCOMPARE(envelope.value("code").toInt(-1), status == 200 ? 0 : status);
    QTRY_COMPARE(server->messages().size(), status == 200 ? 6 : 5);
    if (status != 200)
        QTRY_COMPARE(
            recordsWith(kx::LoglevelWarning, QStringLiteral("POST /sandbox/pin refused: HTTP %1").arg(status))
                .size(),
            1);
}

void tst_SandboxServer::aRequestTricklingInIsDroppedAtItsDeadline() {
    // A header that never ends, a byte every 100 ms: the library's own wait for each read never runs out.
    QTcpSocket socket;
    QSignalSpy disconnected(&socket, &QAbstractSocket::disconnected);
    socket.connectToHost(QStringLiteral("127.0.0.1"), server->port());
    QVERIFY(socket.waitForConnected(15000));
    socket.write("POST " + configPath.toUtf8() +
                 " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server->port()) + "\r\nX-Pad: ");
    // The timer fires only while an event loop runs, which the wait for the disconnect below
    // provides.
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, &socket, [&socket] { socket.write("a"); });
    trickle.start(100);

    // The server's deadline must be shorter than these 15 seconds for the test to pass.
    QVERIFY(disconnected.wait(15000));
    // The client was still sending when the connection ended, so the server closed it although
    // data kept coming.
    QVERIFY(trickle.isActive());
    // At the deadline the connection is closed without any answer; only the log says why.
    QCOMPARE(socket.readAll(), QByteArray());
    QTRY_COMPARE(recordsWith(kx::LoglevelWarning, QStringLiteral("connection dropped")).size(), 1);
    // Everyone else is still served.
    QCOMPARE(post(configPath, {{"host_id", "815"}}).envelope.value("code").toInt(-1), 0);
}

void tst_SandboxServer::whatAWebPageCouldSendIsRefused_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("status");

    // A page may post to any address without asking, but not with a header of its own; to send one it
    // must ask first (a preflight), and gets no leave.
    const QByteArray preflight = "Origin: http://attacker.example\r\nAccess-Control-Request-Method: POST\r\n"
                                 "Access-Control-Request-Headers: content-type, x-sandbox-client\r\n";
    // The six rows are sent the same pin body, whatever parameters the endpoint takes: the absent
    // header must lead to 403 in each of them.
    for (const char* endpoint : {"pin", "recall", "fail", "delay", "fans", "reset"})
        QTest::addRow("%s without the script header", endpoint)
            << QByteArray("POST") << QByteArray("/sandbox/") + endpoint << QByteArray() << 403;
    // OPTIONS is treated as a wrong method like any other, so it gets 405 even on paths that
    // exist.
    QTest::addRow("preflight of a pin")
        << QByteArray("OPTIONS") << QByteArray("/sandbox/pin") << preflight << 405;
    QTest::addRow("preflight of a switch")
        << QByteArray("OPTIONS") << switchPath.toUtf8() << preflight << 405;
}

void tst_SandboxServer::whatAWebPageCouldSendIsRefused() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, headers);
    QFETCH(int, status);

    const QByteArray body = pinBody(10);
    // Written by hand because send would add the client header, whose absence is what the POST
    // rows are about.
    const QByteArray received = exchangeRaw(
        method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server->port()) + "\r\n" +
        headers + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\n\r\n" + body);
    QVERIFY2(received.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), received.constData());
    // Header names may come in any case, so the answer is lowered before the search. Without such
    // a header a browser does not let the page go on to its real request.
    QVERIFY2(!received.toLower().contains("access-control-allow"), received.constData());
    // Has to come before the count of warnings below, which does not poll.
    QVERIFY(servesAfterRecords());
    QCOMPARE(server->messages().size(), 5);
    QVERIFY(server->switchOn());
    QCOMPARE(recordsWith(kx::LoglevelWarning, QStringLiteral("%1 %2 refused: HTTP %3")
                                                  .arg(QString::fromLatin1(method), QString::fromLatin1(path))
                                                  .arg(status))
                 .size(),
             1);
}

// The macro supplies the application object that the event loop waits depend on. The class is
// defined in a source file, so the code moc generates for it is included at the end.
QTEST_MAIN(tst_SandboxServer)
#include "tst_sandboxserver.moc"
