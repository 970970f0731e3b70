/*
 * Brings up one run in a fixed order: server, HTTP settings, hub, live room, plugin module. The
 * server's address and the token feed the settings, and the hub is shared by the room and the
 * module. A failed step returns false with a reason, and what was already made is left to
 * shutdown() and the destructor.
 */
#include "devsession.h"

#include "deveventhub.h"
#include "devlog.h"
#include "kxlog2.h"
#include "liveroom.h"
#include "netroveconfig.h"
#include "pluginhost.h"
#include "sandboxserver.h"

#include <QRandomGenerator>

DevSession::DevSession(QObject* parent)
    : QObject(parent) {}

DevSession::~DevSession() {
    shutdown();
}

QString DevSession::makeAccessToken() {
    // Eight 32-bit words are 32 random bytes, which become 64 hexadecimal digits.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

bool DevSession::start(const Options& options, QString* error) {
    streamerId = options.userId;
    const QString token = makeAccessToken();
    if (options.serverUrl.isEmpty()) {
        sandbox = new SandboxServer(this);
        // The sandbox gets the same token as the HTTP settings below, and has it before it starts
        // listening.
        sandbox->setStreamer(streamerId, token);
        if (!sandbox->start(options.port)) {
            *error = options.port
                         ? QStringLiteral("the sandbox server cannot listen on port %1").arg(options.port)
                         : QStringLiteral("the sandbox server cannot listen on a free port");
            return false;
        }
        baseUrl = sandbox->baseUrl();
    } else {
        baseUrl = options.serverUrl;
        while (baseUrl.endsWith('/'))
            baseUrl.chop(1);
    }

    Zentrin::Netrove::NetroveSettings settings;
    settings.baseUrl = baseUrl;
    settings.userId = QString::number(streamerId);
    settings.userName = QStringLiteral("streamer %1").arg(streamerId);
    settings.accessToken = token;
    // Configured before the module is loaded, so that the settings are in place when plugin code
    // first runs.
    Zentrin::Netrove::configure(settings);

    eventHub = std::make_shared<DevEventHub>();
    // The sandbox pointer is null when another server was named, and the room then only reports.
    liveRoom = new LiveRoom(eventHub, sandbox, this);
    host = new PluginHost(this);
    const QString modulePath =
        options.modulePath.isEmpty() ? PluginHost::defaultModulePath() : options.modulePath;
    if (!host->load(modulePath, eventHub, error))
        return false;
    DEVLOG_INFO(QStringLiteral("host: streamer %1 signed in at %2").arg(streamerId).arg(baseUrl));
    return true;
}

// Runs from the window's destructor and again from this class's own, and also after a start that
// failed early, hence the null checks. The plugin goes down before the server it talks to.
void DevSession::shutdown() {
    if (host)
        host->shutdown();
    if (sandbox)
        sandbox->stop();
}

void DevSession::resetRoom() {
    if (!sandbox)
        return;
    sandbox->resetRoom();
    liveRoom->announceStickyChange(QStringLiteral("the sandbox room is back to its sample messages"));
}

SandboxServer* DevSession::server() const {
    return sandbox;
}

std::shared_ptr<DevEventHub> DevSession::hub() const {
    return eventHub;
}

LiveRoom* DevSession::room() const {
    return liveRoom;
}

PluginHost* DevSession::pluginHost() const {
    return host;
}

QString DevSession::serverUrl() const {
    return baseUrl;
}

int DevSession::userId() const {
    return streamerId;
}
