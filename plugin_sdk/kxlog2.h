#pragma once

// The host's log library. Records may be written from any thread; each is written whole, as one line,
// when its LogMessage ends. In the line the text, file and function are escaped (controls, format controls
// such as the bidi overrides, and bytes that are not UTF-8), so that one record never looks like two or
// hides what it holds; a sink gets the fields unescaped.
#include "kxlog2api.h"
#include "kxlogmessage.h"
#include "kxlogstream.h"

#include <cstddef>
#include <functional>
#include <string>

namespace kx {

// Receives every record's fields. Installed by a host or a test; an empty sink removes it.
using LogSink =
    std::function<void(const char* file, int line, int level, const char* function, const std::string& text)>;

// Records go to this file (appended), or to standard error while none is set. An empty path means stderr;
// "/dev/null" drops them. The file is written only when it is a regular file of the process's own user with
// no other name: a symbolic link at the path is not followed, and a FIFO, device, folder, hard link or
// another user's file is refused; a new file is made exclusively, readable by the user alone (0600), as is
// an existing one from here on. False when the file is refused or cannot be opened: the reason goes to
// standard error, and so do the records.
KXLOG2_API bool setLogFile(const std::string& path);
// The file on disk stays bounded: before a record would take it past maxBytes, it becomes path.1, the older
// ones move up to path.<keptFiles> and the oldest is dropped (by default 16 MiB and four kept files). With
// no kept files the file starts again empty. A record longer than maxBytes is cut to it.
KXLOG2_API void setLogFileLimit(std::size_t maxBytes, int keptFiles);
// While a sink is installed, records go to it as well as to the file.
KXLOG2_API void setLogSink(LogSink sink);
// One record as a line, the way the file gets it (without the line break).
KXLOG2_API std::string formatRecord(const char* file, int line, int level, const char* function,
                                    const std::string& text);

} // namespace kx
