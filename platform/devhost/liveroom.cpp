/*
 * Sits between the hub and the sandbox server. Commands the plugin fires arrive through the hub's
 * receiver, are checked and are carried out on the server; the outcome goes back as JSON messages
 * through announce(). Pins, recalls and resets made on the server itself take the same way to the
 * plugin.
 */
#include "liveroom.h"

#include "devlog.h"
#include "kxlog2.h"
#include "livetooleventparamcommon.h"
#include "sandboxserver.h"

#include <QJsonDocument>
#include <QMetaObject>

LiveRoom::LiveRoom(std::shared_ptr<DevEventHub> eventHub, SandboxServer* sandbox, QObject* parent)
    : QObject(parent)
    , hub(std::move(eventHub))
    , server(sandbox) {
    // The receiver holds a bare pointer to this room, and the hub is shared and may live longer,
    // so the destructor takes it out again.
    hub->setFireReceiver([this](int eventId, const std::shared_ptr<LiveToolEventParamBase>& param) {
        handleHostEvent(eventId, param);
    });
    if (!server)
        return;
    connect(server, &SandboxServer::sglPinned, this, &LiveRoom::sltPinned);
    // What a script does to the room through the sandbox, the room tells the plugin as it does its own.
    connect(server, &SandboxServer::sglRecalled, this, [this](const SandboxMessage& removed) {
        announce(QJsonObject{{"cmd", "onRecallMsg"}, {"ret", 0}, {"msg_data", removed.toRecallData()}});
    });
    connect(server, &SandboxServer::sglReset, this, [this] {
        announceStickyChange(QStringLiteral("the sandbox room is back to its sample messages"));
    });
}

LiveRoom::~LiveRoom() {
    hub->setFireReceiver({});
}

void LiveRoom::announce(const QJsonObject& message) {
    // Queued, so a plugin that fires a command gets the answer only after its own call has ended.
    // The message is captured by value because the caller's object is gone by then, and Qt drops
    // the call if the room is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            auto param = std::make_shared<LiveToolEventParamCommon>();
            param->json.insert("msg",
                               QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
            note(QStringLiteral("room → plugin: %1").arg(message.value("cmd").toString()));
            hub->deliver(liveMessageEvent, param);
            emit sglAnnounced(message);
        },
        Qt::QueuedConnection);
}

void LiveRoom::handleHostEvent(int eventId, const std::shared_ptr<LiveToolEventParamBase>& param) {
    if (eventId != hostCommandEvent) {
        note(QStringLiteral("plugin fired event %1, which the room does not carry").arg(eventId));
        return;
    }
    const auto common = std::dynamic_pointer_cast<LiveToolEventParamCommon>(param);
    // A null or differently typed parameter, or text that is not a JSON object, gives an empty
    // command. It has no name and ends in the "ignored" line below.
    const QJsonObject command =
        common ? QJsonDocument::fromJson(common->json.value("msg").toString().toUtf8()).object()
               : QJsonObject();
    const QString cmd = command.value("cmd").toString();
    if (cmd == QLatin1String("recallMsg")) {
        handleRecall(command);
        return;
    }
    note(QStringLiteral("plugin → room: command \"%1\" ignored").arg(cmd));
}

void LiveRoom::handleRecall(const QJsonObject& command) {
    const QString msgId = command.value("msgId").toString();
    // Only the message id is logged; the command also holds the access token.
    note(QStringLiteral("plugin → room: recallMsg \"%1\"").arg(msgId));
    if (!server) {
        note(QStringLiteral("recall not carried out: no sandbox room behind this host"));
        return;
    }
    // The type is checked first because toString() would turn a missing or non-text token into an
    // empty string.
    if (!command.value("accessToken").isString() ||
        !server->isStreamerToken(command.value("accessToken").toString())) {
        refuseRecall(QStringLiteral("the access token is not the streamer's"));
        return;
    }
    // toInt() gives 0 for a missing field and for the text "1", so only the number 1 passes.
    if (command.value("msgType").toInt() != 1) {
        refuseRecall(QStringLiteral("message type is not 1 (paid message)"));
        return;
    }
    SandboxMessage removed;
    // The server fills in the removed message, which the announcement below needs once it is no
    // longer in the room.
    if (!server->recall(msgId, &removed)) {
        refuseRecall(QStringLiteral("no current paid message \"%1\"").arg(msgId));
        return;
    }
    // This signal goes out at once, while the plugin hears of the recall from the event loop
    // later.
    emit sglRecalled(msgId);
    announce(QJsonObject{{"cmd", "onRecallMsg"}, {"ret", 0}, {"msg_data", removed.toRecallData()}});
}

// A refusal reaches the log and the two signals; no message is announced to the plugin here.
void LiveRoom::refuseRecall(const QString& reason) {
    const QString line = QStringLiteral("recall refused: %1").arg(reason);
    DEVLOG_WARNING(line);
    emit sglLog(line);
    emit sglRecallRefused(reason);
}

void LiveRoom::announceStickyChange(const QString& reason) {
    // The reason is for the developer only; the plugin's message says that the list changed, not
    // why.
    note(reason);
    announce(QJsonObject{{"cmd", "runCmdNotify"}, {"runCmd", "sticky_paid_message"}, {"ret", 0}});
}

void LiveRoom::sltPinned(const QString& msgId) {
    announceStickyChange(QStringLiteral("viewer pinned paid message \"%1\"").arg(msgId));
}

void LiveRoom::note(const QString& line) {
    // The prefix marks the room's lines in the shared log; the window's own room log gets them
    // without it.
    DEVLOG_INFO(QStringLiteral("room: %1").arg(line));
    emit sglLog(line);
}
