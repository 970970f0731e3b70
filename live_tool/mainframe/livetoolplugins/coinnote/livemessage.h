#pragma once

#include <QJsonObject>
#include <QString>

// What a message of the live room says to the module: its command and data, and whether it brings a new list.
class LiveMessage {
public:
    // The command under "cmd"; "msg_data" (an object, or an array's first object) into msgData; a numeric
    // "ret" into ret (0 when there is none), which the caller logs and which does not stop the handling.
    static QString parse(const QJsonObject& message, QJsonObject& msgData, int& ret);
    // A recall, or a change of the room's pinned messages, means the list on screen is out of date.
    static bool bringsNewList(const QJsonObject& message, const QString& command);
};
