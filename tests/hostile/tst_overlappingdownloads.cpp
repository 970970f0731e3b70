#include "loopbackserver.h"
#include "netrove.h"
#include "netroveconfig.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>

using namespace Zentrin::Netrove;

namespace {

// Noise, so that each picture is tens of kilobytes and its two halves really travel apart.
QImage noisePicture(quint32 seed) {
    QImage image(160, 160, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}

std::string pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace

class tst_OverlappingDownloads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void samePayersPictureFinishingInEitherOrderLeavesAWholePicture_data();
    void samePayersPictureFinishingInEitherOrderLeavesAWholePicture();
};

void tst_OverlappingDownloads::initTestCase() {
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
        server.url(QStringLiteral("/a.png")), path, [&codeA](int code, QString, int) { codeA = code; }, 1,
        20000, 0);
    downloader->download(
        server.url(QStringLiteral("/b.png")), path, [&codeB](int code, QString, int) { codeB = code; }, 1,
        20000, 0);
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

QTEST_MAIN(tst_OverlappingDownloads)
#include "tst_overlappingdownloads.moc"
