#include "ownfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {
namespace {

// Non-blocking while it is opened: a FIFO without a reader then fails at once instead of holding the caller.
constexpr int appendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
constexpr mode_t ownerOnly = S_IRUSR | S_IWUSR;

std::string openError(int error) {
    switch (error) {
    case ELOOP:
        return "it is a symbolic link";
    case ENXIO:
        return "it is a FIFO or socket";
    case EISDIR:
        return "it is a directory";
    default:
        return std::strerror(error);
    }
}

// Why the opened file is not one of ours to write into, or nothing when it is; then it is readied for
// appending: a file of ours from before, readable by others, is the user's alone from here on.
std::string refusal(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return S_ISDIR(status.st_mode) ? "it is a directory" : "it is not a regular file";
    if (status.st_uid != ::geteuid())
        return "it belongs to another user";
    // A hard link planted by another user would have us write into the file of ours that it names.
    if (status.st_nlink != 1)
        return "it has other names (hard links)";
    const bool loose = (status.st_mode & 07777) != ownerOnly;
    if ((loose && ::fchmod(fd, ownerOnly) != 0) || ::fcntl(fd, F_SETFL, O_APPEND) != 0)
        return std::strerror(errno);
    return {};
}

int checked(int fd, std::string& why) {
    why = refusal(fd);
    if (why.empty())
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

int OwnFile::openForAppend(const std::string& path, std::string& why) {
    int fd = -1;
    // A file that appears between the two opens (made by a second writer) is opened on the next round.
    for (int round = 0; round < 2 && fd < 0; ++round) {
        fd = ::open(path.c_str(), appendFlags);
        if (fd < 0 && errno == ENOENT)
            fd = ::open(path.c_str(), appendFlags | O_CREAT | O_EXCL, ownerOnly);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        why = openError(errno);
        return -1;
    }
    return checked(fd, why);
}

int OwnFile::createExclusively(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), appendFlags | O_CREAT | O_EXCL, ownerOnly);
    if (fd < 0) {
        why = openError(errno);
        return -1;
    }
    return checked(fd, why);
}

} // namespace kx
