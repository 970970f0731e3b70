#pragma once

#include <QObject>
#include <QString>

#include <memory>

class DevEventHub;
class LiveRoom;
class PluginHost;
class SandboxServer;

// What one run of the development host sets up around the plugin: the sandbox server (unless another
// server is named), the sign-in of the HTTP library, the hub with its live room, and the loaded module.
// The access token made here lives only in memory.
class DevSession : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString modulePath;
        QString serverUrl; // empty: run the sandbox
        int userId = 815;
        quint16 port = 0;
    };

    explicit DevSession(QObject* parent = nullptr);
    ~DevSession() override;

    bool start(const Options& options, QString* error);
    void shutdown();
    // The sandbox back to its sample room, announced in the live room so that the plugin's list follows.
    void resetRoom();

    SandboxServer* server() const; // null when another server is used
    std::shared_ptr<DevEventHub> hub() const;
    LiveRoom* room() const;
    PluginHost* pluginHost() const;
    QString serverUrl() const;
    int userId() const;

private:
    static QString makeAccessToken();

    SandboxServer* sandbox = nullptr;
    std::shared_ptr<DevEventHub> eventHub;
    LiveRoom* liveRoom = nullptr;
    PluginHost* host = nullptr;
    QString baseUrl;
    int streamerId = 815;
};
