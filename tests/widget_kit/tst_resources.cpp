/*
 * Checks the picture, style sheet and sound files under :/default in Qt's resource system, by
 * their raw bytes or their decoded pixels. Each test opens its own resource and shares no state
 * with the others, so they can run in any order. The SVG test is driven by its data function:
 * QtTest runs it once per row, and each row pairs a path with the expected size.
 */
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

class tst_Resources : public QObject {
    Q_OBJECT

private slots:
    void stylesheetIsUtf8WithBomAndCrlf();
    void everySvgPictureLoadsAtItsSize_data();
    void everySvgPictureLoadsAtItsSize();
    void avatarBorderIsOpaqueOutsideTheCircleOnly();
    void newMessageChimeIsAShortQuietPcmWave();
};

void tst_Resources::stylesheetIsUtf8WithBomAndCrlf() {
    QFile file(":/default/CoinNote.qss");
    // Opened without QIODevice::Text, which would turn each CRLF into a bare LF on reading and
    // make the line-end checks below fail.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xef\xbb\xbf"));
    QVERIFY(bytes.contains("\r\n"));
    // Each CRLF holds one LF, so equal counts mean no LF stands alone: ten LFs with one lacking
    // its CR would compare 10 with 9.
    QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
    QVERIFY(bytes.endsWith("\r\n"));
}

void tst_Resources::everySvgPictureLoadsAtItsSize_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    // Every SVG the window refers to, at the size its button, label or rich text is laid out for.
    QTest::addRow("close") << ":/default/Close.svg" << QSize(20, 20);
    QTest::addRow("close hover") << ":/default/Close_hover.svg" << QSize(20, 20);
    QTest::addRow("switch on") << ":/default/SwitchOn.svg" << QSize(42, 24);
    QTest::addRow("switch off") << ":/default/SwitchOff.svg" << QSize(42, 24);
    QTest::addRow("switch disabled") << ":/default/SwitchOff_Disabled.svg" << QSize(42, 24);
    QTest::addRow("switch unknown") << ":/default/SwitchUnknown.svg" << QSize(42, 24);
    QTest::addRow("delete") << ":/default/Delete_hover.svg" << QSize(16, 16);
    QTest::addRow("coin") << ":/default/Gold.svg" << QSize(12, 12);
    QTest::addRow("empty list") << ":/default/emptyImg.svg" << QSize(224, 120);
    QTest::addRow("sound on") << ":/default/SoundOn.svg" << QSize(20, 20);
    QTest::addRow("sound off") << ":/default/SoundOff.svg" << QSize(20, 20);
    QTest::addRow("export") << ":/default/Export.svg" << QSize(14, 14);
}

void tst_Resources::everySvgPictureLoadsAtItsSize() {
    QFETCH(QString, path);
    QFETCH(QSize, size);

    QSvgRenderer svg(path);
    QVERIFY(svg.isValid());
    QCOMPARE(svg.defaultSize(), size);
    // Drawn, it is not empty.
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels; without this fill, leftover alpha could pass for
    // something drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    bool painted = false;
    for (int y = 0; y < size.height() && !painted; ++y)
        for (int x = 0; x < size.width() && !painted; ++x)
            painted = qAlpha(image.pixel(x, y)) > 0;
    QVERIFY(painted);
}

void tst_Resources::avatarBorderIsOpaqueOutsideTheCircleOnly() {
    const QImage border(":/default/AvatarBorder.png");
    QCOMPARE(border.size(), QSize(64, 64));
    QVERIFY(border.hasAlphaChannel());
    // QColor's comparison includes alpha, and a colour built from three values has alpha 255, so
    // this checks opacity as well as shade.
    for (const QPoint& corner : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 63), QPoint(63, 63)})
        QCOMPARE(border.pixelColor(corner), QColor(0x20, 0x21, 0x23));
    // The clear area must come close to the edges: (32, 2) has only two rows above it, and (61,
    // 32) two columns to its right.
    for (const QPoint& inside : {QPoint(32, 32), QPoint(32, 2), QPoint(2, 32), QPoint(61, 32)})
        QCOMPARE(border.pixelColor(inside).alpha(), 0);
    // The edge is anti-aliased: somewhere along it a pixel is neither opaque nor transparent.
    int partial = 0;
    // Row 10 crosses the circle's edge on the left and on the right, hence at least two partial
    // pixels.
    for (int x = 0; x < 64; ++x) {
        const int alpha = border.pixelColor(x, 10).alpha();
        partial += alpha > 0 && alpha < 255;
    }
    QVERIFY(partial >= 2);
}

// What every audio back end plays: a RIFF WAVE of 16-bit PCM, short enough to end before the next sound may
// start (one a second), not at full scale, and ending in silence (no click).
void tst_Resources::newMessageChimeIsAShortQuietPcmWave() {
    QFile file(":/default/NewMessage.wav");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The fixed offsets read below all lie within these first 44 bytes.
    QVERIFY(bytes.size() > 44);
    QCOMPARE(bytes.mid(0, 4), QByteArray("RIFF"));
    QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    // Little-endian; the quint8 casts keep a byte of 0x80 or more from being sign-extended where
    // char is signed. Bytes 0x44 0xAC give 44100.
    const auto u16 = [&bytes](int at) { return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8); };
    const auto u32 = [&u16](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    QCOMPARE(u16(20), quint16(1)); // PCM
    QCOMPARE(u16(22), quint16(1)); // mono
    QCOMPARE(u16(34), quint16(16));
    // Finding the data chunk at 36 leaves room for just a 16-byte format chunk before it.
    QCOMPARE(bytes.mid(36, 4), QByteArray("data"));
    const quint32 rate = u32(24);
    const quint32 dataBytes = u32(40);
    QCOMPARE(int(dataBytes), bytes.size() - 44);
    // Two bytes per mono sample: 44100 data bytes at 44100 samples a second last 0.5 s.
    const double seconds = double(dataBytes) / 2 / rate;
    QVERIFY2(seconds > 0.1 && seconds < 0.6, qPrintable(QString::number(seconds)));
    int peak = 0;
    // Widened to int before qAbs, since the magnitude of -32768 does not fit in 16 bits.
    for (int at = 44; at + 1 < bytes.size(); at += 2)
        peak = qMax(peak, qAbs(int(qint16(u16(at)))));
    QVERIFY(peak > 3000 && peak < 20000);
    QVERIFY(qAbs(int(qint16(u16(bytes.size() - 2)))) < 100);
}

QTEST_MAIN(tst_Resources)
#include "tst_resources.moc"
