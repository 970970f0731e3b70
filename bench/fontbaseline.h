#pragma once

#include <QStringList>
#include <QtGlobal>

// What a list's texts cost at the least: each measured once with QFontMetrics at the bubble's wrap width
// in the stylesheet's 12 px font, as a height function would. The fills are compared with it.
namespace fontbaseline {

// The width at which the row's message bubble wraps its text.
constexpr int wrapWidth = 365;

// Nanoseconds to measure all texts; `totalHeight`, when given, receives the sum of the heights.
qint64 measureNs(const QStringList& texts, qint64* totalHeight = nullptr);

} // namespace fontbaseline
