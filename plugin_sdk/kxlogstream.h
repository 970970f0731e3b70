#pragma once

#include "kxlog2api.h"

#include <string>

namespace kx {

// Collects the text of one log record.
class KXLOG2_API LogStream {
public:
    LogStream& operator<<(const char* text);
    LogStream& operator<<(const std::string& text);
    LogStream& operator<<(int value);

    const std::string& text() const { return buffer; }

private:
    std::string buffer;
};

} // namespace kx
