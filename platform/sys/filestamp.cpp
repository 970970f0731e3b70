/*
 * Asks the system for a file's last write time and size in one call and brings both platforms to
 * the same units, whole seconds since 1970 plus nanoseconds. On failure the caller's stamp keeps
 * what it had.
 */
#include "filestamp.h"

#ifdef _WIN32
#include "widechars.h"

#include <windows.h>

namespace sys {

bool FileStamp::read(const std::string& path, FileStamp& stamp) {
    const std::wstring wide = WideChars::fromUtf8(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (wide.empty() || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return false;
    // A FILETIME counts 100 ns steps from 1601.
    constexpr std::int64_t stepsTo1970 = 116444736000000000LL;
    const std::int64_t steps =
        (std::int64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime) -
        stepsTo1970;
    stamp.modifiedSecs = steps / 10000000;
    // The remainder still counts 100 ns steps: 15000000 steps past 1970 give 1 second and 5000000
    // * 100 = 500000000 nanoseconds.
    stamp.modifiedNanos = steps % 10000000 * 100;
    stamp.size = std::int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return true;
}

} // namespace sys
#else
#include <sys/stat.h>

namespace sys {

bool FileStamp::read(const std::string& path, FileStamp& stamp) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    stamp.modifiedSecs = info.st_mtim.tv_sec;
    stamp.modifiedNanos = info.st_mtim.tv_nsec;
    stamp.size = info.st_size;
    return true;
}

} // namespace sys
#endif
