#include "pluralcount.h"

#include <cmath>
#include <limits>

int PluralCount::of(qint64 value) {
    constexpr qint64 kept = 1000000;
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
        return int(value);
    // Remainder and sign as C++ gives them: -1234567890123 keeps -890123, then moves past -1000000.
    const qint64 last = value % kept;
    return int(value < 0 ? last - kept : last + kept);
}

int PluralCount::ofShown(double amount) {
    if (!std::isfinite(amount))
        return 0;
    // The default rounding mode, to nearest with ties to even, is the one printf's "%.0f" uses.
    const double whole = std::nearbyint(amount);
    constexpr double limit = 9.0e18; // within qint64, and far past int
    if (whole >= limit)
        return of(std::numeric_limits<qint64>::max());
    if (whole <= -limit)
        return of(std::numeric_limits<qint64>::min());
    return of(qint64(whole));
}
