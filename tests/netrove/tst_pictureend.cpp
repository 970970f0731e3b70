#include "pictureend.h"

#include <QtTest>

using namespace Zentrin::Netrove;

class tst_PictureEnd : public QObject {
    Q_OBJECT

private slots:
    void pictureIsWholeOnlyUpToItsOwnEnd_data();
    void pictureIsWholeOnlyUpToItsOwnEnd();
};

void tst_PictureEnd::pictureIsWholeOnlyUpToItsOwnEnd_data() {
    // Each picture's first and last bytes as its format has them; the middle is filler. Fed in pieces of
    // `piece` bytes, so that the end marker may arrive split.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("piece");
    QTest::addColumn<bool>("whole");
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, 'p');
    const QByteArray pngEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    QTest::addRow("PNG, whole") << png + pngEnd << 7 << true;
    QTest::addRow("PNG, cut inside its end chunk") << png + pngEnd.left(8) << 7 << false;
    QTest::addRow("PNG, cut in the middle") << png << 1000 << false;
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(300, 'j');
    QTest::addRow("JPEG, whole") << jpeg + "\xff\xd9" << 1 << true;
    QTest::addRow("JPEG, padded after its end") << jpeg + "\xff\xd9" + QByteArray(3, '\0') << 5 << true;
    QTest::addRow("JPEG, cut") << jpeg << 1000 << false;
    const QByteArray gif = QByteArray("GIF89a") + QByteArray(100, 'g');
    QTest::addRow("GIF, whole") << gif + '\x3b' << 1000 << true;
    QTest::addRow("GIF, cut") << gif << 1000 << false;
    QByteArray webp("RIFF\x10\x00\x00\x00WEBPVP8 ", 16);
    QTest::addRow("WebP, whole") << webp + QByteArray(8, 'w') << 3 << true;
    QTest::addRow("WebP, cut") << webp + QByteArray(7, 'w') << 3 << false;
    // Not a format it knows: nothing to say where it ends.
    QTest::addRow("other bytes") << QByteArray("picture of payer 815") << 4 << true;
    QTest::addRow("nothing") << QByteArray() << 1 << true;
}

void tst_PictureEnd::pictureIsWholeOnlyUpToItsOwnEnd() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, piece);
    PictureEnd end;
    for (int at = 0; at < bytes.size(); at += piece)
        end.feed(bytes.mid(at, piece));
    QTEST(end.isWhole(), "whole");
}

QTEST_APPLESS_MAIN(tst_PictureEnd)

#include "tst_pictureend.moc"
