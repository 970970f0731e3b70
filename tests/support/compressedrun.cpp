/*
 * Feeds slices of one reused 1 MiB buffer through a single deflate state, each next() returning
 * the output that became ready, until the last slice ends the stream.
 */
#include "compressedrun.h"

#include <algorithm>

CompressedRun::CompressedRun(qint64 decodedBytes, bool gzip, char byte)
    : left(decodedBytes)
    , input(1024 * 1024, byte) {
    // 31 is the 15-bit window plus 16, which asks zlib for a gzip wrapper.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
}

CompressedRun::~CompressedRun() {
    deflateEnd(&stream);
}

std::string CompressedRun::next() {
    // Runs of one byte compress so well that deflate may hold back its output for several MiB of input.
    std::string out;
    while (out.empty() && !finished) {
        const qint64 take = std::min<qint64>(left, qint64(input.size()));
        left -= take;
        stream.next_in = reinterpret_cast<Bytef*>(&input[0]);
        stream.avail_in = uInt(take);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        char buffer[16384];
        int result = Z_OK;
        // A full buffer may mean more output is waiting; the last slice must run until
        // Z_STREAM_END or the trailer is lost.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            result = deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        finished = flush == Z_FINISH;
    }
    return out;
}
