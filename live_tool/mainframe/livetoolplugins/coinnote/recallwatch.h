#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class QObject;

// The recalls sent and not yet decided. Only a successful list decides: one without the message says the
// recall is done; one that still holds it five seconds or more after the command says it failed. Failed or
// refused lists decide nothing; the list is asked for again, paced, and a recall undecided thirty seconds
// after its command is told as unknown, and asked about every thirty seconds, until a list decides it. Each
// recall has clocks of its own.
class RecallWatch {
public:
    // What a recall came to. Unknown is told once and is no end: Done or Failed follows when a list decides.
    enum class Outcome { Done, Failed, Unknown };

    // A list that still holds the message this long after its command says the recall failed.
    static constexpr int confirmMs = 5000;
    // A recall no list has decided this long after its command is told as unknown; the list is then asked
    // for again at this interval.
    static constexpr int unknownMs = 30000;

    struct Hooks {
        // A recall came to an outcome; watches() already tells the state after it.
        std::function<void(const QString& msgId, Outcome outcome)> told;
        // A list is needed to decide what waits.
        std::function<void()> needList;
    };

    // The hooks run on `context`'s thread and, from the clocks, only while it lives.
    RecallWatch(QObject* context, Hooks hooks);

    // The room's command that recalls the message.
    static QByteArray command(const QString& msgId, const QString& accessToken);

    void watch(const QString& msgId);
    // Whether a recall of this message waits for its decision.
    bool watches(const QString& msgId) const;
    // The number of the last recall sent; a list answer can decide only the recalls up to the one sent
    // before it came.
    quint64 lastSent() const { return lastRecallId; }
    // Whether any recall up to `upTo` still waits: only then does a list need its ids collected.
    bool waitsUpTo(quint64 upTo) const;
    // A successful list holding `ids` came: it decides the recalls up to `upTo` it can.
    void confirm(const QSet<QString>& ids, quint64 upTo);
    // A list failed or was refused: it decides nothing, and a recall still within its thirty seconds needs
    // another.
    void listFailed();

private:
    struct Recall {
        QString msgId;
        quint64 id;
        qint64 sentMs;
        bool toldUnknown;
    };

    int indexOf(quint64 id) const;
    void confirmTimeUp(quint64 id);
    void unknownTimeUp(quint64 id);

    QObject* context = nullptr;
    Hooks hooks;
    QList<Recall> recalls;
    quint64 lastRecallId = 0;
};
