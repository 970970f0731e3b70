#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

struct z_stream_s;

namespace Zentrin {
namespace Netrove {

// Turns an answer's body back into the bytes the server meant while it arrives: as it is, or inflated from
// gzip or deflate, never past a cap. Qt would inflate on its network thread, as far ahead of our reads as
// the answer goes; naming the encodings in the request ourselves keeps it from doing so, and this does it
// instead, a chunk at a time. Not for bodies whose size the caller does not bound.
class AnswerDecoder {
public:
    enum class Status { Ok, TooLarge, Corrupt };

    explicit AnswerDecoder(qint64 maxDecodedBytes);
    ~AnswerDecoder();
    AnswerDecoder(const AnswerDecoder&) = delete;
    AnswerDecoder& operator=(const AnswerDecoder&) = delete;

    // The answer's Content-Encoding header; false for one it cannot undo (anything but none, identity,
    // gzip, x-gzip and deflate, or a list of several). gzip may come as several members one after the
    // other; deflate in the zlib format or raw, as servers send both.
    bool setEncoding(const QByteArray& contentEncoding);
    // Appends what `chunk` decodes to onto `out`. TooLarge as soon as the decoded bytes would pass the
    // cap (nothing past it is kept), Corrupt for a stream that cannot be inflated or goes on after its end.
    // After either, the decoder takes nothing more.
    Status feed(const QByteArray& chunk, QByteArray& out);
    // Whether what was fed is a whole answer: a compressed stream must have reached its end (for gzip, the
    // end of its last member).
    bool isComplete() const;

private:
    enum class Format { Plain, Gzip, Deflate };

    Status inflateChunk(const char* data, qint64 size, QByteArray& out);
    // Inflates what fits in one slice of output (within the cap, plus one byte) and counts it as decoded.
    int inflateSlice(QByteArray& out, qint64& made);
    // Marks the decoder failed: every later chunk and the end say so.
    Status fail(Status status);
    bool startStream(int windowBits);

    const qint64 maxDecoded;
    Format format = Format::Plain;
    std::unique_ptr<z_stream_s> stream; // made at the first bytes of a compressed body
    QByteArray head;                    // deflate: bytes held until its format can be told
    qint64 decoded = 0;
    bool betweenMembers = false; // gzip: the last member ended with the bytes fed so far
    bool streamEnded = false;    // deflate: the stream ended; nothing may follow
    bool failed = false;
};

} // namespace Netrove
} // namespace Zentrin
