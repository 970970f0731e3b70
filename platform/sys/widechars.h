#pragma once

#include <string>

namespace sys {

// Windows takes file names as UTF-16; the layer's callers hand them over as UTF-8. A name that is not valid
// UTF-8 becomes an empty one, which no call opens. The POSIX half passes names on as bytes and needs none
// of this.
class WideChars {
public:
    static std::wstring fromUtf8(const std::string& utf8);
    static std::string toUtf8(const std::wstring& wide);
};

} // namespace sys
