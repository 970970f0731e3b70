#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// The contrast ratio of two opaque colours as accessibility guidelines define it: (L1 + 0.05) / (L2 + 0.05)
// of their relative luminances, the lighter first; 1 for equal colours, 21 for black on white.
inline double relativeLuminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

inline double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
