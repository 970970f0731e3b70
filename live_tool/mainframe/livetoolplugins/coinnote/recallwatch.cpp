#include "recallwatch.h"

#include "coinnoteclock.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

RecallWatch::RecallWatch(QObject* context, Hooks hooks)
    : context(context)
    , hooks(std::move(hooks)) {}

QByteArray RecallWatch::command(const QString& msgId, const QString& accessToken) {
    QJsonObject command;
    command.insert(QStringLiteral("cmd"), QStringLiteral("recallMsg"));
    command.insert(QStringLiteral("msgId"), msgId);
    command.insert(QStringLiteral("msgType"), 1);
    command.insert(QStringLiteral("accessToken"), accessToken);
    // Compact form keeps the keys sorted, which is the order the room expects.
    return QJsonDocument(command).toJson(QJsonDocument::Compact);
}

void RecallWatch::watch(const QString& msgId) {
    // The room's word does not count, only a list: its answer says what the server holds.
    const quint64 id = ++lastRecallId;
    recalls.append(Recall{msgId, id, CoinNoteClock::current().nowMs(), false});
    CoinNoteClock::current().callAfter(confirmMs, context, [this, id]() { confirmTimeUp(id); });
    CoinNoteClock::current().callAfter(unknownMs, context, [this, id]() { unknownTimeUp(id); });
}

int RecallWatch::indexOf(quint64 id) const {
    for (int i = 0; i < recalls.size(); ++i) {
        if (recalls.at(i).id == id)
            return i;
    }
    return -1;
}

bool RecallWatch::watches(const QString& msgId) const {
    for (const Recall& recall : recalls) {
        if (recall.msgId == msgId)
            return true;
    }
    return false;
}

void RecallWatch::confirmTimeUp(quint64 id) {
    // From now on any successful list decides it; one is asked for, since the lists so far did not.
    if (indexOf(id) >= 0)
        hooks.needList();
}

void RecallWatch::unknownTimeUp(quint64 id) {
    const int index = indexOf(id);
    if (index < 0)
        return;
    // Told once; the list is asked for at this slower interval from now on, failed lists no longer
    // bringing the next one at once.
    if (!recalls.at(index).toldUnknown) {
        recalls[index].toldUnknown = true;
        hooks.told(recalls.at(index).msgId, Outcome::Unknown);
    }
    CoinNoteClock::current().callAfter(unknownMs, context, [this, id]() { unknownTimeUp(id); });
    hooks.needList();
}

bool RecallWatch::waitsUpTo(quint64 upTo) const {
    for (const Recall& recall : recalls) {
        if (recall.id <= upTo)
            return true;
    }
    return false;
}

void RecallWatch::confirm(const QSet<QString>& ids, quint64 upTo) {
    const qint64 now = CoinNoteClock::current().nowMs();
    QList<std::pair<QString, Outcome>> decided;
    for (int i = recalls.size() - 1; i >= 0; --i) {
        const Recall& recall = recalls.at(i);
        if (recall.id > upTo)
            continue;
        const bool held = ids.contains(recall.msgId);
        // Within the first seconds a list that holds it may have been made before the room acted on it.
        if (held && now - recall.sentMs < confirmMs)
            continue;
        decided.prepend({recall.msgId, held ? Outcome::Failed : Outcome::Done});
        recalls.removeAt(i);
    }
    // Told once every decision is made, so that watches() answers for all of them.
    for (const auto& outcome : decided)
        hooks.told(outcome.first, outcome.second);
}

void RecallWatch::listFailed() {
    const qint64 now = CoinNoteClock::current().nowMs();
    for (const Recall& recall : recalls) {
        if (now - recall.sentMs < unknownMs) {
            hooks.needList();
            return;
        }
    }
}
