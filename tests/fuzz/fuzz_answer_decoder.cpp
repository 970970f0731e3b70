// Any bytes as a compressed answer, against zlib itself: the library's decoder, fed in chunks of any size,
// must come to what one inflate over the whole body comes to (the same bytes, or the same failure).
//
// Input: byte 0 holds the framing (bit 0: gzip, else deflate) and whether the rest is plain text to be
// compressed here first (bit 1; for gzip as two members, for deflate raw when bit 2 is set, else zlib),
// byte 1 seeds the chunk sizes, the rest is the body.
#include "answerdecoder.h"
#include "zlibframing.h"

#include <QByteArray>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using Zentrin::Netrove::AnswerDecoder;

namespace {

// Small, so that short inputs reach it: a few hundred bytes of gzip inflate past it.
constexpr qint64 cap = 256 * 1024;

enum class Outcome { Whole, TooLarge, Corrupt, Cut };

struct Decoded {
    Outcome outcome = Outcome::Cut;
    std::string bytes;
};

const char* nameOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::Whole:
        return "whole";
    case Outcome::TooLarge:
        return "too large";
    case Outcome::Corrupt:
        return "corrupt";
    case Outcome::Cut:
        return "cut";
    }
    return "?";
}

// One inflate over all of `body` (a member at a time for gzip), the output never past the cap plus one.
Decoded reference(const std::string& body, bool gzip) {
    Decoded result;
    if (body.empty() || (!gzip && body.size() < 2))
        return result; // nothing whole yet
    int windowBits = 15 + 16;
    if (!gzip) {
        const auto cmf = static_cast<unsigned char>(body[0]);
        const auto flg = static_cast<unsigned char>(body[1]);
        const bool zlib = (cmf & 0x0F) == Z_DEFLATED && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
        windowBits = zlib ? 15 : -15;
    }
    size_t at = 0;
    std::string out(size_t(cap) + 1, '\0');
    size_t made = 0;
    while (at < body.size()) {
        z_stream stream{};
        inflateInit2(&stream, windowBits);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
        stream.avail_in = uInt(body.size() - at);
        stream.next_out = reinterpret_cast<Bytef*>(&out[made]);
        stream.avail_out = uInt(out.size() - made);
        const int status = inflate(&stream, Z_NO_FLUSH);
        made += stream.total_out;
        at += stream.total_in;
        inflateEnd(&stream);
        if (made > size_t(cap)) {
            result.outcome = Outcome::TooLarge;
            return result;
        }
        if (status == Z_STREAM_END) {
            if (at == body.size()) {
                result.outcome = Outcome::Whole;
                result.bytes = out.substr(0, made);
                return result;
            }
            if (!gzip) {
                result.outcome = Outcome::Corrupt; // bytes after the end of a deflate stream
                return result;
            }
            continue; // the next gzip member
        }
        // Input used up without an end is a cut stream; anything else zlib refused.
        result.outcome =
            status == Z_BUF_ERROR || (status == Z_OK && at == body.size()) ? Outcome::Cut : Outcome::Corrupt;
        return result;
    }
    return result;
}

Decoded inChunks(const std::string& body, bool gzip, unsigned seed) {
    AnswerDecoder decoder(cap);
    Decoded result;
    if (!decoder.setEncoding(gzip ? "gzip" : "deflate"))
        std::abort();
    QByteArray out;
    unsigned state = seed * 2654435761u + 1;
    for (size_t at = 0; at < body.size();) {
        state = state * 1103515245u + 12345u;
        // Mostly small pieces, now and then a large one, and empty ones too.
        const size_t size = (state >> 16) % 4 == 0 ? (state >> 8) % 4096 : (state >> 16) % 7;
        const size_t take = std::min(size, body.size() - at);
        const QByteArray chunk(body.data() + at, int(take));
        at += take;
        switch (decoder.feed(chunk, out)) {
        case AnswerDecoder::Status::TooLarge:
            result.outcome = Outcome::TooLarge;
            return result;
        case AnswerDecoder::Status::Corrupt:
            result.outcome = Outcome::Corrupt;
            return result;
        case AnswerDecoder::Status::Ok:
            break;
        }
        if (out.size() > cap)
            std::abort(); // kept past the cap
    }
    result.outcome = decoder.isComplete() ? Outcome::Whole : Outcome::Cut;
    result.bytes = out.toStdString();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const bool gzip = (data[0] & 1) != 0;
    std::string body(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (data[0] & 2) {
        if (gzip)
            body = zlibFramed(body.substr(0, body.size() / 2), 31) +
                   zlibFramed(body.substr(body.size() / 2), 31);
        else
            body = zlibFramed(body, (data[0] & 4) ? -15 : 15);
    }
    const Decoded whole = reference(body, gzip);
    const Decoded chunked = inChunks(body, gzip, data[1]);
    // Only a whole answer is handed on, so only its bytes must agree.
    if (whole.outcome != chunked.outcome ||
        (whole.outcome == Outcome::Whole && whole.bytes != chunked.bytes)) {
        std::fprintf(stderr, "decoder: %s (%zu bytes) where zlib gives %s (%zu bytes)\n",
                     nameOf(chunked.outcome), chunked.bytes.size(), nameOf(whole.outcome),
                     whole.bytes.size());
        std::abort();
    }
    return 0;
}
