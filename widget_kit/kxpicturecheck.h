#pragma once

#include <QByteArray>
#include <QSize>

// Which viewer pictures may be decoded at all: raster formats told by their first bytes, never by the file
// name or by what Qt's plugins would guess, and real dimensions within a bound. Vector and other formats
// are refused, so no picture can draw another file or cost more than a bounded decode.
class KxPictureCheck {
public:
    // Far past any avatar, and small enough that decoding one at full size is bounded.
    static constexpr int maxSide = 4096;
    // As many leading bytes as formatOf needs.
    static constexpr int headBytes = 8;

    // "png", "jpeg" or "gif" for a file starting with these bytes; empty for anything else.
    static QByteArray formatOf(const QByteArray& head);
    // The dimensions a header declares are those of a picture that may be decoded.
    static bool sizeAllowed(const QSize& declared);
};
