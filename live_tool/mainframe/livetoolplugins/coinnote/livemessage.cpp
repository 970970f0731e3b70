/*
 * Pulls the command, data and return code out of a room message, tolerating missing fields, and
 * tells which commands outdate the list.
 */
#include "livemessage.h"

#include <QJsonArray>
#include <QJsonValue>

QString LiveMessage::parse(const QJsonObject& message, QJsonObject& msgData, int& ret) {
    QString command = message.value(QStringLiteral("cmd")).toString();
    const QJsonValue data = message.value(QStringLiteral("msg_data"));
    if (data.isObject()) {
        msgData = data.toObject();
    } else if (data.isArray()) {
        // An empty array leaves msgData as the caller passed it, while a first entry that is no
        // object empties it.
        const QJsonArray array = data.toArray();
        if (!array.isEmpty())
            msgData = array.first().toObject();
    }
    const QJsonValue retValue = message.value(QStringLiteral("ret"));
    // A string "5" gives 0, and so does a fraction such as 1.5.
    ret = retValue.isDouble() ? retValue.toInt(0) : 0;
    return command;
}

bool LiveMessage::bringsNewList(const QJsonObject& message, const QString& command) {
    if (command == QLatin1String("onRecallMsg"))
        return true;
    return command == QLatin1String("runCmdNotify") &&
           message.value(QStringLiteral("runCmd")).toString() == QLatin1String("sticky_paid_message");
}
