#include "answerdecoder.h"

#include <zlib.h>

#include <algorithm>

namespace Zentrin {
namespace Netrove {

namespace {

// Output is made in slices of this size, so that one chunk of a bomb never asks for more than the cap
// allows plus a slice.
constexpr qint64 sliceBytes = 64 * 1024;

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
        return true;
    if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate")
        return false;
    stream = std::make_unique<z_stream_s>();
    // 32 added to the window bits: zlib reads either header, so a "deflate" answer in the zlib format
    // (as the standard has it) and a gzip one both work.
    if (inflateInit2(stream.get(), 15 + 32) != Z_OK) {
        stream.reset();
        return false;
    }
    return true;
}

AnswerDecoder::Status AnswerDecoder::feed(const QByteArray& chunk, QByteArray& out) {
    if (chunk.isEmpty())
        return Status::Ok;
    if (stream)
        return inflateChunk(chunk, out);
    if (decoded + chunk.size() > maxDecoded)
        return Status::TooLarge;
    decoded += chunk.size();
    out.append(chunk);
    return Status::Ok;
}

AnswerDecoder::Status AnswerDecoder::inflateChunk(const QByteArray& chunk, QByteArray& out) {
    if (streamEnded)
        return Status::Corrupt;
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
    stream->avail_in = uInt(chunk.size());
    while (stream->avail_in > 0) {
        // One byte more than the cap leaves room for: a stream that fills it tells us it is too large.
        const qint64 room = std::min(sliceBytes, maxDecoded - decoded + 1);
        const int before = out.size();
        out.resize(before + int(room));
        stream->next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream->avail_out = uInt(room);
        const int result = inflate(stream.get(), Z_NO_FLUSH);
        const qint64 made = room - stream->avail_out;
        out.resize(before + int(made));
        decoded += made;
        if (decoded > maxDecoded)
            return Status::TooLarge;
        if (result == Z_STREAM_END) {
            streamEnded = true;
            // Bytes after the end are not part of any answer we asked for.
            return stream->avail_in > 0 ? Status::Corrupt : Status::Ok;
        }
        if (result != Z_OK && !(result == Z_BUF_ERROR && made > 0))
            return Status::Corrupt;
    }
    return Status::Ok;
}

bool AnswerDecoder::isComplete() const {
    return !stream || streamEnded;
}

} // namespace Netrove
} // namespace Zentrin
