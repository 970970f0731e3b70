#pragma once

#include "deveventhub.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class SandboxServer;

// The streamer's live room as the development host plays it: carries out the plugin's recall commands on
// the sandbox room and announces recalls and new pins to the plugin. Without a sandbox (another server in
// use) it only reports what the plugin fires. GUI thread only.
class LiveRoom : public QObject {
    Q_OBJECT
public:
    static constexpr int liveMessageEvent = 15000;
    static constexpr int hostCommandEvent = 15002;

    LiveRoom(std::shared_ptr<DevEventHub> eventHub, SandboxServer* sandbox, QObject* parent = nullptr);
    ~LiveRoom() override;

    // Sends one live-room message to the plugin, after the current call has returned, the way a real
    // room's traffic arrives.
    void announce(const QJsonObject& message);
    // Tells the plugin that the room's pinned paid messages changed (the reason goes to the room log), as
    // the room does after a pin.
    void announceStickyChange(const QString& reason);

signals:
    void sglAnnounced(const QJsonObject& message);
    void sglRecalled(const QString& msgId);
    void sglRecallRefused(const QString& reason);
    // A line for the window's room log; never carries a token.
    void sglLog(const QString& line);

private:
    void handleHostEvent(int eventId, const std::shared_ptr<LiveToolEventParamBase>& param);
    void handleRecall(const QJsonObject& command);
    void refuseRecall(const QString& reason);
    void sltPinned(const QString& msgId);
    void note(const QString& line);

    std::shared_ptr<DevEventHub> hub;
    QPointer<SandboxServer> server;
};
