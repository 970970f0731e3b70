#pragma once

#include <string>

namespace sys {

// Opens a file for reading only when it is a regular file, without ever waiting: opening a FIFO or a device
// at a picture's path the usual way could wait for a writer for ever. What is looked at is what was opened
// (no check-then-open race). POSIX: open with O_NONBLOCK, then fstat. Windows: CreateFileW with the name as
// UTF-16, then the handle's type (a disk file, not a pipe or console) turned into a C runtime descriptor.
class ReadableFile {
public:
    // A descriptor for QFile::open(int, …) or read(), or -1. The name: the system's bytes on POSIX, UTF-8
    // on Windows.
    static int open(const std::string& path);
    // Closes what open() gave when nobody took it over.
    static void close(int fd);
};

} // namespace sys
