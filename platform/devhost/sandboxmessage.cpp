/*
 * Builds the two JSON forms of a paid message; for user 1201 the list entry's picture is baseUrl
 * followed by /avatars/1201.png.
 */
#include "sandboxmessage.h"

QJsonObject SandboxMessage::toListEntry(const QString& baseUrl) const {
    return QJsonObject{
        {"msg_id", msgId},       {"msg", msg},
        {"user_name", userName}, {"user_img", QStringLiteral("%1/avatars/%2.png").arg(baseUrl).arg(userId)},
        {"user_id", userId},     {"coins", coins}};
}

QJsonObject SandboxMessage::toRecallData() const {
    return QJsonObject{{"msg_id", msgId}, {"user_id", userId}, {"user_name", userName}, {"coins", coins}};
}
