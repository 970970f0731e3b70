#include "loopbackserver.h"
#include "netrove.h"
#include "netroveconfig.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Zentrin::Netrove;

namespace {

// Noise, so that each picture is tens of kilobytes and its two halves really travel apart.
QImage noisePicture(quint32 seed) {
    QImage image(160, 160, QImage::Format_ARGB32);
    // The fixed seed makes a picture repeatable, so seeds 1 and 2 give two pictures that can be
    // told apart later. Setting the top byte makes each pixel opaque: 0x12345678 becomes
    // 0xFF345678.
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}

std::string pngBytes(const QImage& image) {
    QByteArray bytes;
    // The buffer writes straight into bytes, so the array holds the whole PNG once save returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A payer's picture as the long-list server sends it: its own bytes, about as large as a real avatar.
std::string pictureOf(int payer) {
    // The heading keeps payers apart where the pattern below repeats. Payers 100 and 356 both
    // start it at 28 (3100 % 256 and 11036 % 256), so only their first lines differ.
    std::string bytes = "picture of payer " + std::to_string(payer) + "\n";
    bytes.reserve(20000);
    for (int i = 0; bytes.size() < 20000; ++i)
        bytes += char((payer * 31 + i * 7) % 256);
    return bytes;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives a text of its own, so a comparison does not mistake it
    // for an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Counts the calls of the callbacks it hands out; the counts outlive the downloader, so that a call after
// its deletion is seen rather than crashing.
struct Deliveries {
    // One slot per caller in both vectors, indexed by the number given to callback().
    std::shared_ptr<std::vector<int>> calls;
    std::shared_ptr<std::vector<int>> codes;

    explicit Deliveries(int callers)
        : calls(std::make_shared<std::vector<int>>(size_t(callers), 0))
        , codes(std::make_shared<std::vector<int>>(size_t(callers), -100)) {}

    HttpCallback callback(int caller, const std::function<void()>& then = {}) const {
        auto c = calls;
        auto k = codes;
        return [c, k, caller, then](int code, const QString&, int) {
            ++c->at(size_t(caller));
            k->at(size_t(caller)) = code;
            if (then)
                then();
        };
    }
    int total() const {
        int sum = 0;
        for (int n : *calls)
            sum += n;
        return sum;
    }
};

// The caller owns the result. The cast is unchecked, so the number passed to createObject must be
// one that yields an HttpDownloader.
HttpDownloader* newDownloader() {
    return static_cast<HttpDownloader*>(GetDllInstance()->createObject(2));
}

} // namespace

class tst_OverlappingDownloads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void samePayersPictureFinishingInEitherOrderLeavesAWholePicture_data();
    void samePayersPictureFinishingInEitherOrderLeavesAWholePicture();
    void everyPictureOfALongListArrivesOnce();
    void queuedDownloadsTimeLimitCountsFromTheirStart();
    void sharedTransferDeliversToEachCallerOnce_data();
    void sharedTransferDeliversToEachCallerOnce();
    void goodPictureAmongHangingOnesArrivesAfterThePause();
    void transferAbandonedMidBodyLeavesNoFile_data();
    void transferAbandonedMidBodyLeavesNoFile();
    void leftoversOfAKilledProcessGoAtTheNextWrite();
};

void tst_OverlappingDownloads::initTestCase() {
    // Removed before the first test, so that a value inherited from the shell plays no part in the
    // runs.
    qunsetenv("NETROVE_BASE_URL");
}

void tst_OverlappingDownloads::samePayersPictureFinishingInEitherOrderLeavesAWholePicture_data() {
    QTest::addColumn<bool>("aFirst");

    // Two list refreshes fetch one payer's picture into the one cache file; either may end first.
    QTest::addRow("A then B") << true;
    QTest::addRow("B then A") << false;
}

void tst_OverlappingDownloads::samePayersPictureFinishingInEitherOrderLeavesAWholePicture() {
    QFETCH(bool, aFirst);

    const QImage pictureA = noisePicture(1);
    const QImage pictureB = noisePicture(2);
    const std::string bytesA = pngBytes(pictureA);
    const std::string bytesB = pngBytes(pictureB);
    // Each answer sends its first half at once and the rest only when its gate opens.
    LoopbackServer server([&](httplib::Server& http, LoopbackServer& self) {
        const auto serve = [&self](const std::string& name, const std::string& body) {
            return [&self, name, body](const httplib::Request&, httplib::Response& res) {
                res.set_chunked_content_provider("image/png",
                                                 [&self, name, body](size_t offset, httplib::DataSink& sink) {
                                                     const size_t half = body.size() / 2;
                                                     if (offset == 0) {
                                                         sink.write(body.data(), half);
                                                         self.arrive(name);
                                                         return true;
                                                     }
                                                     self.waitForGate(name);
                                                     sink.write(body.data() + half, body.size() - half);
                                                     sink.done();
                                                     return true;
                                                 });
            };
        };
        http.Get("/a.png", serve("a", bytesA));
        http.Get("/b.png", serve("b", bytesB));
    });

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("815.png"));
    std::unique_ptr<HttpDownloader> downloader(
        static_cast<HttpDownloader*>(GetDllInstance()->createObject(2)));
    int codeA = -100;
    int codeB = -100;
    downloader->download(
        server.url(QStringLiteral("/a.png")), path, [&codeA](int code, const QString&, int) { codeA = code; },
        1, 20000, 0);
    downloader->download(
        server.url(QStringLiteral("/b.png")), path, [&codeB](int code, const QString&, int) { codeB = code; },
        1, 20000, 0);
    QTRY_VERIFY(server.arrivalsAt("a") == 1 && server.arrivalsAt("b") == 1);

    int& firstCode = aFirst ? codeA : codeB;
    int& secondCode = aFirst ? codeB : codeA;
    server.openGate(aFirst ? "a" : "b");
    QTRY_COMPARE(firstCode, 0);
    QCOMPARE(secondCode, -100);
    server.openGate(aFirst ? "b" : "a");
    QTRY_COMPARE(secondCode, 0);

    const QImage stored(path);
    QVERIFY(!stored.isNull());
    const QImage expected = aFirst ? pictureB : pictureA;
    QCOMPARE(stored.convertToFormat(QImage::Format_ARGB32), expected);
    // No half-written temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("815.png")});
}

void tst_OverlappingDownloads::everyPictureOfALongListArrivesOnce() {
    constexpr int payers = 1000;
    constexpr int entries = 10000;
    // Each picture takes a CDN's few milliseconds; one after another behind six connections, 10 000 of
    // them would take far longer than one download's limit.
    LoopbackServer server([](httplib::Server& http, LoopbackServer& self) {
        http.Get(R"(/avatars/(\d+)\.png)", [&self](const httplib::Request& req, httplib::Response& res) {
            // Arrivals are counted per path, which lets the test see whether a picture was
            // requested more than once.
            self.arrive(req.path);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(pictureOf(std::stoi(req.matches[1])), "image/png");
        });
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    Deliveries deliveries(entries);
    // A 10 000-entry list as the module hands it over: every payer about ten times, spread over the list,
    // all asked for inside one reply handler with the module's limit.
    for (int i = 0; i < entries; ++i) {
        // Entries 7, 1007, 2007 and so on up to 9007 ask for picture 7 and name the same target
        // file.
        const int payer = i % payers;
        downloader->download(server.url(QStringLiteral("/avatars/%1.png").arg(payer)),
                             dir.filePath(QStringLiteral("%1.png").arg(payer)), deliveries.callback(i), 1,
                             6000, 0);
    }
    // At 10 ms each over six connections, 1000 transfers need about 1.7 seconds, while 10 000
    // would need about 17, well past the limit of 6000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(deliveries.total(), entries, 120000);
    for (int i = 0; i < entries; ++i) {
        // Checked per caller, since the total would also fit one caller called twice and another
        // left out.
        QCOMPARE(deliveries.calls->at(size_t(i)), 1);
        QCOMPARE(deliveries.codes->at(size_t(i)), 0);
    }
    for (int payer = 0; payer < payers; ++payer) {
        // Ten callers but one arrival: the repeated requests must have shared a transfer.
        QCOMPARE(server.arrivalsAt("/avatars/" + std::to_string(payer) + ".png"), 1);
        QVERIFY(readFile(dir.filePath(QStringLiteral("%1.png").arg(payer))) ==
                QByteArray::fromStdString(pictureOf(payer)));
    }
    // Exactly one file per payer, hidden ones included, so a leftover temporary file would fail
    // the test.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), payers);
}

void tst_OverlappingDownloads::queuedDownloadsTimeLimitCountsFromTheirStart() {
    // Six slow pictures fill the host's connections; the seventh waits for one, and its short limit is
    // for its own transfer, not for the wait.
    LoopbackServer server([](httplib::Server& http, LoopbackServer& self) {
        http.Get(R"(/slow/\d+\.png)", [&self](const httplib::Request& req, httplib::Response& res) {
            self.arrive("slow");
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            res.set_content(req.path, "image/png");
        });
        http.Get("/fast.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("fast", "image/png");
        });
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    Deliveries deliveries(7);
    for (int i = 0; i < 6; ++i)
        downloader->download(server.url(QStringLiteral("/slow/%1.png").arg(i)),
                             dir.filePath(QStringLiteral("%1.png").arg(i)), deliveries.callback(i), 1, 6000,
                             0);
    // The slow answers take 600 ms and this limit is 300. Counted from this call, it would run out
    // before a connection came free; counted from the transfer's start, the quick answer fits
    // easily.
    downloader->download(server.url(QStringLiteral("/fast.png")), dir.filePath(QStringLiteral("fast.png")),
                         deliveries.callback(6), 1, 300, 0);
    QTRY_COMPARE_WITH_TIMEOUT(deliveries.total(), 7, 20000);
    // Caller 6 is the one that matters here: a time-out while queued would leave a code other than
    // 0.
    QCOMPARE(*deliveries.codes, std::vector<int>(7, 0));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("fast.png"))), QByteArray("fast"));
}

void tst_OverlappingDownloads::sharedTransferDeliversToEachCallerOnce_data() {
    QTest::addColumn<QString>("ending");

    // Three refreshes ask for one payer's picture while it travels (the third once the server has the
    // request): each caller is called once, unless its downloader is gone first.
    QTest::addRow("all three called") << "answered";
    QTest::addRow("first callback deletes the downloader") << "deleted by a callback";
    QTest::addRow("downloader deleted in flight") << "deleted in flight";
}

void tst_OverlappingDownloads::sharedTransferDeliversToEachCallerOnce() {
    QFETCH(QString, ending);
    const std::string picture = pictureOf(815);
    // The handler refers to picture instead of copying it, so picture must be declared before the
    // server and thus outlive it.
    LoopbackServer server([&picture](httplib::Server& http, LoopbackServer& self) {
        http.Get("/avatars/815.png", [&self, &picture](const httplib::Request&, httplib::Response& res) {
            self.arrive("picture");
            self.waitForGate("picture");
            res.set_content(picture, "image/png");
        });
        http.Get("/marker.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("marker", "image/png");
        });
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("815.png"));
    const QString url = server.url(QStringLiteral("/avatars/815.png"));
    // A plain pointer, because two of the endings delete the object midway. They also set it to
    // null, so that the delete at the end does nothing.
    auto* downloader = newDownloader();
    Deliveries deliveries(3);
    const bool deleteInCallback = ending == QLatin1String("deleted by a callback");
    downloader->download(url, path,
                         deliveries.callback(0,
                                             [&downloader, deleteInCallback] {
                                                 // Runs inside the downloader's own delivery, with
                                                 // callers 1 and 2 still waiting for theirs.
                                                 if (deleteInCallback) {
                                                     delete downloader;
                                                     downloader = nullptr;
                                                 }
                                             }),
                         1, 6000, 0);
    downloader->download(url, path, deliveries.callback(1), 1, 6000, 0);
    // The third caller joins only after the request has reached the server, where the closed gate
    // keeps it unanswered.
    QTRY_COMPARE(server.arrivalsAt("picture"), 1);
    downloader->download(url, path, deliveries.callback(2), 1, 6000, 0);
    if (ending == QLatin1String("deleted in flight")) {
        // The gate is still closed, so no caller can have been served and none may be called from
        // now on.
        delete downloader;
        downloader = nullptr;
    }
    server.openGate("picture");

    if (ending == QLatin1String("answered")) {
        // Deletion in flight has no wait of its own: its expected total of 0 holds from the start,
        // so only the marker download below gives a late call time to show.
        QTRY_COMPARE(deliveries.total(), 3);
    } else if (deleteInCallback) {
        QTRY_COMPARE(deliveries.total(), 1);
    }
    // A download of its own marks a point after which any late delivery would have come.
    std::unique_ptr<HttpDownloader> other(newDownloader());
    Deliveries marker(1);
    other->download(server.url(QStringLiteral("/marker.png")), dir.filePath(QStringLiteral("marker.png")),
                    marker.callback(0), 1, 6000, 0);
    QTRY_COMPARE(marker.total(), 1);

    // Holds for each ending: three callers, yet a single request on the server.
    QCOMPARE(server.arrivalsAt("picture"), 1);
    if (ending == QLatin1String("answered")) {
        QCOMPARE(*deliveries.calls, std::vector<int>(3, 1));
        QCOMPARE(*deliveries.codes, std::vector<int>(3, 0));
        QVERIFY(readFile(path) == QByteArray::fromStdString(picture));
    } else if (deleteInCallback) {
        // Caller 0 was served and deleted the downloader, which must drop the two deliveries still
        // due.
        QCOMPARE(*deliveries.calls, (std::vector<int>{1, 0, 0}));
    } else {
        QCOMPARE(*deliveries.calls, std::vector<int>(3, 0));
        // A transfer cut off by the deletion must not leave a file under the final name.
        QVERIFY(!QFile::exists(path));
    }
    delete downloader;
}

void tst_OverlappingDownloads::goodPictureAmongHangingOnesArrivesAfterThePause() {
    // Eight payers' pictures hang and the good one is asked for last: the first six time out and pause the
    // host. The pause fails none of those still waiting; when it ends they go out, the good one with them.
    LoopbackServer server([](httplib::Server& http, LoopbackServer& self) {
        http.Get(R"(/hang/\d+\.png)", [&self](const httplib::Request&, httplib::Response& res) {
            self.arrive("hang");
            self.waitForGate("hang");
            res.set_content("late", "image/png");
        });
        http.Get("/good.png", [&self](const httplib::Request&, httplib::Response& res) {
            self.arrive("good");
            res.set_content("good", "image/png");
        });
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    constexpr int hanging = 8;
    Deliveries deliveries(hanging + 1);
    for (int i = 0; i < hanging; ++i)
        downloader->download(server.url(QStringLiteral("/hang/%1.png").arg(i)),
                             dir.filePath(QStringLiteral("%1.png").arg(i)), deliveries.callback(i), 1, 200,
                             0);
    downloader->download(server.url(QStringLiteral("/good.png")), dir.filePath(QStringLiteral("good.png")),
                         deliveries.callback(hanging), 1, 200, 0);
    QTRY_COMPARE_WITH_TIMEOUT(deliveries.calls->at(hanging), 1, Limits::pauseMs + 20000);
    QCOMPARE(deliveries.codes->at(hanging), 0);
    QCOMPARE(server.arrivalsAt("good"), 1);
    QCOMPARE(readFile(dir.filePath(QStringLiteral("good.png"))), QByteArray("good"));
    // Every picture that failed was tried: the pause failed none of those that waited.
    int failed = 0;
    for (int i = 0; i < hanging; ++i)
        failed += deliveries.calls->at(size_t(i));
    QVERIFY2(failed <= server.arrivalsAt("hang"), qPrintable(QString::number(failed)));
    server.openAllGates();
}

void tst_OverlappingDownloads::transferAbandonedMidBodyLeavesNoFile_data() {
    QTest::addColumn<bool>("deleted");
    // As a killed process would leave it, short of the kill: the downloader goes, or drops everything.
    QTest::addRow("downloader deleted") << true;
    QTest::addRow("everything aborted") << false;
}

void tst_OverlappingDownloads::transferAbandonedMidBodyLeavesNoFile() {
    QFETCH(bool, deleted);
    const std::string body = pngBytes(noisePicture(3));
    LoopbackServer server([&body](httplib::Server& http, LoopbackServer& self) {
        http.Get("/a.png", [&self, &body](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("image/png",
                                             [&self, &body](size_t offset, httplib::DataSink& sink) {
                                                 if (offset == 0) {
                                                     sink.write(body.data(), body.size() / 2);
                                                     self.arrive("half");
                                                     return true;
                                                 }
                                                 self.waitForGate("rest");
                                                 return false;
                                             });
        });
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    Deliveries deliveries(1);
    downloader->download(server.url(QStringLiteral("/a.png")), dir.filePath(QStringLiteral("815.png")),
                         deliveries.callback(0), 1, 20000, 0);
    QTRY_COMPARE(server.arrivalsAt("half"), 1);
    // While the body travels its file has no name (where the system makes unnamed files).
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    if (deleted)
        downloader.reset();
    else
        downloader->abortAll();
    server.openAllGates();
    QTRY_COMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    QCOMPARE(deliveries.total(), 0);
}

void tst_OverlappingDownloads::leftoversOfAKilledProcessGoAtTheNextWrite() {
    // Hidden files as a process killed between naming a picture and putting it in place leaves them: those
    // older than ten minutes go when the folder is next written into; a young one (another process may be
    // writing it) and files of other names stay.
    LoopbackServer server([](httplib::Server& http, LoopbackServer&) {
        http.Get("/a.png",
                 [](const httplib::Request&, httplib::Response& res) { res.set_content("a", "image/png"); });
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto plant = [&dir](const QString& name, int minutesOld) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("leftover");
        // Written out first, so that closing it does not touch the time again.
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesOld),
                                 QFileDevice::FileModificationTime));
    };
    plant(QStringLiteral(".7.png.3w5e11264sgsg"), 11);
    plant(QStringLiteral(".8.png.1y2p0ij32e8e7"), 9);
    plant(QStringLiteral(".profile"), 60);
    plant(QStringLiteral("9.png"), 60);
    std::unique_ptr<HttpDownloader> downloader(newDownloader());
    Deliveries deliveries(1);
    downloader->download(server.url(QStringLiteral("/a.png")), dir.filePath(QStringLiteral("815.png")),
                         deliveries.callback(0), 1, 6000, 0);
    QTRY_COMPARE(deliveries.total(), 1);
    QCOMPARE(deliveries.codes->at(0), 0);
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral(".8.png.1y2p0ij32e8e7"), QStringLiteral(".profile"),
                                QStringLiteral("815.png"), QStringLiteral("9.png")}));
}

QTEST_MAIN(tst_OverlappingDownloads)
#include "tst_overlappingdownloads.moc"
