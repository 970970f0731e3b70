#pragma once

#include "sandboxmessage.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class ContentReader;
class Server;
struct Request;
struct Response;
} // namespace httplib

// The development host's stand-in for the paid-message service: one streamer's room, served over HTTP on
// 127.0.0.1 from its own threads. Its room state sits under one lock, so the GUI and the request handlers
// may both change it; what the GUI must hear of (pins, switch changes) is handed over to the GUI thread.
// Not for anything but local development and tests. It answers only requests whose Host is its own address
// and port (a page whose name was rebound to 127.0.0.1 is refused), and drops a connection whose request has
// not arrived whole within 2 s; its own endpoints need a header of their own (ScriptHeader). Past that it
// trusts whoever can reach the loopback port.
class SandboxServer : public QObject {
    Q_OBJECT
public:
    static constexpr int fanThreshold = 1000;
    static constexpr int defaultFanCount = 1500;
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

    bool switchOn() const;
    QList<SandboxMessage> messages() const;
    // Back to the sample messages, the switch on and the default settings.
    void resetRoom();

    // A viewer pins a paid message; announced through sglPinned on the GUI thread.
    SandboxMessage pin(int userId, const QString& userName, const QString& msg, int coins);
    // Removes the current message of that id; false when there is none.
    bool recall(const QString& msgId, SandboxMessage* removed = nullptr);

signals:
    void sglPinned(const QString& msgId);
    void sglRoomChanged();

private:
    struct Reply {
        int status = 200;
        QJsonObject envelope;
    };
    struct Body {
        std::string data;
        bool tooLarge = false;
        bool readable = true;
    };
    using ApiHandler = std::function<Reply(const httplib::Request&, const QJsonObject&)>;

    int bindServer(httplib::Server& server, quint16 port);
    void listenOn(std::unique_ptr<httplib::Server> server);
    void addRoutes(httplib::Server& server);
    // Refuses every request that is not for this server's address and port, or that may come from a page.
    void addRequestChecks(httplib::Server& server);
    // Refuses the request when its Host is not this server's; true when it did.
    bool refusedHost(const httplib::Request& request, httplib::Response& response);
    // Refuses a preflight, and a request that changes the room without the script header (ScriptHeader).
    bool refusedScript(const httplib::Request& request, httplib::Response& response);
    void addServiceRoutes(httplib::Server& server);
    // The wrong methods and addresses, each refused with the envelope.
    void addRefusingRoutes(httplib::Server& server);
    // What the library refuses by itself: a body announced too large, a malformed request.
    void addLibraryRefusals(httplib::Server& server);
    // Waits the answer delay (cut short by stop()); whether the sandbox fails on purpose.
    bool waitForAnswerDelay();
    // Refuses a body too large, unreadable or not JSON by its type; true when it did.
    bool refusedBody(const httplib::Request& request, httplib::Response& response, const Body& body);
    Body readBody(const httplib::Request& request, httplib::Response& response,
                  const httplib::ContentReader& reader);
    void serveApi(const httplib::Request& request, httplib::Response& response,
                  const httplib::ContentReader& reader, const ApiHandler& handler);
    void serveAvatar(const httplib::Request& request, httplib::Response& response);
    // Answers with the error envelope and leaves one Warning record.
    void refuse(const httplib::Request& request, httplib::Response& response, int status,
                const QString& message);
    Reply getConfig(const QJsonObject& params);
    Reply setSwitch(const httplib::Request& request, const QJsonObject& params);
    Reply getStickyMessage(const QJsonObject& params);
    Reply pinFromRequest(const QJsonObject& params);
    void announceRoomChanged();
    void logFromAnyThread(int level, const QString& text);

    std::unique_ptr<httplib::Server> http;
    std::thread listener;
    bool running = false;
    quint16 boundPort = 0;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    int streamer = 815;
    QString token;
    bool switchState = true;
    int fans = defaultFanCount;
    int delay = 0;
    bool failing = false;
    QList<SandboxMessage> room;
    int nextMsgNumber = 1;
    QHash<int, QByteArray> avatars;
};
