#include "coinnoteclock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class SystemClock : public CoinNoteClock {
public:
    SystemClock() { started.start(); }
    qint64 nowMs() override { return started.elapsed(); }
    void callAfter(int ms, QObject* context, std::function<void()> function) override {
        // Precise: a coarse timer may fire a little early, and the manager's delays are lower bounds.
        QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(function));
    }

private:
    QElapsedTimer started;
};

CoinNoteClock* installed = nullptr;

} // namespace

CoinNoteClock& CoinNoteClock::current() {
    static SystemClock system;
    return installed ? *installed : system;
}

void CoinNoteClock::install(CoinNoteClock* clock) {
    installed = clock;
}
