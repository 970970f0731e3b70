#pragma once

#include "sandboxmessage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <condition_variable>
#include <mutex>

// The sandbox's state: one streamer's room with its switch, its fans and how the sandbox misbehaves on
// purpose (an answer delay, failing always or for the next few answers). Everything sits under one lock, so
// the GUI and the request handlers on the workers may both read and change it.
class SandboxRoom {
public:
    static constexpr int fanThreshold = 1000;
    static constexpr int defaultFanCount = 1500;
    // The status a failure given as a time-out stands for: the answer is held past the client's limit.
    static constexpr int timeOut = 0;

    // What a service answer is to do before it is given: wait, and then fail with a status (or time out).
    struct Misbehaviour {
        bool fail = false;
        int status = 500;
    };

    SandboxRoom();

    void setStreamer(int userId, const QString& accessToken);
    int streamerId() const;
    bool isStreamerToken(const QByteArray& candidate) const;

    void setFanCount(int count);
    int fanCount() const;
    void setDelayMs(int ms);
    int delayMs() const;
    void setFailing(bool failing);
    bool isFailing() const;
    // The next count service answers fail with the status (timeOut: they are held, then dropped).
    void failNext(int count, int status);
    int failuresLeft() const;

    // Set by the switch request: false when the room is not eligible (too few fans).
    bool setSwitch(bool on);
    bool switchOn() const;
    QList<SandboxMessage> messages() const;
    void reset();
    SandboxMessage pin(int userId, const QString& userName, const QString& msg, int coins);
    bool recall(const QString& msgId, SandboxMessage* removed);
    QByteArray avatarPng(int userId);

    // On a worker: waits the answer delay (cut short by stopping), then says how the answer misbehaves.
    Misbehaviour beforeAnswer();
    // Holds a timed-out answer for as long as a client waits at most, cut short by stopping.
    void holdPastClientLimit();
    void setStopping(bool stop);

private:
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    int streamer = 815;
    QByteArray token;
    bool switchState = true;
    int fans = defaultFanCount;
    int delay = 0;
    bool failing = false;
    int failCount = 0;
    int failStatus = 500;
    QList<SandboxMessage> room;
    int nextMsgNumber = 1;
    QHash<int, QByteArray> avatars;
};
