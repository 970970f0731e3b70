#include "compressedrun.h"
#include "loopbackserver.h"
#include "netrove.h"
#include "netroveconfig.h"
#include "netroveerror.h"
#include "privateenvironment.h"

#include <QThread>
#include <QtTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Zentrin::Netrove;

namespace {

const QString configPath = QStringLiteral("/quenzo/gappserv/paidMessage/getConfig");
const QString listPath = QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage");
const QString switchPath = QStringLiteral("/quenzo/gappserv/paidMessage/setSwitch");

constexpr qint64 MiB = 1024 * 1024;

// A list answer of about `bytes` of UTF-8 whose texts mix one-, two-, three- and four-byte characters, so
// that wherever the text is cut into pieces some cut falls inside a character.
QString listOf(qint64 bytes) {
    QString text = QStringLiteral("{\"code\":0,\"body\":{\"message_list\":[");
    const QString entry = QStringLiteral("{\"msg_id\":\"%1\",\"user_name\":\"é名\",\"msg\":\"留言 😀 ok\"},");
    for (int i = 0; text.size() * 2 < bytes; ++i)
        text += entry.arg(i);
    text.chop(1);
    text += QStringLiteral("]}}");
    return text;
}

// What a route answers: a whole text, a gzip stream of so many bytes of one letter, or bytes that never end.
struct Route {
    std::string text;
    qint64 gzipBytes = 0;
    bool endless = false;
};

// Sent as octet-stream: the server would compress a JSON type itself for a client that takes gzip, and the
// bytes would then not travel as the route means them.
httplib::Server::Handler answer(const std::shared_ptr<const Route>& route) {
    return [route](const httplib::Request&, httplib::Response& res) {
        if (!route->text.empty()) {
            res.set_content(route->text, "application/octet-stream");
            return;
        }
        if (route->endless) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                const std::string part(64 * 1024, 'e');
                return sink.write(part.data(), part.size());
            });
            return;
        }
        auto run = std::make_shared<CompressedRun>(route->gzipBytes, true, 'c');
        res.set_header("Content-Encoding", "gzip");
        res.set_chunked_content_provider("application/octet-stream", [run](size_t, httplib::DataSink& sink) {
            const std::string piece = run->next();
            if (piece.empty()) {
                sink.done();
                return true;
            }
            return sink.write(piece.data(), piece.size());
        });
    };
}

struct Call {
    int code = 1;
    QString data;
    QThread* thread = nullptr;
};

} // namespace

class tst_LongAnswer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void answerIsCappedByItsPath_data();
    void answerIsCappedByItsPath();
    void longListArrivesAsTheSameTextOnTheCallersThread();
    void longListArrivesInTimeWhileTheThreadIsBusy();

private:
    Call requestOnce(const QString& path, const Route& route, int limitMs = 20000);
};

void tst_LongAnswer::initTestCase() {
    PrivateEnvironment::clearNetroveOverrides();
}

Call tst_LongAnswer::requestOnce(const QString& path, const Route& route, int limitMs) {
    auto shared = std::make_shared<const Route>(route);
    LoopbackServer server([&path, shared](httplib::Server& http, LoopbackServer&) {
        http.Post(path.toStdString(), answer(shared));
    });
    configure({server.url(QString()), QStringLiteral("815"), QStringLiteral("主播"), QStringLiteral("tok")});
    std::unique_ptr<HttpRequester> requester(static_cast<HttpRequester*>(GetDllInstance()->createObject(1)));
    auto calls = std::make_shared<std::vector<Call>>();
    requester->request(
        7, path, {{"room_id", 815}},
        [calls](int code, QString data, int) {
            calls->push_back({code, std::move(data), QThread::currentThread()});
        },
        1, limitMs);
    [&] { QTRY_COMPARE_WITH_TIMEOUT(int(calls->size()), 1, 25000); }();
    return calls->empty() ? Call() : calls->front();
}

void tst_LongAnswer::answerIsCappedByItsPath_data() {
    // The room's list may be long (48 MiB, counted as it travels and once inflated); every other answer keeps
    // 8 MiB, the switch's and a path the library does not know included.
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("gzipBytes");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<int>("code");
    const qint64 longCap = Limits::longAnswerBytes;
    const qint64 cap = Limits::answerBytes;
    QTest::addRow("list, exactly its cap once inflated") << listPath << longCap << false << 0;
    QTest::addRow("list, a byte past its cap once inflated")
        << listPath << longCap + 1 << false << int(ErrorAnswerTooLarge);
    QTest::addRow("list that never ends") << listPath << qint64(0) << true << int(ErrorAnswerTooLarge);
    QTest::addRow("list past the others' cap") << listPath << cap + MiB << false << 0;
    QTest::addRow("configuration past its cap") << configPath << cap + 1 << false << int(ErrorAnswerTooLarge);
    QTest::addRow("switch past its cap") << switchPath << cap + 1 << false << int(ErrorAnswerTooLarge);
    QTest::addRow("unknown path past its cap") << QStringLiteral("/quenzo/gappserv/paidMessage/getEverything")
                                               << cap + 1 << false << int(ErrorAnswerTooLarge);
}

void tst_LongAnswer::answerIsCappedByItsPath() {
    QFETCH(QString, path);
    QFETCH(qint64, gzipBytes);
    QFETCH(bool, endless);
    QFETCH(int, code);
    Route route;
    route.gzipBytes = gzipBytes;
    route.endless = endless;
    const Call call = requestOnce(path, route);
    QCOMPARE(call.code, code);
    if (code == 0) {
        QCOMPARE(qint64(call.data.size()), gzipBytes);
        QVERIFY(call.data == QString(int(gzipBytes), QLatin1Char('c')));
    }
}

void tst_LongAnswer::longListArrivesAsTheSameTextOnTheCallersThread() {
    // Far past the size made within a turn, so its text is made on the worker in many pieces.
    const QString text = listOf(20 * MiB);
    Route route;
    route.text = text.toUtf8().toStdString();
    const Call call = requestOnce(listPath, route);
    QCOMPARE(call.code, 0);
    QCOMPARE(call.thread, QThread::currentThread());
    QCOMPARE(call.data.size(), text.size());
    QVERIFY(call.data == text);
}

void tst_LongAnswer::longListArrivesInTimeWhileTheThreadIsBusy() {
    // The answer is read on the caller's thread as it comes. A list still measuring its rows keeps that
    // thread busy in turns of a few milliseconds: the answer must still come within the module's 3 s, not a
    // turn per small piece of it.
    const QString text = listOf(30 * MiB);
    Route route;
    route.text = text.toUtf8().toStdString();
    QTimer measuring;
    measuring.setInterval(0);
    connect(&measuring, &QTimer::timeout, this, [] {
        QElapsedTimer turn;
        turn.start();
        while (turn.elapsed() < 12) {
        }
    });
    measuring.start();
    const Call call = requestOnce(listPath, route, 3000);
    measuring.stop();
    QCOMPARE(call.code, 0);
    QCOMPARE(call.data.size(), text.size());
}

QTEST_GUILESS_MAIN(tst_LongAnswer)

#include "tst_longanswer.moc"
