#pragma once

#include "coinnoteclock.h"

#include <QList>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <utility>

// A clock that moves only when the test says: installed for the module while it lives, it records every
// delayed call and runs the ones that fall due, in order of their time, as advance() passes them. For tests
// of the manager's pacing and recall clocks, which then run without waiting.
class FakeClock : public CoinNoteClock {
public:
    FakeClock() { CoinNoteClock::install(this); }
    ~FakeClock() override { CoinNoteClock::install(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    qint64 nowMs() override { return now; }
    void callAfter(int ms, QObject* context, std::function<void()> function) override {
        calls.append(Call{now + qMax(0, ms), nextOrder++, QPointer<QObject>(context), std::move(function)});
    }

    // Moves the clock by ms, running each call that falls due on the way at its own time; calls made by
    // those calls run too when they fall due within the same stretch.
    void advance(qint64 ms) {
        const qint64 end = now + ms;
        for (;;) {
            auto due = std::min_element(calls.begin(), calls.end(), [](const Call& a, const Call& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (due == calls.end() || due->due > end)
                break;
            Call call = std::move(*due);
            calls.erase(due);
            now = call.due;
            if (call.context)
                call.function();
        }
        now = end;
    }
    // Calls still waiting whose context is alive.
    int waitingCalls() const {
        return int(std::count_if(calls.begin(), calls.end(),
                                 [](const Call& call) { return !call.context.isNull(); }));
    }

private:
    struct Call {
        qint64 due;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> function;
    };
    QList<Call> calls;
    qint64 now = 1000000;
    quint64 nextOrder = 0;
};
