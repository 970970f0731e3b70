#pragma once

#include <QtGlobal>

#include <zlib.h>

#include <string>

// A compressed answer made while it is sent: `decodedBytes` copies of one byte, gzip or zlib framed, one
// MiB of input per piece, so that a server compresses only as much as its client takes.
class CompressedRun {
public:
    CompressedRun(qint64 decodedBytes, bool gzip, char byte);
    ~CompressedRun();
    CompressedRun(const CompressedRun&) = delete;
    CompressedRun& operator=(const CompressedRun&) = delete;

    // The next piece of the stream; empty once it is all out.
    std::string next();

private:
    z_stream stream{};
    qint64 left = 0;
    std::string input;
    bool finished = false;
};
