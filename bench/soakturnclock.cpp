#include "soakturnclock.h"

#include <QElapsedTimer>
#include <QThread>

SoakTurnClock::SoakTurnClock(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool SoakTurnClock::notify(QObject* receiver, QEvent* event) {
    // Events of other threads go through here too; only the GUI thread's turns are timed.
    if (depth > 0 || QThread::currentThread() != thread()) {
        ++depth;
        const bool handled = QApplication::notify(receiver, event);
        --depth;
        return handled;
    }
    QElapsedTimer clock;
    clock.start();
    ++depth;
    const bool handled = QApplication::notify(receiver, event);
    --depth;
    longestNs = qMax(longestNs, clock.nsecsElapsed());
    return handled;
}

qint64 SoakTurnClock::takeLongestUs() {
    const qint64 longest = longestNs / 1000;
    longestNs = 0;
    return longest;
}
