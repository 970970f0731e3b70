#include "kxlog2.h"
#include "logcapture.h"
#include "netrove.h"
#include "netroveconfig.h"
#include "netroveerror.h"
#include "privateenvironment.h"
#include "rawloopbackserver.h"
#include "zlibframing.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Zentrin::Netrove;

namespace {

const QByteArray answer = QByteArrayLiteral("{\"code\":0,\"body\":{\"switch\":1}}");

// Best compression: the wire cases' bodies stay as small as zlib makes them.
std::string compressed(const std::string& data, int windowBits) {
    return zlibFramed(data, windowBits, Z_BEST_COMPRESSION);
}

std::string chunk(const std::string& data) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

std::string withLength(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
           "\r\n" + body;
}

// A real picture of some kilobytes: noise, so that it does not compress to nothing.
std::string pngOf(int bytes) {
    QImage image(64, bytes / 64 / 3 + 1, QImage::Format_RGB32);
    quint32 seed = 815;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (seed = seed * 1103515245u + 12345u) | 0xFF000000u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toStdString();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct Result {
    int code = 0;
    QString data;
};

} // namespace

Q_DECLARE_METATYPE(std::string)

class tst_NetroveWire : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void wireAnswerGivesCode_data();
    void wireAnswerGivesCode();
    void cutPlainAnswerFailsAndTheLogSaysSo_data();
    void cutPlainAnswerFailsAndTheLogSaysSo();
    void answerThatNeverEndsFailsAtOnceWhateverItsStatus_data();
    void answerThatNeverEndsFailsAtOnceWhateverItsStatus();
    void answerOutside2xxThatStopsComingFailsAtTheLimit();
    void downloadOfAMalformedAnswerKeepsTheEarlierFile_data();
    void downloadOfAMalformedAnswerKeepsTheEarlierFile();

private:
    Result requestFrom(RawLoopbackServer& server, int timeoutMs = 3000);

    std::unique_ptr<QTemporaryDir> tempDir;
};

void tst_NetroveWire::initTestCase() {
    PrivateEnvironment::clearNetroveOverrides();
}

void tst_NetroveWire::init() {
    tempDir = std::make_unique<QTemporaryDir>();
    QVERIFY(tempDir->isValid());
}

Result tst_NetroveWire::requestFrom(RawLoopbackServer& server, int timeoutMs) {
    configure({server.url(QString()), QStringLiteral("815"), QStringLiteral("主播"), QStringLiteral("tok")});
    std::unique_ptr<HttpRequester> requester(static_cast<HttpRequester*>(GetDllInstance()->createObject(1)));
    auto result = std::make_shared<std::vector<Result>>();
    requester->request(
        7, QStringLiteral("/quenzo/gappserv/paidMessage/getConfig"), {{"host_id", "815"}},
        [result](int code, QString data, int) {
            result->push_back({code, std::move(data)});
        },
        1, timeoutMs);
    [&] { QTRY_COMPARE_WITH_TIMEOUT(int(result->size()), 1, timeoutMs + 5000); }();
    return result->empty() ? Result{1, QString()} : result->front();
}

void tst_NetroveWire::wireAnswerGivesCode_data() {
    // Answers as a hostile or broken server sends them, byte for byte. Qt reads a second, different
    // Content-Length as the first and takes 102/103 for the final answer, so the library checks both; an
    // interim 100 Qt skips itself. The request offers "gzip, deflate", so every framing of those that
    // servers send must decode: several gzip members one after the other, deflate in the zlib format and raw.
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("data");
    const std::string plain = answer.toStdString();
    const std::string half = plain.substr(0, 10);
    const std::string rest = plain.substr(10);
    QTest::addRow("plain") << withLength("200 OK", "", plain) << 0 << answer;
    QTest::addRow("Content-Length twice, the same")
        << "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(plain.size()) +
               "\r\nContent-Length: " + std::to_string(plain.size()) + "\r\n\r\n" + plain
        << 0 << answer;
    QTest::addRow("Content-Length twice, different")
        << "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: " + std::to_string(plain.size()) +
               "\r\n\r\n" + plain
        << int(ErrorNetwork) << QByteArray();
    QTest::addRow("100 Continue, then the answer")
        << "HTTP/1.1 100 Continue\r\n\r\n" + withLength("200 OK", "", plain) << 0 << answer;
    QTest::addRow("102 Processing, then the answer")
        << "HTTP/1.1 102 Processing\r\n\r\n" + withLength("200 OK", "", plain) << int(ErrorNetwork)
        << QByteArray();
    QTest::addRow("103 Early Hints, then the answer")
        << "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n" + withLength("200 OK", "", plain)
        << int(ErrorNetwork) << QByteArray();
    QTest::addRow("gzip, two members")
        << withLength("200 OK", "Content-Encoding: gzip\r\n", compressed(half, 31) + compressed(rest, 31))
        << 0 << answer;
    QTest::addRow("gzip, two members in chunks")
        << "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
               chunk(compressed(half, 31)) + chunk(compressed(rest, 31)) + "0\r\n\r\n"
        << 0 << answer;
    QTest::addRow("gzip, garbage after the member")
        << withLength("200 OK", "Content-Encoding: gzip\r\n", compressed(plain, 31) + "garbage")
        << int(ErrorNetwork) << QByteArray();
    QTest::addRow("deflate, zlib format")
        << withLength("200 OK", "Content-Encoding: deflate\r\n", compressed(plain, 15)) << 0 << answer;
    QTest::addRow("deflate, raw") << withLength("200 OK", "Content-Encoding: deflate\r\n",
                                                compressed(plain, -15))
                                  << 0 << answer;
    // Qt reads a chunk size that is not a number as the last chunk, and the answer as whole: only a
    // compressed body shows that it was cut there.
    const std::string gzip = compressed(plain, 31);
    QTest::addRow("gzip cut by a malformed chunk size")
        << "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
               chunk(gzip.substr(0, 12)) + "zz\r\n" + gzip.substr(12) + "\r\n0\r\n\r\n"
        << int(ErrorNetwork) << QByteArray();
}

void tst_NetroveWire::wireAnswerGivesCode() {
    QFETCH(std::string, bytes);
    QFETCH(int, code);
    QFETCH(QByteArray, data);
    RawLoopbackServer server(
        [bytes](const std::string&, const RawLoopbackServer::Send& send) { send(bytes); });
    const Result result = requestFrom(server);
    QCOMPARE(result.code, code);
    if (code == 0)
        QCOMPARE(result.data.toUtf8(), data);
}

void tst_NetroveWire::cutPlainAnswerFailsAndTheLogSaysSo_data() {
    // Qt takes a chunk size that is not a hexadecimal number for the last chunk, and a close between chunks
    // for the answer's end, and hands on the answer so far as whole and successful. A compressed answer shows
    // the cut (see wireAnswerGivesCode); a plain one, by stopping before its closing bracket.
    QTest::addColumn<std::string>("bytes");
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    QTest::addRow("malformed chunk size") << head + chunk("{\"code\":0,") + "zz\r\n\"body\":{}}\r\n0\r\n\r\n";
    QTest::addRow("closed before the last chunk") << head + chunk("{\"code\":0,\"body\":{\"message_list\":[");
    QTest::addRow("closed, no length")
        << std::string("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n[{\"a\":1}");
}

void tst_NetroveWire::cutPlainAnswerFailsAndTheLogSaysSo() {
    QFETCH(std::string, bytes);
    LogCapture log;
    RawLoopbackServer server(
        [bytes](const std::string&, const RawLoopbackServer::Send& send) { send(bytes); });
    const Result result = requestFrom(server);
    QCOMPARE(result.code, int(ErrorNetwork));
    QCOMPARE(log.texts(kx::LoglevelWarning).filter(QStringLiteral("answer cut short")).size(), 1);
}

void tst_NetroveWire::answerThatNeverEndsFailsAtOnceWhateverItsStatus_data() {
    // A server that streams one answer without end: an error page is read for its first 64 KiB only, a 2xx
    // answer up to the cap. Either way the exchange ends there, long before the time limit.
    QTest::addColumn<std::string>("status");
    QTest::addColumn<int>("code");
    QTest::addRow("HTTP 500") << std::string("500 Internal Server Error") << 500;
    QTest::addRow("HTTP 404") << std::string("404 Not Found") << 404;
    QTest::addRow("HTTP 200") << std::string("200 OK") << int(ErrorAnswerTooLarge);
}

void tst_NetroveWire::answerThatNeverEndsFailsAtOnceWhateverItsStatus() {
    QFETCH(std::string, status);
    QFETCH(int, code);
    LogCapture log;
    auto sent = std::make_shared<std::atomic<long long>>(0);
    RawLoopbackServer server([status, sent](const std::string&, const RawLoopbackServer::Send& send) {
        if (!send("HTTP/1.1 " + status +
                  "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"))
            return;
        const std::string piece = chunk(std::string(65536, 'x'));
        while (send(piece))
            *sent += 65536;
    });
    // A limit far beyond how long reading to the cap takes: the failure must come from the cap.
    const Result result = requestFrom(server, 60000);
    QCOMPARE(result.code, code);
    if (code > 0) {
        QVERIFY2(result.data.startsWith(QStringLiteral("HTTP %1").arg(code)),
                 qPrintable(result.data.left(80)));
        QVERIFY(result.data.contains(QStringLiteral("xxxx")));
        QVERIFY(result.data.size() <= Limits::statusBodyBytes + 100);
    }
    // What the server could push before the library let go stays near what it read: Qt holds back no more
    // than its read buffer, a POST's answer included. (Unbounded, this is gigabytes.)
    const long long pushed = sent->load();
    QVERIFY2(pushed < 4 * Limits::answerBytes, qPrintable(QString::number(pushed)));
    for (const LogCapture::Record& record : log.records())
        QVERIFY(record.text.size() < 1000);
}

void tst_NetroveWire::answerOutside2xxThatStopsComingFailsAtTheLimit() {
    // Neither whole nor at its 64 KiB: only the time limit ends it.
    RawLoopbackServer server([](const std::string&, const RawLoopbackServer::Send& send) {
        if (!send("HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n" +
                  chunk("partial")))
            return;
        send(std::string());
    });
    const Result result = requestFrom(server, 300);
    QCOMPARE(result.code, int(ErrorTimeout));
}

void tst_NetroveWire::downloadOfAMalformedAnswerKeepsTheEarlierFile_data() {
    // The same checks guard the picture files: none of these may replace the earlier picture.
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<int>("code");
    QTest::addRow("Content-Length twice, different")
        << std::string("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 6\r\n\r\nnewpic")
        << int(ErrorNetwork);
    QTest::addRow("103 Early Hints, then the picture")
        << std::string("HTTP/1.1 103 Early Hints\r\n\r\n") + withLength("200 OK", "", "newpic")
        << int(ErrorNetwork);
    // Transfers that end early or malformed: the bytes that came are not the picture.
    const std::string png = pngOf(4000);
    QTest::addRow("Content-Length short, then closed")
        << "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(png.size()) + "\r\n\r\n" +
               png.substr(0, png.size() / 2)
        << int(ErrorNetwork);
    QTest::addRow("chunked, closed inside a chunk")
        << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(png.substr(0, 1000)) + "2000\r\n" +
               png.substr(1000, 500)
        << int(ErrorNetwork);
    QTest::addRow("chunked, closed before the last chunk")
        << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(png.substr(0, 1000))
        << int(ErrorNetwork);
    QTest::addRow("chunked, cut by a malformed chunk size")
        << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(png.substr(0, 1000)) + "zz\r\n" +
               chunk(png.substr(1000)) + "0\r\n\r\n"
        << int(ErrorNetwork);
    QTest::addRow("error page without end")
        << std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 100000000\r\n\r\n") +
               std::string(200000, 'e')
        << 404;
}

void tst_NetroveWire::downloadOfAMalformedAnswerKeepsTheEarlierFile() {
    QFETCH(std::string, bytes);
    QFETCH(int, code);
    const QString path = tempDir->filePath(QStringLiteral("815.png"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old picture");
    }
    RawLoopbackServer server(
        [bytes](const std::string&, const RawLoopbackServer::Send& send) { send(bytes); });
    std::unique_ptr<HttpDownloader> downloader(
        static_cast<HttpDownloader*>(GetDllInstance()->createObject(2)));
    auto result = std::make_shared<std::vector<int>>();
    downloader->download(
        server.url(QStringLiteral("/a.png")), path,
        [result](int code, const QString&, int) { result->push_back(code); }, 1, 6000, 0);
    QTRY_COMPARE(int(result->size()), 1);
    QCOMPARE(result->front(), code);
    QCOMPARE(readFile(path), QByteArray("old picture"));
    QCOMPARE(QDir(tempDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"815.png"});
}

QTEST_GUILESS_MAIN(tst_NetroveWire)

#include "tst_netrovewire.moc"
