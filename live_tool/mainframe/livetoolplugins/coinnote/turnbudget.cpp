#include "turnbudget.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {

// What the GUI thread's slices have taken in this turn. A call queued by the turn's first slice comes after
// every call already queued, so it runs once the turn's slices are done and starts the count again.
struct TurnShare {
    qint64 spentNs = 0;
    bool endQueued = false;
};

TurnShare& share() {
    static TurnShare turn;
    return turn;
}

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

TurnBudget::TurnBudget() {
    clock.start();
    if (!onGuiThread())
        return;
    shared = true;
    TurnShare& turn = share();
    if (!turn.endQueued) {
        turn.endQueued = true;
        turn.spentNs = 0;
        // The module is never unloaded while the process runs, so a call still queued at its end is safe.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                share().endQueued = false;
                share().spentNs = 0;
            },
            Qt::QueuedConnection);
    }
    spentBefore = turn.spentNs;
    allowedNs = qMax(minimumNs, sliceNs - spentBefore);
}

TurnBudget::~TurnBudget() {
    if (shared)
        share().spentNs = qMax(share().spentNs, spentBefore + clock.nsecsElapsed());
}
