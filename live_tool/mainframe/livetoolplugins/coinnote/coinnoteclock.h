#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>

// The time the manager paces its list requests and times its recalls by. The module runs on the system's
// monotonic clock with Qt's timers; a host or a test that must run those clocks without waiting puts a clock
// of its own in place. GUI thread only, like the manager.
class CoinNoteClock {
public:
    virtual ~CoinNoteClock() = default;

    // Milliseconds on a clock that never goes back.
    virtual qint64 nowMs() = 0;
    // Calls `function` once, `ms` from now, on the GUI thread, unless `context` has been destroyed by then.
    virtual void callAfter(int ms, QObject* context, std::function<void()> function) = 0;

    // The clock in use: the system's unless another was installed.
    static CoinNoteClock& current();
    // Puts `clock` in use (not owned); null puts the system's clock back.
    static void install(CoinNoteClock* clock);
};
