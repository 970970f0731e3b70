#include "openingwarmup.h"

#include <QTimer>

#include <utility>

OpeningWarmUp::OpeningWarmUp(QList<std::function<void()>> steps, QObject* parent)
    : QObject(parent)
    , steps(std::move(steps)) {
    QTimer::singleShot(0, this, [this]() { runNextOnIdle(); });
}

void OpeningWarmUp::runUpTo(int step) {
    // A step may ask for an earlier one: `next` moves on before it runs, so nothing runs twice.
    while (next <= step && next < steps.size())
        steps.at(next++)();
}

void OpeningWarmUp::cancel() {
    next = steps.size();
}

void OpeningWarmUp::runNextOnIdle() {
    if (isDone())
        return;
    runUpTo(next);
    if (!isDone())
        QTimer::singleShot(0, this, [this]() { runNextOnIdle(); });
}
