#include "kxpicturecheck.h"

#include <QIODevice>
#include <QtEndian>

namespace {

// In a PNG the header chunk comes first: after the signature, its length, type, width, height, bit depth,
// colour type, compression and filter method, the interlace method (1: Adam7).
constexpr int pngInterlaceByte = 28;
constexpr int pngSignatureBytes = 8;
// A chunk's length and type before its data, its CRC after.
constexpr int pngChunkHeadBytes = 8;
constexpr int pngChunkTailBytes = 4;

} // namespace

QByteArray KxPictureCheck::formatOf(const QByteArray& head) {
    // The signatures the formats' own definitions give; an SVG, a BMP or an HTML error page has none of them.
    if (head.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        return QByteArrayLiteral("png");
    if (head.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        return QByteArrayLiteral("jpeg");
    if (head.startsWith(QByteArrayLiteral("GIF87a")) || head.startsWith(QByteArrayLiteral("GIF89a")))
        return QByteArrayLiteral("gif");
    return QByteArray();
}

int KxPictureCheck::maxSideOf(const QByteArray& head) {
    const QByteArray format = formatOf(head);
    if (format.isEmpty())
        return 0;
    // Qt scales a PNG row by row only when it is not interlaced; a GIF it always decodes whole. A header cut
    // short counts as interlaced.
    const bool whole =
        format == "gif" ||
        (format == "png" && (head.size() <= pngInterlaceByte || head.at(pngInterlaceByte) != 0));
    return whole ? maxWholeSide : maxSide;
}

bool KxPictureCheck::sizeAllowed(const QSize& declared, int side) {
    return declared.width() > 0 && declared.height() > 0 && declared.width() <= side &&
           declared.height() <= side;
}

bool KxPictureCheck::pngChunksFit(QIODevice& file) {
    const qint64 size = file.size();
    const qint64 start = file.pos();
    bool fits = true;
    // A file that simply stops has nothing left to declare; the reader ends at its last byte.
    for (qint64 at = pngSignatureBytes; fits && at < size;) {
        const qint64 left = size - at - pngChunkHeadBytes - pngChunkTailBytes;
        QByteArray head;
        if (left >= 0 && file.seek(at))
            head = file.read(pngChunkHeadBytes);
        if (head.size() < pngChunkHeadBytes)
            break;
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        fits = length <= quint64(left);
        if (head.mid(4, 4) == "IEND")
            break;
        at += pngChunkHeadBytes + qint64(length) + pngChunkTailBytes;
    }
    file.seek(start);
    return fits;
}
