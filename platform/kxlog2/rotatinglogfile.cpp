#include "rotatinglogfile.h"

#include <algorithm>
#include <cstdio>

namespace kx {
namespace {

// Below this a file could not hold a record of a usual length.
constexpr std::size_t smallestMaxBytes = 1024;
// Records between two reads of the file's size.
constexpr int sizeReadInterval = 64;

} // namespace

RotatingLogFile::~RotatingLogFile() {
    close();
}

bool RotatingLogFile::open(const std::string& name, std::string& why) {
    close();
    if (name == "/dev/null") {
        // The system's null device cannot be planted by anyone: a caller's way of dropping the records.
        path.clear();
        return file.openNullDevice();
    }
    if (!file.openForAppend(name, why))
        return false;
    path = name;
    if (!file.readSize(size))
        size = 0;
    return true;
}

void RotatingLogFile::close() {
    file.close();
    size = 0;
}

void RotatingLogFile::setLimit(std::size_t bytes, int kept) {
    maxBytes = std::max(bytes, smallestMaxBytes);
    keptFiles = std::max(kept, 0);
}

bool RotatingLogFile::write(const std::string& line) {
    if (!file.isOpen())
        return false;
    // Another writer may append to the same file: its size is read again now and then, and before the file
    // is rotated.
    if (++writesSinceSizeRead >= sizeReadInterval || size + line.size() > maxBytes) {
        writesSinceSizeRead = 0;
        file.readSize(size);
    }
    if (!path.empty() && size > 0 && size + line.size() > maxBytes)
        rotate();
    if (!file.isOpen())
        return false;
    bool written = false;
    if (path.empty() || line.size() <= maxBytes)
        written = writeAll(line.data(), line.size());
    else
        written = writeAll(line.data(), maxBytes - 1) && writeAll("\n", 1);
    // A full disk empties again: the file stays open and the next record tries it, so one failed write does
    // not send the rest of the process's life to standard error. Said once a failing spell.
    if (!written && !writesFailing)
        std::fprintf(stderr, "KXLog2: cannot write log file %s, writing to standard error until it can\n",
                     path.c_str());
    writesFailing = !written;
    return written;
}

void RotatingLogFile::rotate() {
    if (shiftOlderFiles()) {
        size = 0;
        std::string why;
        if (!file.createExclusively(path, why))
            std::fprintf(stderr, "KXLog2: cannot start log file %s again (%s), writing to standard error\n",
                         path.c_str(), why.c_str());
        return;
    }
    // The older records cannot be moved aside: the file starts again, so that it stays within its size.
    if (file.truncate()) {
        size = 0;
        return;
    }
    std::fprintf(stderr, "KXLog2: cannot keep log file %s within its size, writing to standard error\n",
                 path.c_str());
    close();
}

bool RotatingLogFile::shiftOlderFiles() {
    if (keptFiles == 0 || !holdsName())
        return false;
    // Each rename replaces the next number's file, so the oldest goes; a number that is missing (or that
    // cannot be replaced) leaves the ones below it to move up the next time.
    for (int number = keptFiles - 1; number >= 1; --number)
        sys::LogFile::rename(numbered(number), numbered(number + 1));
    return sys::LogFile::rename(path, numbered(1));
}

bool RotatingLogFile::holdsName() const {
    return file.holdsName(path);
}

std::string RotatingLogFile::numbered(int number) const {
    return path + '.' + std::to_string(number);
}

bool RotatingLogFile::writeAll(const char* data, std::size_t length) {
    if (!file.writeAll(data, length))
        return false;
    size += length;
    return true;
}

} // namespace kx
