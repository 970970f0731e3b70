// A burst and hostile answers against the real module, HTTP and log libraries, each part with the process's
// memory around it:
//   bombs     - a 204 KB gzip answer that inflates to 200 MB, and a 2 MB gzip picture that inflates to
//               2 GB while the GUI thread is busy (as in a long refill): peak memory (VmHWM) and outcome;
//   downloads - 10 000 download calls for 1 000 pictures in one go, as a 10 000-entry list asks for them:
//               what the calls cost on the GUI thread, and how many pictures arrive;
//   burst     - 10 000 "onRecallMsg" live messages through the development host's live room, each making
//               the module ask for the list: how many requests fail, resident memory before, at the peak
//               and after all have ended (also after malloc_trim(0), to tell the allocator apart).
// Not a Google Benchmark: every part runs once, its figures are counts and memory.

#include "benchtable.h"
#include "compressedrun.h"
#include "devsession.h"
#include "kxlog2.h"
#include "liveroom.h"
#include "logcapture.h"
#include "loopbackserver.h"
#include "netrove.h"
#include "netroveconfig.h"
#include "pluginhost.h"
#include "privatebenchenvironment.h"
#include "residentmemory.h"
#include "sandboxserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QListView>
#include <QMainWindow>
#include <QTimer>

#include <httplib.h>
#include <malloc.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

using namespace Zentrin::Netrove;

namespace {

constexpr int burstSize = 10000;
constexpr int downloadCalls = 10000;
constexpr int distinctPictures = 1000;

// Runs the event loop until the condition holds; false when it did not within the limit.
bool waitUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer limit;
    limit.start();
    QTimer wake;
    wake.start(50);
    while (!condition()) {
        if (limit.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Lets deleteLater() and queued calls of what has ended run, as an idle event loop would.
void settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The kernel's high-water mark of resident memory, set back to what is resident now.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QString mib(qint64 kib) {
    return kib < 0 ? QStringLiteral("?") : QString::number(kib / 1024.0, 'f', 1) + QStringLiteral(" MiB");
}

// A hostile server on 127.0.0.1: answers and pictures that are small on the wire and huge once inflated,
// sent as gzip whatever the request asked for.
void serveBombs(httplib::Server& server, LoopbackServer&) {
    const auto bomb = [](qint64 decodedBytes) {
        return [decodedBytes](const httplib::Request&, httplib::Response& res) {
            auto run = std::make_shared<CompressedRun>(decodedBytes, true, '\0');
            res.set_header("Content-Encoding", "gzip");
            res.set_chunked_content_provider("application/octet-stream",
                                             [run](size_t, httplib::DataSink& sink) {
                                                 const std::string piece = run->next();
                                                 if (piece.empty()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return sink.write(piece.data(), piece.size());
                                             });
        };
    };
    server.Post("/answer-bomb", bomb(200ll * 1024 * 1024));
    server.Get("/picture-bomb", bomb(2048ll * 1024 * 1024));
}

// What the log says about the list requests: the module writes a record for each one it sends and for each
// reply (with its code), the library one Warning per failure.
class LogCounter {
public:
    // Counted as they come; ten thousand requests' records are not kept.
    LogCounter()
        : capture([this](const LogCapture::Record& record) { count(record); }, LogCapture::Keep::Nothing) {}

    int askedCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return asked;
    }
    std::map<int, int> replyCodes() {
        std::lock_guard<std::mutex> lock(mutex);
        return replies;
    }
    int replyCount() {
        int sum = 0;
        for (const auto& entry : replyCodes())
            sum += entry.second;
        return sum;
    }
    int warnings() {
        std::lock_guard<std::mutex> lock(mutex);
        return libraryWarnings;
    }

private:
    void count(const LogCapture::Record& record) {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string& text = record.text;
        if (text == "function call: CoinNoteMgr::getAllCoinNote") {
            ++asked;
        } else if (text.rfind("[CoinNoteMgr::onGetAllCoinNoteResult] code: ", 0) == 0) {
            const int code =
                std::atoi(text.c_str() + qstrlen("[CoinNoteMgr::onGetAllCoinNoteResult] code: "));
            ++replies[code];
        } else if (record.level == kx::LoglevelWarning && record.file.find("netrove") != std::string::npos) {
            ++libraryWarnings;
        }
    }

    std::mutex mutex;
    int asked = 0;
    std::map<int, int> replies;
    int libraryWarnings = 0;
    // Last, so that its sink goes before the counts it writes to.
    LogCapture capture;
};

// One bomb: the exchange started by `start` (which hands it the callback), its code, time and the memory peak
// it caused, as one row of the table.
void measureBomb(BenchTable& table, const QString& label,
                 const std::function<void(std::function<void(int, QString, int)>)>& start,
                 const std::function<void()>& meanwhile = {}) {
    settle();
    malloc_trim(0);
    resetPeak();
    const qint64 before = statusKiB("VmRSS:");
    int code = 1;
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    start([&](int c, const QString&, int) {
        code = c;
        done = true;
    });
    if (meanwhile)
        meanwhile();
    waitUntil([&] { return done; }, 60000);
    const qint64 elapsed = clock.elapsed();
    table.addRow({label, QStringLiteral("code %1 after %2 ms").arg(code).arg(elapsed),
                  QStringLiteral("+%1 peak").arg(mib(statusKiB("VmHWM:") - before)), QString(), QString()});
}

void measureBombs(BenchTable& table) {
    LoopbackServer bombs(serveBombs);
    configure(
        {bombs.url(QString()), QStringLiteral("815"), QStringLiteral("streamer"), QStringLiteral("tok")});

    {
        std::unique_ptr<HttpRequester> requester(
            static_cast<HttpRequester*>(GetDllInstance()->createObject(1)));
        measureBomb(table, QStringLiteral("request: 204 KB gzip answer, 200 MB inflated, 3000 ms limit"),
                    [&](std::function<void(int, QString, int)> done) {
                        requester->request(7, QStringLiteral("/answer-bomb"), {}, std::move(done), 1, 3000);
                    });
    }
    {
        std::unique_ptr<HttpDownloader> downloader(
            static_cast<HttpDownloader*>(GetDllInstance()->createObject(2)));
        const QString path = QDir::tempPath() + QStringLiteral("/bomb.png");
        measureBomb(
            table, QStringLiteral("download: 2 MB gzip picture, 2 GB inflated, GUI busy 1 s"),
            [&](std::function<void(int, QString, int)> done) {
                downloader->download(bombs.url(QStringLiteral("/picture-bomb")), path, std::move(done), 1,
                                     6000, 0);
            },
            [] {
                // The GUI thread busy for a second, as in a long refill, while the network thread goes on.
                QElapsedTimer busy;
                busy.start();
                volatile quint64 spin = 0;
                while (busy.elapsed() < 1000)
                    spin = spin + 1;
            });
        QFile::remove(path);
    }
    settle();
}

void measureDownloads(BenchTable& table, const QString& serverUrl) {
    std::unique_ptr<HttpDownloader> downloader(
        static_cast<HttpDownloader*>(GetDllInstance()->createObject(2)));
    const QString cache = QDir::tempPath() + QStringLiteral("/downloads/");
    QDir().mkpath(cache);
    auto codes = std::make_shared<std::map<int, int>>();
    auto count = std::make_shared<int>(0);
    QElapsedTimer clock;
    clock.start();
    // Payers 1000..1999, each about ten times over the list, as the module asks inside one reply handler.
    for (int i = 0; i < downloadCalls; ++i) {
        const int payer = 1000 + i % distinctPictures;
        downloader->download(
            serverUrl + QStringLiteral("/avatars/%1.png").arg(payer),
            cache + QStringLiteral("%1.png").arg(payer),
            [codes, count](int code, const QString&, int) {
                ++(*codes)[code];
                ++*count;
            },
            1, 6000, 0);
    }
    const qint64 callsNs = clock.nsecsElapsed();
    const bool all = waitUntil([&] { return *count == downloadCalls; }, 120000);
    const qint64 allMs = clock.elapsed();
    QStringList outcome;
    for (const auto& entry : *codes)
        outcome << QStringLiteral("code %1: %2").arg(entry.first).arg(entry.second);
    table.addRow(
        {QStringLiteral("10 000 download calls for 1 000 pictures, in one go"),
         QStringLiteral("%1 delivered").arg(*count), BenchTable::formatNs(double(callsNs)),
         QStringLiteral("all ended %1 ms").arg(all ? QString::number(allMs) : QStringLiteral("> 120000")),
         outcome.join(QStringLiteral(", "))});
    downloader.reset();
    settle();
}

void measureBurst(BenchTable& table, DevSession& session) {
    LogCounter log;
    settle();
    const qint64 before = residentKiB();
    const qint64 beforeTrimmed = trimmedResidentKiB();
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < burstSize; ++i)
        session.room()->announce(
            QJsonObject{{"cmd", "onRecallMsg"}, {"ret", 0}, {"msg_data", QJsonObject{}}});
    // The module keeps one list request out and makes whatever asks meanwhile one more refresh, so the burst
    // has ended when every request sent has its reply and none has been sent for a second.
    int lastAsked = -1;
    QElapsedTimer quiet;
    quiet.start();
    const bool ended = waitUntil(
        [&] {
            const int asked = log.askedCount();
            if (asked != lastAsked) {
                lastAsked = asked;
                quiet.restart();
            }
            return asked > 0 && log.replyCount() == asked && quiet.elapsed() >= 1000;
        },
        600000);
    const qint64 endedMs = clock.elapsed();
    const qint64 peak = statusKiB("VmHWM:");
    settle();
    const qint64 after = residentKiB();
    const qint64 afterTrimmed = trimmedResidentKiB();

    QStringList outcome;
    int failed = 0;
    for (const auto& entry : log.replyCodes()) {
        outcome << QStringLiteral("code %1: %2").arg(entry.first).arg(entry.second);
        if (entry.first != 0)
            failed += entry.second;
    }
    table.addRow(
        {QStringLiteral("10 000 \"onRecallMsg\": list requests asked / replies"),
         QStringLiteral("%1 / %2").arg(log.askedCount()).arg(log.replyCount()),
         QStringLiteral("all ended %1 ms").arg(ended ? QString::number(endedMs) : QStringLiteral("> 600000")),
         QStringLiteral("%1 failed").arg(failed), outcome.join(QStringLiteral(", "))});
    table.addRow({QStringLiteral("library Warning records"), QString::number(log.warnings()), QString(),
                  QString(), QString()});
    table.addRow({QStringLiteral("RSS before / peak (VmHWM) / after all ended"),
                  QStringLiteral("%1 / %2 / %3").arg(mib(before), mib(peak), mib(after)), QString(),
                  QStringLiteral("+%1 after").arg(mib(after - before)), QString()});
    table.addRow({QStringLiteral("RSS after malloc_trim(0): before / after"),
                  QStringLiteral("%1 / %2").arg(mib(beforeTrimmed), mib(afterTrimmed)), QString(),
                  QStringLiteral("+%1 after").arg(mib(afterTrimmed - beforeTrimmed)), QString()});
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;

    const QStringList parts = argc > 1 ? QString::fromLocal8Bit(argv[1]).split(QLatin1Char(','))
                                       : QStringList{"bombs", "downloads", "burst"};
    QApplication app(argc, argv);
    BenchTable table(QStringLiteral("bench_burst: one run of each part"));
    table.setHeader({QStringLiteral("case"), QStringLiteral("outcome"), QStringLiteral("cost"),
                     QStringLiteral("figure"), QStringLiteral("codes")});
    if (parts.contains(QStringLiteral("bombs")))
        measureBombs(table);
    {
        QMainWindow hostWindow;
        hostWindow.resize(900, 640);
        hostWindow.show();
        DevSession session;
        QString error;
        if (!session.start(DevSession::Options{}, &error) || !session.pluginHost()->init(&hostWindow))
            qFatal("the development session did not start: %s", qPrintable(error));
        if (parts.contains(QStringLiteral("downloads")))
            measureDownloads(table, session.serverUrl());
        if (parts.contains(QStringLiteral("burst"))) {
            // The window open with its rows, as the streamer has it while the room is busy.
            QWidget* dialog = hostWindow.findChild<QWidget*>(QStringLiteral("CoinNoteDlg"));
            auto* list = dialog ? dialog->findChild<QListView*>(QStringLiteral("listWidget")) : nullptr;
            if (!list)
                qFatal("the plugin made no list");
            session.pluginHost()->showWindow();
            waitUntil([&] { return list->model()->rowCount() == session.server()->messages().size(); },
                      10000);
            measureBurst(table, session);
        }
        session.shutdown();
    }
    table.print();
    return 0;
}
