/*
 * Keeps the room's messages, switch, fan count and failure settings in memory, starting from a
 * fixed set of messages. The methods take the one mutex and hand out copies, so a caller never
 * holds a reference into the list. A service answer gets its wait and its outcome from
 * beforeAnswer, and goes on to holdPastClientLimit when that outcome is a time-out; both sleep on
 * the condition variable that setStopping wakes.
 */
#include "sandboxroom.h"

#include "avatarpainter.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr int firstPinNumber = 2001;
// Longer than any client of the sandbox waits for an answer (the module gives up after 3 s).
constexpr int clientLimitMs = 4000;

QList<SandboxMessage> seededRoom() {
    // Chinese and Latin text, emoji, a message long enough to wrap, amounts from 1 to over a million and
    // two messages from one payer: what the window has to cope with.
    return {
        {"m1001", QStringLiteral("主播今天唱的歌太好听了！"), QStringLiteral("星河漫游者"), 1201, 1},
        {"m1002", QStringLiteral("Hello from Berlin, love the stream! 🎉"), QStringLiteral("Alice"), 1202, 66},
        {"m1003",
         QStringLiteral("第一次来直播间，看了好久终于忍不住来留言了。主播每天都这么努力，真的很感动，"
                        "希望你一直保持这份热爱，我们会一直支持你的！加油加油加油！"),
         QStringLiteral("夜猫子"), 1203, 520},
        {"m1004", QStringLiteral("再来一条，继续支持 ❤️"), QStringLiteral("星河漫游者"), 1201,
         8888},
        {"m1005", QStringLiteral("To the moon 🚀"), QStringLiteral("Big Spender"), 1204, 1314520},
    };
}

// Compares without stopping at the first difference, so the answer time tells nothing about the token.
bool sameSecret(const QByteArray& a, const QByteArray& b) {
    // An empty token matches nothing, so before setStreamer has given one, a request without a
    // bearer token is not taken for the streamer's.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

SandboxRoom::SandboxRoom()
    : room(seededRoom())
    , nextMsgNumber(firstPinNumber) {}

void SandboxRoom::setStreamer(int userId, const QString& accessToken) {
    std::lock_guard<std::mutex> lock(mutex);
    streamer = userId;
    token = accessToken.toUtf8();
}

int SandboxRoom::streamerId() const {
    std::lock_guard<std::mutex> lock(mutex);
    return streamer;
}

bool SandboxRoom::isStreamerToken(const QByteArray& candidate) const {
    std::lock_guard<std::mutex> lock(mutex);
    return sameSecret(candidate, token);
}

void SandboxRoom::setFanCount(int count) {
    std::lock_guard<std::mutex> lock(mutex);
    fans = count;
}

int SandboxRoom::fanCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return fans;
}

void SandboxRoom::setDelayMs(int ms) {
    std::lock_guard<std::mutex> lock(mutex);
    delay = std::max(0, ms);
}

int SandboxRoom::delayMs() const {
    std::lock_guard<std::mutex> lock(mutex);
    return delay;
}

void SandboxRoom::setFailing(bool fail) {
    std::lock_guard<std::mutex> lock(mutex);
    failing = fail;
}

bool SandboxRoom::isFailing() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failing;
}

// Replaces what is left of an earlier call rather than adding to it; a negative count clears it.
void SandboxRoom::failNext(int count, int status) {
    std::lock_guard<std::mutex> lock(mutex);
    failCount = std::max(0, count);
    failStatus = status;
}

int SandboxRoom::failuresLeft() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failCount;
}

bool SandboxRoom::setSwitch(bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    // Only turning on depends on the fans: 999 are refused, 1000 are enough. Fans lost later leave
    // the switch as it is.
    if (on && fans < fanThreshold)
        return false;
    switchState = on;
    return true;
}

bool SandboxRoom::switchOn() const {
    std::lock_guard<std::mutex> lock(mutex);
    return switchState;
}

QList<SandboxMessage> SandboxRoom::messages() const {
    std::lock_guard<std::mutex> lock(mutex);
    return room;
}

// The streamer, the token and the painted avatars outlast a reset; message numbers start again, so
// the next pin is m2001 once more.
void SandboxRoom::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    room = seededRoom();
    nextMsgNumber = firstPinNumber;
    switchState = true;
    fans = defaultFanCount;
    delay = 0;
    failing = false;
    failCount = 0;
}

SandboxMessage SandboxRoom::pin(int userId, const QString& userName, const QString& msg, int coins) {
    std::lock_guard<std::mutex> lock(mutex);
    SandboxMessage message{QStringLiteral("m%1").arg(nextMsgNumber++), msg, userName, userId, coins};
    room.append(message);
    return message;
}

bool SandboxRoom::recall(const QString& msgId, SandboxMessage* removed) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = std::find_if(room.begin(), room.end(),
                           [&msgId](const SandboxMessage& message) { return message.msgId == msgId; });
    if (it == room.end())
        return false;
    if (removed)
        *removed = *it;
    room.erase(it);
    return true;
}

// The picture first painted for a user is kept, with the name from that user's first message in
// the room at the time, or an empty name when there is none. Painting happens under the lock, so
// two requests do not paint at the same time.
QByteArray SandboxRoom::avatarPng(int userId) {
    std::lock_guard<std::mutex> lock(mutex);
    QByteArray png = avatars.value(userId);
    if (!png.isEmpty())
        return png;
    QString name;
    for (const SandboxMessage& message : qAsConst(room)) {
        if (message.userId == userId) {
            name = message.userName;
            break;
        }
    }
    png = AvatarPainter::png(userId, name);
    avatars.insert(userId, png);
    return png;
}

SandboxRoom::Misbehaviour SandboxRoom::beforeAnswer() {
    std::unique_lock<std::mutex> lock(mutex);
    // The wait lets go of the mutex, so a long delay holds up no other caller; the settings are
    // read after it, and a change made meanwhile counts.
    if (delay > 0)
        wake.wait_for(lock, std::chrono::milliseconds(delay), [this] { return stopping; });
    Misbehaviour what;
    // Counted failures come before the lasting one: after failNext(2, 503) with failing set, the
    // answers get 503, 503 and then 500.
    if (failCount > 0) {
        --failCount;
        what.fail = true;
        what.status = failStatus;
    } else if (failing) {
        what.fail = true;
    }
    return what;
}

void SandboxRoom::holdPastClientLimit() {
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait_for(lock, std::chrono::milliseconds(clientLimitMs), [this] { return stopping; });
}

void SandboxRoom::setStopping(bool stop) {
    {
        // Set under the lock, or a waiter that has just tested the flag but does not sleep yet
        // would miss the wake-up and wait its full time.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = stop;
    }
    wake.notify_all();
}
