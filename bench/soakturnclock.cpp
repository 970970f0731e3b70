#include "soakturnclock.h"

#include <QElapsedTimer>
#include <QThread>

SoakTurnClock::SoakTurnClock(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool SoakTurnClock::notify(QObject* receiver, QEvent* event) {
    // Events of other threads go through here too: only the GUI thread's are timed, and only it touches
    // the depth.
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    if (depth > 0) {
        ++depth;
        const bool handled = QApplication::notify(receiver, event);
        --depth;
        return handled;
    }
    const QByteArray className = receiver->metaObject()->className();
    const int type = event->type();
    QElapsedTimer clock;
    clock.start();
    ownTurn = false;
    ++depth;
    const bool handled = QApplication::notify(receiver, event);
    --depth;
    const qint64 took = clock.nsecsElapsed();
    if (ownTurn) {
        longestOwnNs = qMax(longestOwnNs, took);
    } else if (took > longestNs) {
        longestNs = took;
        // The receiver may be gone by now; its class was read before, by name only.
        longestWhat = className + " event " + QByteArray::number(type);
    }
    return handled;
}

qint64 SoakTurnClock::takeLongestUs(QByteArray* what) {
    const qint64 longest = longestNs / 1000;
    if (what)
        *what = longestWhat;
    longestNs = 0;
    longestWhat.clear();
    return longest;
}

qint64 SoakTurnClock::takeLongestOwnUs() {
    const qint64 longest = longestOwnNs / 1000;
    longestOwnNs = 0;
    return longest;
}
