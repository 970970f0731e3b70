/*
 * Converts into a local std::tm, so concurrent calls share no result buffer.
 */
#include "localtime.h"

namespace sys {

std::tm LocalTime::of(std::time_t seconds) {
    std::tm local{};
#ifdef _WIN32
    ::localtime_s(&local, &seconds);
#else
    ::localtime_r(&seconds, &local);
#endif
    return local;
}

} // namespace sys
