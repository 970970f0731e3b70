#include "picturefeed.h"

#include "turnbudget.h"

#include <QTimer>

#include <utility>

PictureFeed::PictureFeed(QObject* context, Ask ask)
    : context(context)
    , ask(std::move(ask))
    , disposer(context) {}

void PictureFeed::start(const QList<CoinNoteInfo>& list, bool withinCall) {
    disposer.dispose(pending);
    pending = list;
    next = 0;
    if (withinCall)
        askSome(false);
    continueLater();
}

void PictureFeed::stop() {
    disposer.dispose(pending);
    next = 0;
}

void PictureFeed::askSome(bool withinBudget) {
    const TurnBudget budget;
    while (next < pending.size() && asked < outstandingLimit) {
        // The clock read every few records: a record costs microseconds, the clock is not free either.
        const int end = qMin(int(pending.size()), next + 32);
        for (; next < end && asked < outstandingLimit; ++next) {
            if (ask(pending.at(next), [this] { downloadEnded(); }))
                ++asked;
        }
        if (withinBudget && budget.isSpent())
            return;
    }
    if (next >= pending.size())
        stop();
}

void PictureFeed::continueLater() {
    if (turnScheduled || !isFeeding() || asked >= outstandingLimit)
        return;
    turnScheduled = true;
    QTimer::singleShot(0, context, [this] {
        turnScheduled = false;
        askSome(true);
        continueLater();
    });
}

void PictureFeed::downloadEnded() {
    --asked;
    continueLater();
}
