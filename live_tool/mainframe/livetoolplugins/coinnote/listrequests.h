#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

// The list requests: one out at a time, one refresh waiting for every trigger that came meanwhile, announced
// refreshes and a waiting recall's paced, and whether the streamer asked (then every failure of it is
// toasted). Times on CoinNoteClock; the sending itself is the manager's.
class ListRequests {
public:
    // What asked for the list: an announcement of the room and a recall waiting for its decision are paced,
    // everything else goes out at once.
    enum class Cause { Opening, Notification, Switch, Retry, Recall };

    // A paced refresh goes out no sooner than this after the list request before it: a busy room announces
    // far more often than a whole list can be fetched and shown, and a recall asks again after every failed
    // list, which a failing server answers at once.
    static constexpr int notificationPaceMs = 250;

    // `send` sends a list request (which calls sent()); `handlingAnswer` says whether an answer is still
    // being handled, which the next request waits for. Delayed calls run on `context`, only while it lives.
    ListRequests(QObject* context, std::function<void()> send, std::function<bool()> handlingAnswer);

    void ask(Cause cause);
    // Sends the waiting refresh if one waits and nothing holds it back.
    void sendIfDue();
    // A list request went out with this serial.
    void sent(quint64 serial);
    // The answer to the request with this serial came and was taken in.
    void answered(quint64 serial);
    // Whether the request with this serial is the streamer's latest own.
    bool askedByStreamer(quint64 serial) const { return serial == streamersSerial; }

private:
    // The milliseconds an announced refresh must still wait; 0 when it may go.
    qint64 paceWaitMs() const;

    QObject* context = nullptr;
    std::function<void()> send;
    std::function<bool()> handlingAnswer;
    // The list request out (its serial; 0 for none), and the latest one sent.
    quint64 inFlight = 0;
    quint64 lastSentSerial = 0;
    // Whether a refresh waits, whether every trigger of it was an announcement (paced), and whether the
    // streamer asked for it; the streamer's latest request.
    bool refreshWaiting = false;
    bool waitingPaced = false;
    bool waitingByStreamer = false;
    quint64 streamersSerial = 0;
    // When the last list request went out, on the module's clock; -1 before the first.
    qint64 lastSentMs = -1;
    bool paceCallWaiting = false;
};
