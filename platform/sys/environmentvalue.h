#pragma once

#include <string>

namespace sys {

// A variable of the process's environment as this layer takes names: the system's bytes on POSIX
// (getenv), UTF-8 on Windows, read as UTF-16 (_wgetenv), since the 8-bit environment there is in the ANSI
// code page and loses every letter outside it.
class EnvironmentValue {
public:
    // False when the variable is not set.
    static bool read(const char* name, std::string& value);
};

} // namespace sys
