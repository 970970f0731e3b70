#include "listrequests.h"

#include "coinnoteclock.h"

ListRequests::ListRequests(QObject* context, std::function<void()> send, std::function<bool()> handlingAnswer)
    : context(context)
    , send(std::move(send))
    , handlingAnswer(std::move(handlingAnswer)) {}

void ListRequests::ask(Cause cause) {
    const bool paced = cause == Cause::Notification || cause == Cause::Recall;
    // One refresh waits for every trigger; it is paced only if each of them was.
    waitingPaced = refreshWaiting ? waitingPaced && paced : paced;
    refreshWaiting = true;
    waitingByStreamer = waitingByStreamer || cause == Cause::Retry;
    sendIfDue();
}

qint64 ListRequests::paceWaitMs() const {
    if (!waitingPaced || lastSentMs < 0)
        return 0;
    return qMax<qint64>(0, notificationPaceMs - (CoinNoteClock::current().nowMs() - lastSentMs));
}

void ListRequests::sendIfDue() {
    // One list request out at a time: the one waiting goes when the answer comes, whatever it is, and has
    // been handled: a long answer is handled over several turns, and the next one would wait behind it.
    if (!refreshWaiting || inFlight != 0 || handlingAnswer())
        return;
    const qint64 wait = paceWaitMs();
    if (wait > 0) {
        // One call waits at a time; it looks again when it comes, as something else may have sent the list.
        if (!paceCallWaiting) {
            paceCallWaiting = true;
            CoinNoteClock::current().callAfter(int(wait), context, [this]() {
                paceCallWaiting = false;
                sendIfDue();
            });
        }
        return;
    }
    refreshWaiting = false;
    const bool byStreamer = waitingByStreamer;
    waitingByStreamer = false;
    send();
    if (byStreamer)
        streamersSerial = lastSentSerial;
}

void ListRequests::sent(quint64 serial) {
    inFlight = serial;
    lastSentSerial = serial;
    lastSentMs = CoinNoteClock::current().nowMs();
}

void ListRequests::answered(quint64 serial) {
    if (serial != inFlight)
        return;
    inFlight = 0;
    sendIfDue();
}
