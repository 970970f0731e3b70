#include "sandboxserver.h"

#include "devlog.h"
#include "kxlog2.h"
#include "sandboxhttp.h"
#include "sandboxroutes.h"

#include <QMetaObject>

#include <atomic>
#include <chrono>

namespace {

// How long one waits for a client's whole request, or for a client that takes nothing of its answer.
constexpr time_t idleSeconds = 2;
constexpr int listenBacklog = 128;

// The library's settings for the sandbox; listening receives the socket it listens on.
void configure(httplib::Server& server, const std::shared_ptr<socket_t>& listening) {
    // One request per connection: idle keep-alive connections would hold up stop() for their timeout.
    server.set_keep_alive_max_count(1);
    server.set_keep_alive_timeout(idleSeconds);
    server.set_read_timeout(idleSeconds, 0);
    server.set_write_timeout(idleSeconds, 0);
    // A declared length past the limit is read and dropped by the library, never kept.
    server.set_payload_max_length(SandboxServer::maxBodyBytes);
    // The library's default also sets SO_REUSEPORT, which lets a second sandbox share the port silently (and
    // split the requests between two tokens); SO_REUSEADDR alone still allows a quick restart.
    server.set_socket_options([listening](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof(yes));
        *listening = sock;
    });
}

} // namespace

SandboxServer::SandboxServer(QObject* parent)
    : QObject(parent)
    , routes(std::make_unique<SandboxRoutes>(*this, room)) {
    qRegisterMetaType<SandboxMessage>();
}

SandboxServer::~SandboxServer() {
    stop();
}

void SandboxServer::setStreamer(int userId, const QString& accessToken) {
    room.setStreamer(userId, accessToken);
}

int SandboxServer::streamerId() const {
    return room.streamerId();
}

bool SandboxServer::isStreamerToken(const QString& candidate) const {
    return room.isStreamerToken(candidate.toUtf8());
}

bool SandboxServer::start(quint16 port) {
    if (running)
        return true;
    auto server =
        std::make_unique<SandboxHttp>(std::chrono::seconds(idleSeconds), [this](SandboxGate::Drop why) {
            record(kx::LoglevelWarning,
                   why == SandboxGate::Drop::OutOfTime
                       ? QStringLiteral("sandbox: connection dropped: no whole request within %1 s")
                             .arg(idleSeconds)
                       : QStringLiteral("sandbox: connection dropped: too many connections waiting"));
        });
    routes->install(*server);
    auto listening = std::make_shared<socket_t>(INVALID_SOCKET);
    configure(*server, listening);
    const int bound = bindServer(*server, port);
    // The library listens with a backlog of 5: a burst of connections beyond it waits a second for the
    // kernel's retry. Listening again on the same socket only makes the queue longer.
    if (bound > 0 && *listening != INVALID_SOCKET)
        ::listen(*listening, listenBacklog);
    if (bound <= 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(portMutex);
        boundPort = static_cast<quint16>(bound);
    }
    room.setStopping(false);
    listenOn(std::move(server));
    running = true;
    DEVLOG_INFO(QStringLiteral("sandbox: listening on %1").arg(baseUrl()));
    announceRoomChanged();
    return true;
}

int SandboxServer::bindServer(SandboxHttp& server, quint16 port) {
    const quint16 wanted = port != 0 ? port : this->port();
    int bound = 0;
    if (wanted == 0)
        bound = server.bind_to_any_port("127.0.0.1");
    else
        bound = server.bind_to_port("127.0.0.1", wanted) ? wanted : -1;
    if (bound <= 0)
        DEVLOG_WARNING(QStringLiteral("sandbox: cannot listen on 127.0.0.1:%1").arg(wanted));
    return bound;
}

void SandboxServer::listenOn(std::unique_ptr<SandboxHttp> server) {
    // The socket listens from here on; connections wait in its backlog until the thread accepts them.
    http = std::move(server);
    httplib::Server* raw = http.get();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    listener = std::thread([raw, ended] {
        raw->listen_after_bind();
        *ended = true;
    });
    // httplib's stop() does nothing until the accept loop runs, so a stop right after a start would
    // leave the loop running and the join waiting for ever.
    while (!raw->is_running() && !*ended)
        std::this_thread::yield();
}

void SandboxServer::stop() {
    if (!running)
        return;
    // Wakes handlers that are holding back an answer, so that the workers can end.
    room.setStopping(true);
    http->stop();
    listener.join();
    http->halt();
    http.reset();
    running = false;
    DEVLOG_INFO(QStringLiteral("sandbox: stopped"));
    announceRoomChanged();
}

bool SandboxServer::isRunning() const {
    return running;
}

quint16 SandboxServer::port() const {
    std::lock_guard<std::mutex> lock(portMutex);
    return boundPort;
}

QString SandboxServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void SandboxServer::setFanCount(int count) {
    room.setFanCount(count);
    announceRoomChanged();
}

int SandboxServer::fanCount() const {
    return room.fanCount();
}

void SandboxServer::setDelayMs(int ms) {
    room.setDelayMs(ms);
    announceRoomChanged();
}

int SandboxServer::delayMs() const {
    return room.delayMs();
}

void SandboxServer::setFailing(bool fail) {
    room.setFailing(fail);
    announceRoomChanged();
}

bool SandboxServer::isFailing() const {
    return room.isFailing();
}

void SandboxServer::failNext(int count, int status) {
    room.failNext(count, status);
    announceRoomChanged();
}

bool SandboxServer::switchOn() const {
    return room.switchOn();
}

QList<SandboxMessage> SandboxServer::messages() const {
    return room.messages();
}

void SandboxServer::resetRoom() {
    room.reset();
    announceRoomChanged();
}

void SandboxServer::resetAnnounced() {
    resetRoom();
    QMetaObject::invokeMethod(
        this, [this] { emit sglReset(); }, Qt::QueuedConnection);
}

SandboxMessage SandboxServer::pin(int userId, const QString& userName, const QString& msg, int coins) {
    SandboxMessage message = room.pin(userId, userName, msg, coins);
    const QString msgId = message.msgId;
    QMetaObject::invokeMethod(
        this,
        [this, msgId] {
            emit sglPinned(msgId);
            emit sglRoomChanged();
        },
        Qt::QueuedConnection);
    return message;
}

bool SandboxServer::recall(const QString& msgId, SandboxMessage* removed) {
    if (!room.recall(msgId, removed))
        return false;
    announceRoomChanged();
    return true;
}

bool SandboxServer::recallAnnounced(const QString& msgId) {
    SandboxMessage removed;
    if (!room.recall(msgId, &removed))
        return false;
    QMetaObject::invokeMethod(
        this,
        [this, removed] {
            emit sglRecalled(removed);
            emit sglRoomChanged();
        },
        Qt::QueuedConnection);
    return true;
}

void SandboxServer::record(int level, const QString& text) {
    // Records are written on the GUI thread only, whatever thread a handler runs on.
    QMetaObject::invokeMethod(
        this,
        [level, text] {
            if (level == kx::LoglevelWarning)
                DEVLOG_WARNING(text);
            else
                DEVLOG_INFO(text);
        },
        Qt::QueuedConnection);
}

void SandboxServer::announceRoomChanged() {
    QMetaObject::invokeMethod(
        this, [this] { emit sglRoomChanged(); }, Qt::QueuedConnection);
}
