#pragma once

#include <cstdint>
#include <string>

namespace sys {

// When a file was last written and its size, read by name: stat on POSIX, GetFileAttributesExW with the
// name as UTF-16 on Windows, so that a user folder with non-ASCII letters is read as it is. Cheaper than
// QFileInfo, whose times go through the local time zone.
class FileStamp {
public:
    std::int64_t modifiedSecs = 0; // since 1970, UTC
    std::int64_t modifiedNanos = 0;
    std::int64_t size = 0;

    // False when there is nothing at the name or it cannot be read. The name: the system's bytes on POSIX,
    // UTF-8 on Windows.
    static bool read(const std::string& path, FileStamp& stamp);
};

} // namespace sys
