#pragma once

// Fixture pictures written by the tests themselves: solid PNGs and hand-encoded GIFs (Qt reads GIF but
// cannot write it).

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QVector>

namespace testpictures {

inline bool writePng(const QString& path, const QSize& size, const QColor& colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

// A GIF89a of the given size with one solid frame per colour (at most four), each shown for 20 ms. It
// carries no loop extension, so a player that honours the file plays it once.
inline bool writeGif(const QString& path, const QSize& size, const QVector<QColor>& frames) {
    auto le16 = [](QByteArray& out, int v) {
        out.append(char(v & 0xff));
        out.append(char((v >> 8) & 0xff));
    };
    QByteArray gif("GIF89a");
    le16(gif, size.width());
    le16(gif, size.height());
    gif.append(char(0x91)); // global table of 4 entries
    gif.append(char(0));
    gif.append(char(0));
    for (int i = 0; i < 4; ++i) {
        const QColor c = i < frames.size() ? frames[i] : QColor(Qt::black);
        gif.append(char(c.red()));
        gif.append(char(c.green()));
        gif.append(char(c.blue()));
    }
    for (int f = 0; f < frames.size(); ++f) {
        gif.append("\x21\xf9\x04\x00", 4); // graphic control: no disposal, no transparency
        le16(gif, 2);                      // 20 ms
        gif.append("\x00\x00", 2);
        gif.append(char(0x2c));
        le16(gif, 0);
        le16(gif, 0);
        le16(gif, size.width());
        le16(gif, size.height());
        gif.append(char(0));
        // LZW with minimum code size 2: a clear code before every two pixels keeps codes 3 bits wide.
        const int clear = 4;
        const int end = 5;
        QVector<int> codes;
        const int pixels = size.width() * size.height();
        for (int p = 0; p < pixels; ++p) {
            if (p % 2 == 0)
                codes.append(clear);
            codes.append(f);
        }
        codes.append(end);
        QByteArray data;
        int bits = 0;
        int nbits = 0;
        for (int code : codes) {
            bits |= code << nbits;
            nbits += 3;
            while (nbits >= 8) {
                data.append(char(bits & 0xff));
                bits >>= 8;
                nbits -= 8;
            }
        }
        if (nbits > 0)
            data.append(char(bits & 0xff));
        gif.append(char(2));
        for (int i = 0; i < data.size(); i += 255) {
            const QByteArray block = data.mid(i, 255);
            gif.append(char(block.size()));
            gif.append(block);
        }
        gif.append(char(0));
    }
    gif.append(char(0x3b));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size();
}

} // namespace testpictures
