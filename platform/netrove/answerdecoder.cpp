#include "answerdecoder.h"

#include <zlib.h>

#include <algorithm>

namespace Zentrin {
namespace Netrove {

namespace {

// Output is made in slices of this size, so that one chunk of a bomb never asks for more than the cap
// allows plus a slice.
constexpr qint64 sliceBytes = 64 * 1024;

// The two bytes that open a zlib stream: deflate with a window zlib accepts, and a check sum over both. Raw
// deflate data that happens to start like this is rare enough that clients everywhere guess the same way.
bool isZlibHeader(unsigned char cmf, unsigned char flg) {
    return (cmf & 0x0F) == Z_DEFLATED && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

} // namespace

AnswerDecoder::AnswerDecoder(qint64 maxDecodedBytes)
    : maxDecoded(maxDecodedBytes) {}

AnswerDecoder::~AnswerDecoder() {
    if (stream)
        inflateEnd(stream.get());
}

bool AnswerDecoder::setEncoding(const QByteArray& contentEncoding) {
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity")
        format = Format::Plain;
    else if (encoding == "gzip" || encoding == "x-gzip")
        format = Format::Gzip;
    else if (encoding == "deflate")
        format = Format::Deflate;
    else
        return false;
    return true;
}

bool AnswerDecoder::startStream(int windowBits) {
    stream = std::make_unique<z_stream_s>();
    if (inflateInit2(stream.get(), windowBits) != Z_OK) {
        stream.reset();
        return false;
    }
    return true;
}

AnswerDecoder::Status AnswerDecoder::feed(const QByteArray& chunk, QByteArray& out) {
    if (failed)
        return Status::Corrupt;
    if (chunk.isEmpty())
        return Status::Ok;
    if (format == Format::Plain) {
        if (decoded + chunk.size() > maxDecoded) {
            failed = true;
            return Status::TooLarge;
        }
        decoded += chunk.size();
        out.append(chunk);
        return Status::Ok;
    }
    if (!stream && format == Format::Deflate) {
        // The format shows in the first two bytes, which may come one at a time.
        head.append(chunk);
        if (head.size() < 2)
            return Status::Ok;
        const bool zlib = isZlibHeader(uchar(head.at(0)), uchar(head.at(1)));
        if (!startStream(zlib ? MAX_WBITS : -MAX_WBITS)) {
            failed = true;
            return Status::Corrupt;
        }
        const QByteArray first = std::move(head);
        head.clear();
        return inflateChunk(first.constData(), first.size(), out);
    }
    if (!stream && !startStream(MAX_WBITS + 16)) {
        failed = true;
        return Status::Corrupt;
    }
    return inflateChunk(chunk.constData(), chunk.size(), out);
}

AnswerDecoder::Status AnswerDecoder::inflateChunk(const char* data, qint64 size, QByteArray& out) {
    // Bytes after the end of a deflate stream are not part of any answer we asked for.
    if (streamEnded)
        return fail(Status::Corrupt);
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream->avail_in = uInt(size);
    // Until the input is used up and inflate has nothing more to give: a slice it filled may leave output
    // pending that needs no more input.
    for (;;) {
        if (betweenMembers) {
            if (stream->avail_in == 0)
                return Status::Ok;
            // Another gzip member follows the one that ended: the answer goes on with it.
            if (inflateReset(stream.get()) != Z_OK)
                return fail(Status::Corrupt);
            betweenMembers = false;
        }
        qint64 made = 0;
        const int result = inflateSlice(out, made);
        if (decoded > maxDecoded)
            return fail(Status::TooLarge);
        if (result == Z_STREAM_END) {
            if (format == Format::Gzip) {
                betweenMembers = true;
                continue;
            }
            streamEnded = true;
            return stream->avail_in > 0 ? fail(Status::Corrupt) : Status::Ok;
        }
        // Z_BUF_ERROR only says that no progress was possible: fine once the input is used up.
        const bool stalled = result == Z_BUF_ERROR && made == 0;
        if ((result != Z_OK && result != Z_BUF_ERROR) || (stalled && stream->avail_in > 0))
            return fail(Status::Corrupt);
        if (stream->avail_in == 0 && (stream->avail_out > 0 || stalled))
            return Status::Ok;
    }
}

int AnswerDecoder::inflateSlice(QByteArray& out, qint64& made) {
    // One byte more than the cap leaves room for: a stream that fills it tells us it is too large.
    const qint64 room = std::min(sliceBytes, maxDecoded - decoded + 1);
    const int before = out.size();
    out.resize(before + int(room));
    stream->next_out = reinterpret_cast<Bytef*>(out.data() + before);
    stream->avail_out = uInt(room);
    const int result = inflate(stream.get(), Z_NO_FLUSH);
    made = room - stream->avail_out;
    out.resize(before + int(made));
    decoded += made;
    return result;
}

AnswerDecoder::Status AnswerDecoder::fail(Status status) {
    failed = true;
    return status;
}

bool AnswerDecoder::isComplete() const {
    if (failed)
        return false;
    switch (format) {
    case Format::Plain:
        return true;
    case Format::Gzip:
        return betweenMembers;
    case Format::Deflate:
        return streamEnded;
    }
    return false;
}

} // namespace Netrove
} // namespace Zentrin
