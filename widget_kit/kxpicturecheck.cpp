#include "kxpicturecheck.h"

namespace {

// In a PNG the header chunk comes first: after the signature, its length, type, width, height, bit depth,
// colour type, compression and filter method, the interlace method (1: Adam7).
constexpr int pngInterlaceByte = 28;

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
