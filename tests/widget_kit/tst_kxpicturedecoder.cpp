#include "kxpicturecheck.h"
#include "kxpicturedecoder.h"
#include "kxpictureloader.h"
#include "testpictures.h"
#include "writtenfile.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

namespace {

const QColor kPicture(0xE0, 0x40, 0x20);

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage solid(const QSize& size, const QColor& colour = kPicture) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A PNG chunk's check: zlib's CRC-32 over its type and data.
quint32 crc32Of(const QByteArray& bytes) {
    return quint32(::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    QByteArray length(4, '\0');
    qToBigEndian(quint32(data.size()), length.data());
    const QByteArray typed = QByteArray(type) + data;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32Of(typed), crc.data());
    png += length + typed + crc;
}

// An interlaced (Adam7) RGB PNG in the picture's colour, which Qt cannot write: each of the seven passes is
// a small picture of its own, every row unfiltered.
QByteArray interlacedPng(const QSize& size) {
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const QByteArray pixel =
        QByteArray(1, char(kPicture.red())) + char(kPicture.green()) + char(kPicture.blue());
    QByteArray raw;
    for (const auto& pass : passes) {
        const int width = (size.width() - pass[0] + pass[2] - 1) / pass[2];
        const int height = (size.height() - pass[1] + pass[3] - 1) / pass[3];
        if (width > 0 && height > 0)
            raw += (QByteArray(1, '\0') + pixel.repeated(width)).repeated(height);
    }
    QByteArray header(8, '\0');
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header += QByteArray("\x08\x02\x00\x00\x01", 5); // 8 bits, RGB, deflate, no filter, Adam7
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", qCompress(raw).mid(4)); // qCompress prefixes the length
    appendChunk(png, "IEND", QByteArray());
    return png;
}

// A 64 x 64 PNG with a text chunk after its header that declares `declared` bytes and holds `data`.
QByteArray pngWithTextChunk(quint32 declared, const QByteArray& data) {
    const QByteArray png = encoded(solid(QSize(64, 64)), "PNG");
    constexpr int afterHeader = 8 + 25; // the signature and the header chunk
    QByteArray chunk(4, '\0');
    qToBigEndian(declared, chunk.data());
    const QByteArray typed = QByteArray("tEXt") + data;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32Of(typed), crc.data());
    return png.left(afterHeader) + chunk + typed + crc + png.mid(afterHeader);
}

QByteArray gifOf(const QSize& size) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.gif"));
    if (!testpictures::writeGif(path, size, {kPicture}))
        qFatal("cannot write a GIF");
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// An SVG that Qt's SVG renderer would draw in the picture's colour, declaring an avatar's size.
QByteArray svgPicture() {
    return QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                             "<rect width=\"64\" height=\"64\" fill=\"#e04020\"/></svg>");
}

} // namespace

class tst_KxPictureDecoder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formatIsToldByTheFirstBytesOnly_data();
    void formatIsToldByTheFirstBytesOnly();
    void onlyCheckedRasterPicturesDecode_data();
    void onlyCheckedRasterPicturesDecode();
    void largePictureIsDecodedToTheSizeDrawn_data();
    void largePictureIsDecodedToTheSizeDrawn();
    void cacheStaysWithinItsBytes();
    void pictureNobodyWaitsForIsNotDecoded();

private:
    QString write(const QString& name, const QByteArray& bytes);

    QTemporaryDir dir;
};

void tst_KxPictureDecoder::initTestCase() {
    QVERIFY(dir.isValid());
}

QString tst_KxPictureDecoder::write(const QString& name, const QByteArray& bytes) {
    return writtenFile(dir.filePath(name), bytes);
}

void tst_KxPictureDecoder::formatIsToldByTheFirstBytesOnly_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("format");

    // The three raster signatures, and what a server may send instead: documents, other raster formats
    // that the label never decoded on purpose, a signature cut short, nothing.
    QTest::addRow("PNG") << encoded(solid(QSize(4, 4)), "PNG").left(29) << QByteArray("png");
    QTest::addRow("JPEG") << encoded(solid(QSize(4, 4)), "JPEG").left(8) << QByteArray("jpeg");
    QTest::addRow("GIF87a") << QByteArray("GIF87a\x04\x00", 8) << QByteArray("gif");
    QTest::addRow("GIF89a") << QByteArray("GIF89a\x04\x00", 8) << QByteArray("gif");
    QTest::addRow("SVG") << svgPicture().left(8) << QByteArray();
    QTest::addRow("XML prolog") << QByteArray("<?xml ve") << QByteArray();
    QTest::addRow("gzipped SVG") << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8) << QByteArray();
    QTest::addRow("BMP") << QByteArray("BM\x46\x00\x00\x00\x00\x00", 8) << QByteArray();
    QTest::addRow("WebP") << QByteArray("RIFF\x10\x00\x00\x00", 8) << QByteArray();
    QTest::addRow("interlaced PNG") << interlacedPng(QSize(4, 4)).left(29) << QByteArray("png");
    QTest::addRow("PNG signature cut short") << QByteArray("\x89PNG\r\n", 6) << QByteArray();
    QTest::addRow("PNG signature with a wrong byte") << QByteArray("\x89PNG\r\n\x1a\x0d", 8) << QByteArray();
    QTest::addRow("empty") << QByteArray() << QByteArray();
}

void tst_KxPictureDecoder::formatIsToldByTheFirstBytesOnly() {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, format);
    QCOMPARE(KxPictureCheck::formatOf(head), format);
    // What is decoded whole is held to a smaller bound.
    const bool whole = format == "gif" || QTest::currentDataTag() == QLatin1String("interlaced PNG");
    QCOMPARE(KxPictureCheck::maxSideOf(head),
             format.isEmpty() ? 0 : (whole ? KxPictureCheck::maxWholeSide : KxPictureCheck::maxSide));
}

void tst_KxPictureDecoder::onlyCheckedRasterPicturesDecode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decodes");

    // Every file is named .png, as the avatar cache names them whatever came. At the bound and one past
    // it on either side, and the smaller bound of what is decoded whole; an SVG as it is and behind a PNG
    // signature (Qt is never asked to guess).
    QTest::addRow("PNG") << encoded(solid(QSize(64, 64)), "PNG") << true;
    QTest::addRow("JPEG") << encoded(solid(QSize(64, 64)), "JPEG") << true;
    QTest::addRow("PNG 4096 x 4096") << encoded(solid(QSize(4096, 4096)), "PNG") << true;
    QTest::addRow("PNG 4097 x 4096") << encoded(solid(QSize(4097, 4096)), "PNG") << false;
    QTest::addRow("PNG 4096 x 4097") << encoded(solid(QSize(4096, 4097)), "PNG") << false;
    QTest::addRow("JPEG 4096 x 4097") << encoded(solid(QSize(8, 4097)), "JPEG") << false;
    QTest::addRow("interlaced PNG 2048 x 2048") << interlacedPng(QSize(2048, 2048)) << true;
    QTest::addRow("interlaced PNG 2049 x 8") << interlacedPng(QSize(2049, 8)) << false;
    QTest::addRow("GIF 2048 x 1024") << gifOf(QSize(2048, 1024)) << true;
    QTest::addRow("GIF 4 x 2049") << gifOf(QSize(4, 2049)) << false;
    QTest::addRow("PNG with a text chunk") << pngWithTextChunk(20, QByteArray(20, 'a')) << true;
    // The PNG reader would set aside the 1.5 GB the chunk declares before finding the file shorter.
    QTest::addRow("PNG with a text chunk declaring 1.5 GB") << pngWithTextChunk(0x5D000000, "date") << false;
    QTest::addRow("SVG") << svgPicture() << false;
    QTest::addRow("SVG behind a PNG signature") << QByteArray("\x89PNG\r\n\x1a\n", 8) + svgPicture() << false;
    QTest::addRow("BMP") << encoded(solid(QSize(64, 64)), "BMP") << false;
    QTest::addRow("empty") << QByteArray() << false;
}

void tst_KxPictureDecoder::onlyCheckedRasterPicturesDecode() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodes);

    const QString path = write(QStringLiteral("815.png"), bytes);
    const QImage drawn = KxPictureDecoder::decode({path, QSize(32, 32), 1.0, KxPictureDecoder::Shape::Round});
    QCOMPARE(!drawn.isNull(), decodes);
    if (decodes) {
        QCOMPARE(drawn.size(), QSize(32, 32));
        // JPEG's colours come back near the original, not exactly.
        QVERIFY(qAbs(drawn.pixelColor(16, 16).red() - kPicture.red()) < 8);
    }
}

void tst_KxPictureDecoder::largePictureIsDecodedToTheSizeDrawn_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("shape");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("drawn");

    // In proportion under a border, stretched to the square for the mask; at 1x and 2x.
    const int fit = int(KxPictureDecoder::Shape::Fit);
    const int round = int(KxPictureDecoder::Shape::Round);
    QTest::addRow("square, fitted, 1x") << QSize(4096, 4096) << fit << 1.0 << QSize(32, 32);
    QTest::addRow("square, round, 2x") << QSize(4096, 4096) << round << 2.0 << QSize(64, 64);
    QTest::addRow("wide, fitted, 2x") << QSize(4096, 1024) << fit << 2.0 << QSize(64, 16);
    QTest::addRow("wide, round, 1x") << QSize(4096, 1024) << round << 1.0 << QSize(32, 32);
}

void tst_KxPictureDecoder::largePictureIsDecodedToTheSizeDrawn() {
    QFETCH(QSize, picture);
    QFETCH(int, shape);
    QFETCH(qreal, ratio);
    QFETCH(QSize, drawn);

    const QString path = write(QStringLiteral("large.png"), encoded(solid(picture), "PNG"));
    const QSize device = (QSizeF(32, 32) * ratio).toSize();
    const QImage image = KxPictureDecoder::decode({path, device, ratio, KxPictureDecoder::Shape(shape)});
    QCOMPARE(image.size(), drawn);
    QCOMPARE(image.devicePixelRatio(), ratio);
    QCOMPARE(image.pixelColor(drawn.width() / 2, drawn.height() / 2).rgb(), kPicture.rgb());
}

// Pictures drawn large enough that a few fill the cache: what it keeps stays within its bound, and every
// one still reaches whoever asked for it.
void tst_KxPictureDecoder::cacheStaysWithinItsBytes() {
    KxPictureLoader& loader = KxPictureLoader::instance();
    loader.attach();
    QSignalSpy decoded(&loader, &KxPictureLoader::sglDecoded);
    constexpr int pictures = 6;
    const QSize device(1400, 1400); // 7.5 MiB each, decoded
    for (int i = 0; i < pictures; ++i) {
        const QString path = write(QStringLiteral("%1.png").arg(i), encoded(solid(QSize(2000, 2000)), "PNG"));
        const KxPictureDecoder::Request request{path, device, 1.0, KxPictureDecoder::Shape::Fit};
        loader.request(KxPictureLoader::keyFor(request), request);
    }
    QTRY_COMPARE_WITH_TIMEOUT(decoded.size(), pictures, 30000);
    for (const QList<QVariant>& arguments : decoded)
        QCOMPARE(arguments.at(1).value<QImage>().size(), device);
    QVERIFY(loader.cachedBytes() > 0);
    QVERIFY2(loader.cachedBytes() <= KxPictureLoader::maxCacheBytes,
             qPrintable(QString::number(loader.cachedBytes())));
    loader.detach();
    QCOMPARE(loader.cachedBytes(), 0);
}

// Rows scrolled away before their pictures were decoded: those are skipped, and one that two labels wait for
// is decoded while either still does. The queue keeps its order, so once the last one is back, any
// decoded before it would have been too.
void tst_KxPictureDecoder::pictureNobodyWaitsForIsNotDecoded() {
    KxPictureLoader& loader = KxPictureLoader::instance();
    loader.attach();
    QSignalSpy decoded(&loader, &KxPictureLoader::sglDecoded);
    QStringList keys;
    for (int i = 0; i < 3; ++i) {
        const QString path = write(QStringLiteral("w%1.png").arg(i), encoded(solid(QSize(64, 64)), "PNG"));
        const KxPictureDecoder::Request request{path, QSize(32, 32), 1.0, KxPictureDecoder::Shape::Fit};
        keys << KxPictureLoader::keyFor(request);
        loader.request(keys.last(), request);
    }
    loader.request(
        keys[1], {dir.filePath(QStringLiteral("w1.png")), QSize(32, 32), 1.0, KxPictureDecoder::Shape::Fit});
    loader.release(keys[0]);
    loader.release(keys[1]);
    QTRY_COMPARE(decoded.size(), 2);
    QCOMPARE(decoded.at(0).at(0).toString(), keys[1]);
    QCOMPARE(decoded.at(1).at(0).toString(), keys[2]);
    QImage kept;
    QVERIFY(!loader.find(keys[0], kept));
    loader.detach();
}

QTEST_MAIN(tst_KxPictureDecoder)
#include "tst_kxpicturedecoder.moc"
