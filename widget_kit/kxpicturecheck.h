#pragma once

#include <QByteArray>
#include <QSize>

class QIODevice;

// Which viewer pictures may be decoded at all: raster formats told by their first bytes, never by the file
// name or by what Qt's plugins would guess, and real dimensions within a bound. Vector and other formats
// are refused, so no picture can draw another file or cost more than a bounded decode.
class KxPictureCheck {
public:
    // Far past any avatar: a PNG or JPEG is scaled while it is read, so its size costs time, not memory.
    static constexpr int maxSide = 4096;
    // What is decoded whole before it is scaled (a GIF, an interlaced PNG) takes at most 16 MiB.
    static constexpr int maxWholeSide = 2048;
    // As many leading bytes as the checks need: a PNG's header chunk up to its interlace byte.
    static constexpr int headBytes = 29;

    // "png", "jpeg" or "gif" for a file starting with these bytes; empty for anything else.
    static QByteArray formatOf(const QByteArray& head);
    // The largest side a picture starting with these bytes may have; 0 for one that is not decoded.
    static int maxSideOf(const QByteArray& head);
    // The dimensions a header declares are those of a picture that may be decoded.
    static bool sizeAllowed(const QSize& declared, int side);
    // Every chunk of the PNG in file fits in what is left of it. The PNG reader sets aside what a chunk
    // declares before it reads it: a text chunk declaring 1.5 GB in a file of 241 bytes costs 1.5 GB. The
    // file's position is put back.
    static bool pngChunksFit(QIODevice& file);
};
