/*
 * Holds one handle to a log file and opens, appends to, measures, empties and renames it, once for
 * Windows and once for POSIX. Opening first closes what was held; a log file is then checked as
 * the object actually opened, not by its name, and kept only when it passes, otherwise it is
 * closed and why says the reason. Writing, measuring and emptying use the handle without testing
 * it, so an opening has to succeed first. Renaming works on names alone and leaves the handle as
 * it is.
 */
#include "logfile.h"

#ifdef _WIN32
#include "widechars.h"

#include <windows.h>

namespace sys {
namespace {

HANDLE asHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::string openError(DWORD error) {
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return "something already has that name";
    case ERROR_ACCESS_DENIED:
        return "access denied (a folder, or a file not ours to write)";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        return "no such folder";
    default:
        return "system error " + std::to_string(error);
    }
}

// Why the opened file is not one to write into, or nothing when it is.
std::string refusal(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        return "it is not a regular file";
    if (!::GetFileInformationByHandle(handle, &info))
        return "system error " + std::to_string(::GetLastError());
    // The file was opened with FILE_FLAG_OPEN_REPARSE_POINT, so a link is opened itself instead of
    // its target and shows this attribute here.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return "it is a symbolic link";
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return "it is a directory";
    if (info.nNumberOfLinks != 1)
        return "it has other names (hard links)";
    return {};
}

// Both log openings come through here and differ only in disposition: OPEN_ALWAYS takes an
// existing file or makes one, CREATE_NEW fails when the name is taken. handle is set only on
// success.
bool openChecked(const std::string& path, DWORD disposition, std::intptr_t& handle, std::string& why) {
    const std::wstring wide = WideChars::fromUtf8(path);
    if (wide.empty()) {
        why = "the name is not UTF-8";
        return false;
    }
    // Delete sharing lets the file be renamed while this handle is open; without it, moving the
    // log aside would fail until it was closed.
    const HANDLE opened =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        why = openError(::GetLastError());
        return false;
    }
    why = refusal(opened);
    if (!why.empty()) {
        ::CloseHandle(opened);
        return false;
    }
    handle = reinterpret_cast<std::intptr_t>(opened);
    return true;
}

bool identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    return ::GetFileInformationByHandle(handle, &info) != 0;
}

} // namespace

LogFile::~LogFile() {
    close();
}

bool LogFile::openForAppend(const std::string& path, std::string& why) {
    close();
    return openChecked(path, OPEN_ALWAYS, handle, why);
}

bool LogFile::createExclusively(const std::string& path, std::string& why) {
    close();
    return openChecked(path, CREATE_NEW, handle, why);
}

bool LogFile::openNullDevice() {
    close();
    // Opened directly, since refusal() turns away everything that is not a disk file.
    const HANDLE opened = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (opened != INVALID_HANDLE_VALUE)
        handle = reinterpret_cast<std::intptr_t>(opened);
    return isOpen();
}

// Does nothing to the system when no handle is held, so the destructor and each opening call it
// without asking first.
void LogFile::close() {
    if (isOpen())
        ::CloseHandle(asHandle(handle));
    handle = -1;
}

bool LogFile::writeAll(const char* data, std::size_t length) {
    while (length > 0) {
        // Both offsets all ones: at the file's end, whoever appended last.
        OVERLAPPED atEnd{};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        // WriteFile takes a 32-bit length, so a long buffer goes in pieces of at most 1 GiB: 2.5
        // GiB needs at least three rounds.
        const DWORD chunk = length > 0x40000000 ? 0x40000000 : DWORD(length);
        DWORD written = 0;
        if (!::WriteFile(asHandle(handle), data, chunk, &written, &atEnd) || written == 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

bool LogFile::readSize(std::size_t& size) const {
    LARGE_INTEGER bytes{};
    if (!::GetFileSizeEx(asHandle(handle), &bytes))
        return false;
    size = std::size_t(bytes.QuadPart);
    return true;
}

bool LogFile::truncate() {
    FILE_END_OF_FILE_INFO end{};
    return ::SetFileInformationByHandle(asHandle(handle), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool LogFile::holdsName(const std::string& path) const {
    const std::wstring wide = WideChars::fromUtf8(path);
    // Opens a link itself, not its target, so a link put under the name counts as another file
    // even when it leads to the held one. Volume serial number and file index then tell whether
    // both handles are the same file.
    const HANDLE named = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    const bool same = identity(named, a) && identity(asHandle(handle), b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    ::CloseHandle(named);
    return same;
}

bool LogFile::rename(const std::string& from, const std::string& to) {
    const std::wstring source = WideChars::fromUtf8(from);
    const std::wstring target = WideChars::fromUtf8(to);
    return !source.empty() && !target.empty() &&
           ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

} // namespace sys
#else
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {
namespace {

// Non-blocking while it is opened: a FIFO without a reader then fails at once instead of holding the caller.
constexpr int appendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
constexpr mode_t ownerOnly = S_IRUSR | S_IWUSR;

std::string openError(int error) {
    switch (error) {
    // O_NOFOLLOW makes open() fail with ELOOP when the last part of the path is a link; ENXIO
    // comes from O_NONBLOCK with O_WRONLY on a FIFO that nobody reads.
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
    // The mask takes in the setuid, setgid and sticky bits too: 0644 is loose and becomes 0600,
    // while 0600 skips the fchmod.
    const bool loose = (status.st_mode & 07777) != ownerOnly;
    // Setting O_APPEND alone keeps the appending and drops O_NONBLOCK, which was needed only for
    // the open.
    if ((loose && ::fchmod(fd, ownerOnly) != 0) || ::fcntl(fd, F_SETFL, O_APPEND) != 0)
        return std::strerror(errno);
    return {};
}

// Takes over fd: it either becomes the held handle or is closed here, so the callers must not
// close it themselves.
bool checked(int fd, std::intptr_t& handle, std::string& why) {
    why = refusal(fd);
    if (!why.empty()) {
        ::close(fd);
        return false;
    }
    handle = fd;
    return true;
}

} // namespace

LogFile::~LogFile() {
    close();
}

bool LogFile::openForAppend(const std::string& path, std::string& why) {
    close();
    int fd = -1;
    // A file that appears between the two opens (made by a second writer) is opened on the next round.
    for (int round = 0; round < 2 && fd < 0; ++round) {
        fd = ::open(path.c_str(), appendFlags);
        if (fd < 0 && errno == ENOENT)
            fd = ::open(path.c_str(), appendFlags | O_CREAT | O_EXCL, ownerOnly);
        // Only EEXIST is worth another round; other failures end the loop with errno still set for
        // openError().
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        why = openError(errno);
        return false;
    }
    return checked(fd, handle, why);
}

bool LogFile::createExclusively(const std::string& path, std::string& why) {
    close();
    const int fd = ::open(path.c_str(), appendFlags | O_CREAT | O_EXCL, ownerOnly);
    if (fd < 0) {
        why = openError(errno);
        return false;
    }
    return checked(fd, handle, why);
}

bool LogFile::openNullDevice() {
    close();
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd >= 0)
        handle = fd;
    return isOpen();
}

void LogFile::close() {
    if (isOpen())
        ::close(int(handle));
    handle = -1;
}

bool LogFile::writeAll(const char* data, std::size_t length) {
    while (length > 0) {
        // write() may take only part of the buffer: if 10 of 30 bytes go out, the loop resumes at
        // byte 10 with 20 left. A signal that arrives before anything is written gives EINTR, and
        // the same piece is tried again.
        const ssize_t written = ::write(int(handle), data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool LogFile::readSize(std::size_t& size) const {
    struct stat status {};
    if (::fstat(int(handle), &status) != 0)
        return false;
    size = static_cast<std::size_t>(status.st_size);
    return true;
}

bool LogFile::truncate() {
    // The descriptor appends, so the next write lands at the new end, 0, and not at the old
    // offset, which would leave a gap of zeros.
    return ::ftruncate(int(handle), 0) == 0;
}

bool LogFile::holdsName(const std::string& path) const {
    struct stat named {};
    struct stat held {};
    // lstat() looks at a link itself, so a link under the name does not match the held file even
    // when it points there. Device and inode together identify a file; the result is also false
    // when nothing has the name.
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(int(handle), &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

bool LogFile::rename(const std::string& from, const std::string& to) {
    // An existing file named to is replaced in one step; a descriptor open on the source stays
    // with that file under its new name.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace sys
#endif
