#include "kxpicturecheck.h"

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

bool KxPictureCheck::sizeAllowed(const QSize& declared) {
    return declared.width() > 0 && declared.height() > 0 && declared.width() <= maxSide &&
           declared.height() <= maxSide;
}
