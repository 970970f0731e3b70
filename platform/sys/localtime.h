#pragma once

#include <ctime>

namespace sys {

// The calendar time of a moment in the local time zone, from any thread: localtime_r on POSIX,
// localtime_s on Windows (whose C runtime has no localtime_r).
class LocalTime {
public:
    static std::tm of(std::time_t seconds);
};

} // namespace sys
