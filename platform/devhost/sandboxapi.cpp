#include "sandboxapi.h"

#include "sandboxparams.h"
#include "sandboxroom.h"
#include "sandboxserver.h"

#include <QJsonArray>

#include <limits>

namespace {

// Codes of the reply envelope besides 0. A request the sandbox refuses gets its HTTP status as the code.
constexpr int codeBadRequest = 400;
constexpr int codeForbidden = 403;
constexpr int codeNoRoom = 404;
constexpr int codeNotEligible = 1001;
// The longest answer delay a script may set, well past any client's patience.
constexpr int maxDelayMs = 60000;

} // namespace

SandboxApi::SandboxApi(SandboxServer& server, SandboxRoom& room)
    : server(server)
    , room(room) {}

QJsonObject SandboxApi::envelope(int code, const QString& message, const QJsonObject& body) {
    return QJsonObject{{"code", code}, {"message", message}, {"body", body}};
}

SandboxApi::Reply SandboxApi::badRequest(const QString& error) {
    return Reply{400, envelope(codeBadRequest, error)};
}

SandboxApi::Reply SandboxApi::getConfig(const QJsonObject& params) const {
    QString hostId;
    QString error;
    if (!SandboxParams::readString(params, "host_id", &hostId, &error))
        return badRequest(error);
    if (hostId != QString::number(room.streamerId()))
        return Reply{200, envelope(codeNoRoom, QStringLiteral("直播间不存在"))};
    return Reply{200, envelope(0, QString(), QJsonObject{{"switch", room.switchOn() ? 1 : 0}})};
}

SandboxApi::Reply SandboxApi::setSwitch(const QByteArray& authorization, const QJsonObject& params) const {
    int value = 0;
    QString error;
    if (!SandboxParams::readInt(params, "switch", &value, &error) || (value != 0 && value != 1))
        return badRequest(error.isEmpty() ? QStringLiteral("bad request: \"switch\" must be 0 or 1") : error);
    if (!room.isStreamerToken(authorization))
        return Reply{200, envelope(codeForbidden, QStringLiteral("无权操作该直播间，请重新登录"))};
    if (!room.setSwitch(value == 1))
        return Reply{200, envelope(codeNotEligible, QStringLiteral("粉丝数达到1000人才可以开启付费留言"))};
    server.announceRoomChanged();
    return Reply{200, envelope(0, QString())};
}

SandboxApi::Reply SandboxApi::getStickyMessage(const QJsonObject& params) const {
    int roomId = 0;
    QString error;
    if (!SandboxParams::readInt(params, "room_id", &roomId, &error))
        return badRequest(error);
    if (roomId != room.streamerId())
        return Reply{200, envelope(codeNoRoom, QStringLiteral("直播间不存在"))};
    const QString base = server.baseUrl();
    QJsonArray list;
    for (const SandboxMessage& message : room.messages())
        list.append(message.toListEntry(base));
    return Reply{200, envelope(0, QString(), QJsonObject{{"message_list", list}})};
}

SandboxApi::Reply SandboxApi::pin(const QJsonObject& params) const {
    int userId = 0;
    int coins = 0;
    QString userName;
    QString msg;
    QString error;
    if (!SandboxParams::readInt(params, "user_id", &userId, &error) ||
        !SandboxParams::readString(params, "user_name", &userName, &error) ||
        !SandboxParams::readString(params, "msg", &msg, &error) ||
        !SandboxParams::readInt(params, "coins", &coins, &error, 1, std::numeric_limits<int>::max()))
        return badRequest(error);
    if (userName.isEmpty() || msg.isEmpty())
        return badRequest(QStringLiteral("bad request: a pin needs a name and a text"));
    const SandboxMessage message = server.pin(userId, userName, msg, coins);
    return Reply{200, envelope(0, QString(), QJsonObject{{"msg_id", message.msgId}})};
}

SandboxApi::Reply SandboxApi::recall(const QJsonObject& params) const {
    QString msgId;
    QString error;
    if (!SandboxParams::readString(params, "msg_id", &msgId, &error))
        return badRequest(error);
    if (!server.recallAnnounced(msgId))
        return Reply{
            404, envelope(codeNoRoom,
                          QStringLiteral("bad request: no current paid message \"%1\"").arg(msgId.left(64)))};
    return Reply{200, envelope(0, QString())};
}

SandboxApi::Reply SandboxApi::fail(const QJsonObject& params) const {
    QString error;
    if (params.value("always").isBool()) {
        server.setFailing(params.value("always").toBool());
        return Reply{200, envelope(0, QString())};
    }
    int count = 0;
    int status = 500;
    if (!SandboxParams::readInt(params, "count", &count, &error, 0) ||
        (params.contains("status") && !SandboxParams::readInt(params, "status", &status, &error, 400, 599)))
        return badRequest(error);
    const bool timeOut = params.value("timeout").toBool(false);
    server.failNext(count, timeOut ? SandboxRoom::timeOut : status);
    return Reply{200, envelope(0, QString())};
}

SandboxApi::Reply SandboxApi::delay(const QJsonObject& params) const {
    int ms = 0;
    QString error;
    if (!SandboxParams::readInt(params, "ms", &ms, &error, 0, maxDelayMs))
        return badRequest(error);
    server.setDelayMs(ms);
    return Reply{200, envelope(0, QString())};
}

SandboxApi::Reply SandboxApi::fans(const QJsonObject& params) const {
    int count = 0;
    QString error;
    if (!SandboxParams::readInt(params, "count", &count, &error, 0))
        return badRequest(error);
    server.setFanCount(count);
    return Reply{200, envelope(0, QString())};
}

SandboxApi::Reply SandboxApi::reset() const {
    server.resetAnnounced();
    return Reply{200, envelope(0, QString())};
}
