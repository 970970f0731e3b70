#pragma once

#include <QtGlobal>

// How many records of one kind the log takes in full a minute. A busy room's list changes with every pin
// and recall and is asked four times a second: written whole each time, its answers alone would fill about a
// gigabyte of log an hour. GUI thread only, like the manager whose log it bounds.
class LogRate {
public:
    static constexpr qint64 windowMs = 60 * 1000;

    explicit LogRate(int perMinute)
        : perMinute(perMinute) {}

    // Whether one more record may be written in full at nowMs; counts it when it may.
    bool take(qint64 nowMs);

private:
    int perMinute;
    qint64 windowStartMs = 0;
    int taken = 0;
};
