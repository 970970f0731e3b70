#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {

// A log file opened only where writing cannot reach anything but a file of the process's own: the name is
// not followed when it is a link, and what was opened is checked on the open file (no check-then-open race)
// to be a regular file with no other name (on POSIX also of this user, and from then on readable by the
// user alone, 0600). A FIFO or pipe is never waited on. Every write goes to the file's end, also when
// another writer appends to it. POSIX: a descriptor with O_NOFOLLOW and O_APPEND. Windows: a handle from
// CreateFileW with the name as UTF-16, not following a reparse point, shared for reading, writing and
// renaming (so that the file can be rotated while open). Names are the system's bytes on POSIX, UTF-8 on
// Windows. Not locked: its owner serialises the calls.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // The file at path, made when there is none; false with the reason when it is refused or cannot be
    // opened.
    bool openForAppend(const std::string& path, std::string& why);
    // A new file at path; false when anything, even a dangling link, already has that name.
    bool createExclusively(const std::string& path, std::string& why);
    // The system's null device, which nobody can plant: a way of dropping the records.
    bool openNullDevice();
    void close();
    bool isOpen() const { return handle != -1; }

    // Appends all of it; false on a failure (what was written before it stays).
    bool writeAll(const char* data, std::size_t length);
    // The file's size now, counting what other writers appended; false when it cannot be read.
    bool readSize(std::size_t& size) const;
    // Empties the file.
    bool truncate();
    // Whether path (not followed) still names the file that is open.
    bool holdsName(const std::string& path) const;
    // Renames a file over another name, replacing what has it; a link is renamed, never followed.
    static bool rename(const std::string& from, const std::string& to);

private:
    std::intptr_t handle = -1; // a descriptor on POSIX, a HANDLE on Windows
};

} // namespace sys
