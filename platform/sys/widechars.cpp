#include "widechars.h"

#ifdef _WIN32
#include <windows.h>

namespace sys {

std::wstring WideChars::fromUtf8(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int size = int(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, &wide[0], length);
    return wide;
}

std::string WideChars::toUtf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = int(wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &utf8[0], length, nullptr, nullptr);
    return utf8;
}

} // namespace sys
#endif
