#pragma once

// The host's log library. Records may be written from any thread; each is written whole, as one line,
// when its LogMessage ends. In the line the text, file and function are escaped (controls, format controls
// such as the bidi overrides, and bytes that are not UTF-8), so that one record never looks like two or
// hides what it holds; a sink gets the fields unescaped.
#include "kxlog2api.h"
#include "kxlogmessage.h"
#include "kxlogstream.h"

#include <functional>
#include <string>

namespace kx {

// Receives every record's fields. Installed by a host or a test; an empty sink removes it.
using LogSink =
    std::function<void(const char* file, int line, int level, const char* function, const std::string& text)>;

// Records go to this file (appended), or to standard error while none is set. An empty path means stderr.
KXLOG2_API void setLogFile(const std::string& path);
// While a sink is installed, records go to it as well as to the file.
KXLOG2_API void setLogSink(LogSink sink);
// One record as a line, the way the file gets it (without the line break).
KXLOG2_API std::string formatRecord(const char* file, int line, int level, const char* function,
                                    const std::string& text);

} // namespace kx
