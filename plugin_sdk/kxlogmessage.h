#pragma once

#include "kxlog2api.h"
#include "kxlogstream.h"

namespace kx {

constexpr int LoglevelDebug = 0;
constexpr int LoglevelInfo = 1;
constexpr int LoglevelWarning = 2;
constexpr int LoglevelError = 3;

// One log record: written through stream(), ended when the object is destroyed.
class KXLOG2_API LogMessage {
public:
    LogMessage(const char* file, int line, int level, const char* function);
    ~LogMessage();
    LogMessage(const LogMessage&) = delete;
    LogMessage& operator=(const LogMessage&) = delete;

    LogStream& stream() { return logStream; }

private:
    const char* file;
    int line;
    int level;
    const char* function;
    LogStream logStream;
};

} // namespace kx
