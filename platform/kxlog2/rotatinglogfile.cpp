#include "rotatinglogfile.h"

#include "ownfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
        path.clear();
        return fd >= 0;
    }
    fd = OwnFile::openForAppend(name, why);
    if (fd < 0)
        return false;
    path = name;
    struct stat status {};
    size = ::fstat(fd, &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
    return true;
}

void RotatingLogFile::close() {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    size = 0;
}

void RotatingLogFile::setLimit(std::size_t bytes, int kept) {
    maxBytes = std::max(bytes, smallestMaxBytes);
    keptFiles = std::max(kept, 0);
}

bool RotatingLogFile::write(const std::string& line) {
    if (fd < 0)
        return false;
    // Another writer may append to the same file: its size is read again now and then, and before the file
    // is rotated.
    if (++writesSinceSizeRead >= sizeReadInterval || size + line.size() > maxBytes) {
        writesSinceSizeRead = 0;
        struct stat status {};
        if (::fstat(fd, &status) == 0)
            size = static_cast<std::size_t>(status.st_size);
    }
    if (!path.empty() && size > 0 && size + line.size() > maxBytes)
        rotate();
    if (fd < 0)
        return false;
    bool written = false;
    if (path.empty() || line.size() <= maxBytes)
        written = writeAll(line.data(), line.size());
    else
        written = writeAll(line.data(), maxBytes - 1) && writeAll("\n", 1);
    if (!written) {
        std::fprintf(stderr, "KXLog2: cannot write log file %s, writing to standard error\n", path.c_str());
        close();
    }
    return written;
}

void RotatingLogFile::rotate() {
    if (shiftOlderFiles()) {
        ::close(fd);
        size = 0;
        std::string why;
        fd = OwnFile::createExclusively(path, why);
        if (fd < 0)
            std::fprintf(stderr, "KXLog2: cannot start log file %s again (%s), writing to standard error\n",
                         path.c_str(), why.c_str());
        return;
    }
    // The older records cannot be moved aside: the file starts again, so that it stays within its size.
    if (::ftruncate(fd, 0) == 0) {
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
        std::rename(numbered(number).c_str(), numbered(number + 1).c_str());
    return std::rename(path.c_str(), numbered(1).c_str()) == 0;
}

bool RotatingLogFile::holdsName() const {
    struct stat named {};
    struct stat held {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

std::string RotatingLogFile::numbered(int number) const {
    return path + '.' + std::to_string(number);
}

bool RotatingLogFile::writeAll(const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<std::size_t>(written);
        size += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace kx
