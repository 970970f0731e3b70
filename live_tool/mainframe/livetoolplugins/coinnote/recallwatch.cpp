#include "recallwatch.h"

#include "coinnoteclock.h"

#include <QJsonDocument>
#include <QJsonObject>

RecallWatch::RecallWatch(QObject* context, std::function<void()> unconfirmed)
    : context(context)
    , unconfirmed(std::move(unconfirmed)) {}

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
    // Each recall has a clock of its own; the room's word does not count, only a list without the message.
    const quint64 id = ++lastRecallId;
    recalls.append(Recall{msgId, id});
    CoinNoteClock::current().callAfter(confirmMs, context, [this, id]() { timedOut(id); });
}

void RecallWatch::timedOut(quint64 id) {
    for (int i = 0; i < recalls.size(); ++i) {
        if (recalls.at(i).id != id)
            continue;
        recalls.removeAt(i);
        unconfirmed();
        return;
    }
}

bool RecallWatch::waitsUpTo(quint64 upTo) const {
    for (const Recall& recall : recalls) {
        if (recall.id <= upTo)
            return true;
    }
    return false;
}

void RecallWatch::confirm(const QSet<QString>& ids, quint64 upTo) {
    for (int i = recalls.size() - 1; i >= 0; --i) {
        if (recalls.at(i).id <= upTo && !ids.contains(recalls.at(i).msgId))
            recalls.removeAt(i);
    }
}
