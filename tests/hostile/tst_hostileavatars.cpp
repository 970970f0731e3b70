#include "coinnoteitemwdg.h"
#include "decodedgrab.h"
#include "kxpictureloader.h"
#include "kxroundimglabel.h"
#include "writtenfile.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

#include <functional>

#ifdef __SANITIZE_ADDRESS__
// Any single allocation this large is a decoder believing a hostile header; the sanitizer then stops the
// test with a report instead of letting the machine swap. Visible, or the runtime does not find it.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "max_allocation_size_mb=128";
}
#endif

namespace {

const QString borderPath = QStringLiteral(":/default/AvatarBorder.png");
const QColor surface(Qt::blue);
const QColor pictureColour(0xE0, 0x40, 0x20);
const QColor borderColour(0x20, 0x21, 0x23);
constexpr int radius = 16;

// A PNG chunk's check: zlib's CRC-32 over its type and data.
quint32 crc32(const QByteArray& bytes) {
    return quint32(::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

void appendBigEndian(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLittleEndian(QByteArray& out, quint32 value, int size) {
    for (int i = 0; i < size; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    appendBigEndian(png, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png.append(typed);
    appendBigEndian(png, crc32(typed));
}

// A well-formed PNG header for an RGBA picture of the given size, followed by a few bytes of pixel data:
// a file of under a hundred bytes that asks for gigabytes once decoded.
QByteArray pngDeclaring(quint32 width, quint32 height) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.append("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", qCompress(QByteArray(64, '\0')).mid(4)); // qCompress prefixes the length
    appendChunk(png, "IEND", QByteArray());
    return png;
}

QByteArray bmpDeclaring(quint32 width, quint32 height) {
    QByteArray bmp("BM");
    appendLittleEndian(bmp, 14 + 40 + 16, 4); // file size: what is really there
    appendLittleEndian(bmp, 0, 4);
    appendLittleEndian(bmp, 14 + 40, 4); // pixel data offset
    appendLittleEndian(bmp, 40, 4);      // BITMAPINFOHEADER
    appendLittleEndian(bmp, width, 4);
    appendLittleEndian(bmp, height, 4);
    appendLittleEndian(bmp, 1, 2);  // planes
    appendLittleEndian(bmp, 24, 2); // bits per pixel
    appendLittleEndian(bmp, 0, 4);  // no compression
    appendLittleEndian(bmp, 0, 4);
    appendLittleEndian(bmp, 2835, 4);
    appendLittleEndian(bmp, 2835, 4);
    appendLittleEndian(bmp, 0, 4);
    appendLittleEndian(bmp, 0, 4);
    bmp.append(QByteArray(16, '\x7f'));
    return bmp;
}

QByteArray gifDeclaring(quint32 width, quint32 height) {
    QByteArray gif("GIF89a");
    appendLittleEndian(gif, width, 2);
    appendLittleEndian(gif, height, 2);
    gif.append("\x80\x00\x00", 3); // a global table of two colours
    gif.append("\x00\x00\x00\xff\xff\xff", 6);
    gif.append(char(0x2c));
    appendLittleEndian(gif, 0, 2);
    appendLittleEndian(gif, 0, 2);
    appendLittleEndian(gif, width, 2);
    appendLittleEndian(gif, height, 2);
    gif.append(char(0));
    gif.append("\x02\x02\x44\x01\x00", 5); // minimum code size 2, one short block of codes
    gif.append(char(0x3b));
    return gif;
}

QByteArray encodedPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage solid(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(pictureColour);
    return image;
}

// Noise compresses badly, so that half of the file really is half of the picture's data.
QByteArray truncatedPng() {
    QImage image(64, 64, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    const QByteArray bytes = encodedPng(image);
    return bytes.left(bytes.size() / 2);
}

// The surface behind the label; the grab shows it wherever the label paints nothing.
struct Host : QWidget {
    Host() {
        QPalette palette;
        palette.setColor(QPalette::Window, surface);
        setPalette(palette);
        setAutoFillBackground(true);
        resize(60, 60);
    }
};

// What the label painted before pictures were checked: decoded without a look at the header.
QImage unguardedRendering(const QString& picturePath, bool withBorder) {
    QPixmap canvas(40, 40);
    canvas.fill(surface);
    QPainter painter(&canvas);
    const QSize square(2 * radius, 2 * radius);
    if (withBorder) {
        const QImage picture(picturePath);
        if (!picture.isNull())
            painter.drawImage(0, 0, picture.scaled(square, Qt::KeepAspectRatio, Qt::FastTransformation));
        painter.drawImage(0, 0,
                          QImage(borderPath).scaled(square, Qt::KeepAspectRatio, Qt::FastTransformation));
    } else {
        const QPixmap rounded = roundedPixmap(QPixmap(picturePath), radius);
        if (!rounded.isNull())
            painter.drawPixmap(0, 0, rounded);
    }
    painter.end();
    return canvas.toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage labelRendering(const QString& picturePath, bool withBorder) {
    Host host;
    auto* label = new KxRoundImgLabel(&host);
    label->resize(40, 40);
    label->setRadius(radius);
    label->setImagePath(picturePath, withBorder ? borderPath : QString());
    return decodedgrab::grab(label).convertToFormat(QImage::Format_ARGB32);
}

// An SVG that declares an avatar's size and fills it in the picture's colour, or draws the file at
// localPicture (a picture of the streamer's, say) over all of it.
QByteArray svgPicture(const QString& localPicture = QString()) {
    const QString drawn =
        localPicture.isEmpty()
            ? QStringLiteral("<rect width=\"64\" height=\"64\" fill=\"%1\"/>").arg(pictureColour.name())
            : QStringLiteral("<image x=\"0\" y=\"0\" width=\"64\" height=\"64\" "
                             "xlink:href=\"%1\"/>")
                  .arg(localPicture.toHtmlEscaped());
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"64\" height=\"64\">%1</svg>")
        .arg(drawn)
        .toUtf8();
}

using Maker = std::function<QByteArray()>;

} // namespace

Q_DECLARE_METATYPE(Maker)

class tst_HostileAvatars : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void hostilePictureDrawsOnlyTheBorder_data();
    void hostilePictureDrawsOnlyTheBorder();
    void picturesWithinTheBoundDrawAsBefore_data();
    void picturesWithinTheBoundDrawAsBefore();
    void rowWithHostileAvatarShowsOnlyWhatIsBehindIt_data();
    void rowWithHostileAvatarShowsOnlyWhatIsBehindIt();
    void svgThatDrawsALocalFileNeverShowsIt();
    void largeOneColourPictureIsKeptAtTheSizeDrawn();

private:
    QString write(const QString& name, const QByteArray& bytes);

    QTemporaryDir dir;
    QString localPicture;
};

void tst_HostileAvatars::initTestCase() {
    QVERIFY(dir.isValid());
    // A picture of the streamer's own, outside the avatar folder, that an SVG may name.
    localPicture = dir.filePath(QStringLiteral("private/photo.png"));
    QVERIFY(QDir().mkpath(QFileInfo(localPicture).path()));
    QVERIFY(solid(QSize(64, 64)).save(localPicture, "PNG"));
}

QString tst_HostileAvatars::write(const QString& name, const QByteArray& bytes) {
    // Named as the avatar cache names every file, whatever the content.
    return writtenFile(dir.filePath(name + QStringLiteral(".png")), bytes);
}

void tst_HostileAvatars::hostilePictureDrawsOnlyTheBorder_data() {
    QTest::addColumn<Maker>("maker");
    QTest::addColumn<bool>("withBorder");

    // What a download cut short, a wrong answer, or a hostile server can leave in the cache. The declared
    // sizes are past what Qt itself refuses (30000 x 30000) and under it (16000 x 16000, a gigabyte that
    // Qt would allocate); the last one is a real picture, one pixel past the bound.
    const QList<QPair<const char*, Maker>> files{
        {"truncated PNG", truncatedPng},
        {"not a picture", [] { return QByteArray("<html><body>404 not found</body></html>"); }},
        {"PNG declaring 30000 x 30000", [] { return pngDeclaring(30000, 30000); }},
        {"PNG declaring 16000 x 16000", [] { return pngDeclaring(16000, 16000); }},
        {"BMP declaring 30000 x 30000", [] { return bmpDeclaring(30000, 30000); }},
        {"GIF declaring 16000 x 16000", [] { return gifDeclaring(16000, 16000); }},
        {"valid PNG 4097 wide", [] { return encodedPng(solid(QSize(4097, 16))); }},
        {"valid PNG 4096 x 4097", [] { return encodedPng(solid(QSize(4096, 4097))); }},
        {"SVG served as a picture", [] { return svgPicture(); }},
        {"SVG drawing a local file", [this] { return svgPicture(localPicture); }},
    };
    for (const auto& file : files) {
        QTest::addRow("%s under the border", file.first) << file.second << true;
        QTest::addRow("%s with the mask", file.first) << file.second << false;
    }
}

void tst_HostileAvatars::hostilePictureDrawsOnlyTheBorder() {
    QFETCH(Maker, maker);
    QFETCH(bool, withBorder);

    const QString path = write(QStringLiteral("hostile"), maker());
    const QImage drawn = labelRendering(path, withBorder);
    const QImage nothing = labelRendering(dir.filePath(QStringLiteral("missing.png")), withBorder);
    QCOMPARE(drawn, nothing);
    QCOMPARE(drawn.pixelColor(1, 1).rgb(), (withBorder ? borderColour : surface).rgb());
    QCOMPARE(drawn.pixelColor(16, 16).rgb(), surface.rgb());
}

void tst_HostileAvatars::picturesWithinTheBoundDrawAsBefore_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("withBorder");

    // An ordinary avatar, and the largest picture still drawn (kept in proportion: its top half).
    QTest::addRow("64 x 64 under the border") << QSize(64, 64) << true;
    QTest::addRow("64 x 64 with the mask") << QSize(64, 64) << false;
    QTest::addRow("4096 x 2048 under the border") << QSize(4096, 2048) << true;
    QTest::addRow("4096 x 2048 with the mask") << QSize(4096, 2048) << false;
}

void tst_HostileAvatars::picturesWithinTheBoundDrawAsBefore() {
    QFETCH(QSize, size);
    QFETCH(bool, withBorder);

    const QString path = write(QStringLiteral("valid"), encodedPng(solid(size)));
    const QImage drawn = labelRendering(path, withBorder);
    QCOMPARE(drawn, unguardedRendering(path, withBorder));
    QCOMPARE(drawn.pixelColor(16, 6).rgb(), pictureColour.rgb());
}

void tst_HostileAvatars::rowWithHostileAvatarShowsOnlyWhatIsBehindIt_data() {
    QTest::addColumn<QByteArray>("avatar");
    QTest::addColumn<bool>("pictureShown");

    QTest::addRow("hostile header") << pngDeclaring(16000, 16000) << false;
    QTest::addRow("ordinary picture") << encodedPng(solid(QSize(64, 64))) << true;
}

void tst_HostileAvatars::rowWithHostileAvatarShowsOnlyWhatIsBehindIt() {
    QFETCH(QByteArray, avatar);
    QFETCH(bool, pictureShown);

    Host host;
    host.resize(430, 120);
    auto* row = new CoinNoteItemWdg(&host);
    row->setItemData(write(QStringLiteral("815"), avatar), QStringLiteral("viewer"), QStringLiteral("hi"), 5);
    auto* lbImg = row->findChild<KxRoundImgLabel*>(QStringLiteral("lbImg"));
    QVERIFY(lbImg);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // The row's avatar is cut to its circle (no border picture): outside it, and in place of a refused
    // picture, the surface shows.
    const QImage drawn = decodedgrab::grab(lbImg);
    const QColor centre = drawn.pixelColor(16, 16);
    QCOMPARE(drawn.pixelColor(1, 1).rgb(), surface.rgb());
    QCOMPARE(centre.rgb(), (pictureShown ? pictureColour : surface).rgb());
}

// The attack itself, against the label as a row uses it and against what Qt alone would have drawn: the
// local file really is reachable through the SVG, and the avatar never shows it.
void tst_HostileAvatars::svgThatDrawsALocalFileNeverShowsIt() {
    const QString path = write(QStringLiteral("816"), svgPicture(localPicture));
    QCOMPARE(unguardedRendering(path, false).pixelColor(16, 16).rgb(), pictureColour.rgb());
    const QImage drawn = labelRendering(path, false);
    QCOMPARE(drawn.pixelColor(16, 16).rgb(), surface.rgb());
}

// A picture of one colour compresses to little on the wire and is 64 MiB decoded whole: what is kept of it is
// the size it is drawn at, and it still shows.
void tst_HostileAvatars::largeOneColourPictureIsKeptAtTheSizeDrawn() {
    const QString path = write(QStringLiteral("817"), encodedPng(solid(QSize(4096, 4096))));
    QVERIFY(QFileInfo(path).size() < 512 * 1024);
    Host host;
    auto* label = new KxRoundImgLabel(&host);
    label->resize(40, 40);
    label->setRadius(radius);
    label->setImagePath(path, QString());
    const QImage drawn = decodedgrab::grab(label);
    QCOMPARE(drawn.pixelColor(16, 16).rgb(), pictureColour.rgb());
    // This label's one picture, cut to its 32 px circle.
    QCOMPARE(KxPictureLoader::instance().cachedBytes(), qint64(2 * radius * 2 * radius * 4));
}

QTEST_MAIN(tst_HostileAvatars)
#include "tst_hostileavatars.moc"
