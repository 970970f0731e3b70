/*
 * Looks a variable up in the process's environment and copies it out, so the caller need not keep
 * the system's own pointer; an unset variable leaves the caller's string untouched.
 */
#include "environmentvalue.h"

#include <cstdlib>

#ifdef _WIN32
#include "widechars.h"

namespace sys {

bool EnvironmentValue::read(const char* name, std::string& value) {
    const wchar_t* wide = ::_wgetenv(WideChars::fromUtf8(name).c_str());
    if (!wide)
        return false;
    value = WideChars::toUtf8(wide);
    return true;
}

} // namespace sys
#else
namespace sys {

bool EnvironmentValue::read(const char* name, std::string& value) {
    const char* bytes = std::getenv(name);
    if (!bytes)
        return false;
    value = bytes;
    return true;
}

} // namespace sys
#endif
