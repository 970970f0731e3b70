#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

// One paid message pinned in the sandbox room, as the server keeps it.
struct SandboxMessage {
    QString msgId;
    QString msg;
    QString userName;
    int userId = 0;
    int coins = 0;

    // The entry of "message_list"; the picture address depends on where the server listens.
    QJsonObject toListEntry(const QString& baseUrl) const;
    // What the room announces with a recall.
    QJsonObject toRecallData() const;
};

Q_DECLARE_METATYPE(SandboxMessage)
