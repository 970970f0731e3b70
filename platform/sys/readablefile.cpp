#include "readablefile.h"

#ifdef _WIN32
#include "widechars.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace sys {

int ReadableFile::open(const std::string& path) {
    const std::wstring wide = WideChars::fromUtf8(path);
    if (wide.empty())
        return -1;
    // Shared for every use: a picture being replaced or removed is no reason to fail, nor to hold it up.
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(handle);
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        ::CloseHandle(handle);
    return fd;
}

void ReadableFile::close(int fd) {
    if (fd >= 0)
        ::_close(fd);
}

} // namespace sys
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

int ReadableFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void ReadableFile::close(int fd) {
    if (fd >= 0)
        ::close(fd);
}

} // namespace sys
#endif
