#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class QObject;

// The recalls sent and not yet confirmed: each is done once a list without its message comes, and reported
// when none has come within five seconds of its command, each on a clock of its own.
class RecallWatch {
public:
    // A recall not confirmed by a list without its message within this long is reported to the streamer.
    static constexpr int confirmMs = 5000;

    // `unconfirmed` runs, on `context`'s thread and only while it lives, for each recall that timed out.
    RecallWatch(QObject* context, std::function<void()> unconfirmed);

    // The room's command that recalls the message.
    static QByteArray command(const QString& msgId, const QString& accessToken);

    void watch(const QString& msgId);
    // The number of the last recall sent; a list answer can confirm only the recalls up to the one sent
    // before it came.
    quint64 lastSent() const { return lastRecallId; }
    // Whether any recall up to `upTo` still waits: only then does a list need its ids collected.
    bool waitsUpTo(quint64 upTo) const;
    // Every recall up to `upTo` whose message the list no longer holds is done.
    void confirm(const QSet<QString>& ids, quint64 upTo);

private:
    struct Recall {
        QString msgId;
        quint64 id;
    };

    void timedOut(quint64 id);

    QObject* context = nullptr;
    std::function<void()> unconfirmed;
    QList<Recall> recalls;
    quint64 lastRecallId = 0;
};
