#pragma once

#include <zlib.h>

#include <string>

// The bytes zlib makes of data in one of its framings: gzip (windowBits 31), zlib (15) or raw deflate (-15).
// Header-only, so that the decoder's fuzz target can use it without the rest of the test-support library.
inline std::string zlibFramed(const std::string& data, int windowBits, int level = Z_DEFAULT_COMPRESSION) {
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, uLong(data.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
