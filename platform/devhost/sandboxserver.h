#pragma once

#include "sandboxmessage.h"
#include "sandboxroom.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <thread>

class SandboxHttp;
class SandboxRoutes;

// The development host's stand-in for the paid-message service: one streamer's room (SandboxRoom), served
// over HTTP on 127.0.0.1 (SandboxHttp, with the routes of SandboxRoutes). What the GUI must hear of (pins,
// recalls and resets from scripts, changes of the settings) is handed over to the GUI thread. Not for
// anything but local development and tests. It answers only requests whose Host is its own address and
// port, and drops a connection whose request has not arrived whole within 2 s; its own endpoints need a
// header of their own (ScriptHeader). Past that it trusts whoever can reach the loopback port.
class SandboxServer : public QObject {
    Q_OBJECT
public:
    static constexpr int fanThreshold = SandboxRoom::fanThreshold;
    static constexpr int defaultFanCount = SandboxRoom::defaultFanCount;
    // Bodies past this are refused with HTTP 413; every request the module or the host form sends is far
    // smaller.
    static constexpr int maxBodyBytes = 64 * 1024;

    explicit SandboxServer(QObject* parent = nullptr);
    ~SandboxServer() override;

    // Only requests that carry this token may change the room.
    void setStreamer(int userId, const QString& accessToken);
    int streamerId() const;
    bool isStreamerToken(const QString& candidate) const;

    // Port 0 picks a free port, or the one of the previous run after a stop.
    bool start(quint16 port = 0);
    void stop();
    bool isRunning() const;
    quint16 port() const;
    QString baseUrl() const;

    void setFanCount(int count);
    int fanCount() const;
    void setDelayMs(int ms);
    int delayMs() const;
    // While failing, every service request is answered with HTTP 500.
    void setFailing(bool failing);
    bool isFailing() const;
    // The next count service answers fail with the status (SandboxRoom::timeOut: held past the client's
    // limit).
    void failNext(int count, int status);

    bool switchOn() const;
    QList<SandboxMessage> messages() const;
    // Back to the sample messages, the switch on and the default settings.
    void resetRoom();
    // The same, announced through sglReset as well, so that the live room tells the plugin.
    void resetAnnounced();

    // A viewer pins a paid message; announced through sglPinned on the GUI thread.
    SandboxMessage pin(int userId, const QString& userName, const QString& msg, int coins);
    // Removes the current message of that id; false when there is none.
    bool recall(const QString& msgId, SandboxMessage* removed = nullptr);
    // The same, announced through sglRecalled, as when the streamer recalls it elsewhere.
    bool recallAnnounced(const QString& msgId);

    // From any thread: the record is written on the GUI thread.
    void record(int level, const QString& text);
    void announceRoomChanged();

signals:
    void sglPinned(const QString& msgId);
    void sglRecalled(const SandboxMessage& removed);
    void sglReset();
    void sglRoomChanged();

private:
    int bindServer(SandboxHttp& server, quint16 port);
    void listenOn(std::unique_ptr<SandboxHttp> server);

    SandboxRoom room;
    std::unique_ptr<SandboxRoutes> routes;
    std::unique_ptr<SandboxHttp> http;
    std::thread listener;
    bool running = false;
    mutable std::mutex portMutex;
    quint16 boundPort = 0;
};
