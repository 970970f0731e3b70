#include "sandboxserver.h"

#include "avatarpainter.h"
#include "devlog.h"
#include "hostcheck.h"
#include "kxlog2.h"
#include "sandboxhttp.h"
#include "scriptheader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QThread>

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const char* const apiPrefix = "/quenzo/gappserv/paidMessage/";
const char* const jsonType = "application/json; charset=utf-8";

// Codes of the reply envelope besides 0. A request the sandbox refuses gets its HTTP status as the code.
constexpr int codeBadRequest = 400;
constexpr int codeForbidden = 403;
constexpr int codeNoRoom = 404;
constexpr int codeFailing = 500;
constexpr int codeNotEligible = 1001;

QJsonObject envelope(int code, const QString& message, const QJsonObject& body = {}) {
    return QJsonObject{{"code", code}, {"message", message}, {"body", body}};
}

std::string compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// What a client sent goes into answers and records only this long.
QString shown(const std::string& text) {
    constexpr int limit = 120;
    const QString all = QString::fromStdString(text);
    return all.size() > limit ? all.left(limit) + QStringLiteral("…") : all;
}

QString tooLargeMessage() {
    return QStringLiteral("bad request: the body is larger than %1 bytes").arg(SandboxServer::maxBodyBytes);
}

// "application/json", any case, with or without parameters such as a charset.
bool isJsonType(const std::string& contentType) {
    const QString media = QString::fromStdString(contentType).section(QLatin1Char(';'), 0, 0).trimmed();
    return media.compare(QLatin1String("application/json"), Qt::CaseInsensitive) == 0;
}

bool declaresTooLarge(const httplib::Request& request) {
    if (!request.has_header("Content-Length"))
        return false;
    const std::string value = request.get_header_value("Content-Length");
    char* end = nullptr;
    errno = 0;
    const unsigned long long length = std::strtoull(value.c_str(), &end, 10);
    return errno == ERANGE || length > static_cast<unsigned long long>(SandboxServer::maxBodyBytes);
}

bool readString(const QJsonObject& params, const QString& key, QString* value, QString* error) {
    const QJsonValue member = params.value(key);
    if (member.isUndefined()) {
        *error = QStringLiteral("bad request: missing parameter \"%1\"").arg(key);
        return false;
    }
    if (!member.isString()) {
        *error = QStringLiteral("bad request: parameter \"%1\" must be a string").arg(key);
        return false;
    }
    *value = member.toString();
    return true;
}

// A whole number from low to high; a number past them is told apart from one that is no whole number.
bool readInt(const QJsonObject& params, const QString& key, int* value, QString* error,
             int low = std::numeric_limits<int>::min(), int high = std::numeric_limits<int>::max()) {
    const QJsonValue member = params.value(key);
    if (member.isUndefined()) {
        *error = QStringLiteral("bad request: missing parameter \"%1\"").arg(key);
        return false;
    }
    const double number = member.toDouble();
    if (!member.isDouble() || !std::isfinite(number) || std::floor(number) != number) {
        *error = QStringLiteral("bad request: parameter \"%1\" must be a whole number").arg(key);
        return false;
    }
    if (number < low || number > high) {
        *error =
            QStringLiteral("bad request: parameter \"%1\" must be from %2 to %3").arg(key).arg(low).arg(high);
        return false;
    }
    *value = static_cast<int>(number);
    return true;
}

// Compares without stopping at the first difference, so the answer time tells nothing about the token.
bool sameSecret(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

QList<SandboxMessage> seededRoom() {
    // Chinese and Latin text, emoji, a message long enough to wrap, amounts from 1 to over a million and
    // two messages from one payer: what the window has to cope with.
    return {
        {"m1001", QStringLiteral("主播今天唱的歌太好听了！"), QStringLiteral("星河漫游者"), 1201, 1},
        {"m1002", QStringLiteral("Hello from Berlin, love the stream! 🎉"), QStringLiteral("Alice"), 1202, 66},
        {"m1003",
         QStringLiteral("第一次来直播间，看了好久终于忍不住来留言了。主播每天都这么努力，真的很感动，"
                        "希望你一直保持这份热爱，我们会一直支持你的！加油加油加油！"),
         QStringLiteral("夜猫子"), 1203, 520},
        {"m1004", QStringLiteral("再来一条，继续支持 ❤️"), QStringLiteral("星河漫游者"), 1201,
         8888},
        {"m1005", QStringLiteral("To the moon 🚀"), QStringLiteral("Big Spender"), 1204, 1314520},
    };
}

constexpr int firstPinNumber = 2001;

// The sandbox's workers, and how long one waits for a client's whole request, or for a client that takes
// nothing of its answer.
constexpr size_t workerThreads = 64;
constexpr time_t idleSeconds = 2;
constexpr int listenBacklog = 128;

// The library's settings for the sandbox; listening receives the socket it listens on.
void configure(httplib::Server& server, const std::shared_ptr<socket_t>& listening) {
    // One request per connection: idle keep-alive connections would hold up stop() for their timeout.
    server.set_keep_alive_max_count(1);
    // Every open connection holds a worker until its request is in, so a few dozen that send nothing (a
    // browser's spare connections, a port scanner) took every worker of the library's default pool and
    // held off everyone else for seconds. More workers than clients open, and a short wait for each request.
    server.new_task_queue = [] { return new httplib::ThreadPool(workerThreads); };
    server.set_keep_alive_timeout(idleSeconds);
    server.set_read_timeout(idleSeconds, 0);
    server.set_write_timeout(idleSeconds, 0);
    // A declared length past the limit is read and dropped by the library, never kept (see readBody).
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
    : QObject(parent) {
    room = seededRoom();
    nextMsgNumber = firstPinNumber;
}

SandboxServer::~SandboxServer() {
    stop();
}

void SandboxServer::setStreamer(int userId, const QString& accessToken) {
    std::lock_guard<std::mutex> lock(mutex);
    streamer = userId;
    token = accessToken;
}

int SandboxServer::streamerId() const {
    std::lock_guard<std::mutex> lock(mutex);
    return streamer;
}

bool SandboxServer::isStreamerToken(const QString& candidate) const {
    std::lock_guard<std::mutex> lock(mutex);
    return sameSecret(candidate.toUtf8(), token.toUtf8());
}

bool SandboxServer::start(quint16 port) {
    if (running)
        return true;
    auto server = std::make_unique<SandboxHttp>(std::chrono::seconds(idleSeconds), [this] {
        logFromAnyThread(
            kx::LoglevelWarning,
            QStringLiteral("sandbox: connection dropped: no whole request within %1 s").arg(idleSeconds));
    });
    addRoutes(*server);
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
        std::lock_guard<std::mutex> lock(mutex);
        boundPort = static_cast<quint16>(bound);
        stopping = false;
    }
    listenOn(std::move(server));
    running = true;
    DEVLOG_INFO(QStringLiteral("sandbox: listening on %1").arg(baseUrl()));
    announceRoomChanged();
    return true;
}

int SandboxServer::bindServer(httplib::Server& server, quint16 port) {
    quint16 wanted = port;
    if (wanted == 0) {
        std::lock_guard<std::mutex> lock(mutex);
        wanted = boundPort;
    }
    int bound = 0;
    if (wanted == 0)
        bound = server.bind_to_any_port("127.0.0.1");
    else
        bound = server.bind_to_port("127.0.0.1", wanted) ? wanted : -1;
    if (bound <= 0)
        DEVLOG_WARNING(QStringLiteral("sandbox: cannot listen on 127.0.0.1:%1").arg(wanted));
    return bound;
}

void SandboxServer::listenOn(std::unique_ptr<httplib::Server> server) {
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
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    // Wakes handlers that are holding back an answer, so that the worker threads can end.
    wake.notify_all();
    http->stop();
    listener.join();
    http.reset();
    running = false;
    DEVLOG_INFO(QStringLiteral("sandbox: stopped"));
    announceRoomChanged();
}

bool SandboxServer::isRunning() const {
    return running;
}

quint16 SandboxServer::port() const {
    std::lock_guard<std::mutex> lock(mutex);
    return boundPort;
}

QString SandboxServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void SandboxServer::setFanCount(int count) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        fans = count;
    }
    announceRoomChanged();
}

int SandboxServer::fanCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return fans;
}

void SandboxServer::setDelayMs(int ms) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        delay = qMax(0, ms);
    }
    announceRoomChanged();
}

int SandboxServer::delayMs() const {
    std::lock_guard<std::mutex> lock(mutex);
    return delay;
}

void SandboxServer::setFailing(bool fail) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        failing = fail;
    }
    announceRoomChanged();
}

bool SandboxServer::isFailing() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failing;
}

bool SandboxServer::switchOn() const {
    std::lock_guard<std::mutex> lock(mutex);
    return switchState;
}

QList<SandboxMessage> SandboxServer::messages() const {
    std::lock_guard<std::mutex> lock(mutex);
    return room;
}

void SandboxServer::resetRoom() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        room = seededRoom();
        nextMsgNumber = firstPinNumber;
        switchState = true;
        fans = defaultFanCount;
        delay = 0;
        failing = false;
    }
    announceRoomChanged();
}

SandboxMessage SandboxServer::pin(int userId, const QString& userName, const QString& msg, int coins) {
    SandboxMessage message;
    {
        std::lock_guard<std::mutex> lock(mutex);
        message.msgId = QStringLiteral("m%1").arg(nextMsgNumber++);
        message.msg = msg;
        message.userName = userName;
        message.userId = userId;
        message.coins = coins;
        room.append(message);
    }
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
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = std::find_if(room.begin(), room.end(),
                               [&msgId](const SandboxMessage& message) { return message.msgId == msgId; });
        if (it == room.end())
            return false;
        if (removed)
            *removed = *it;
        room.erase(it);
    }
    announceRoomChanged();
    return true;
}

void SandboxServer::addRoutes(httplib::Server& server) {
    // Every route that takes a body reads it itself (readBody), so that no body, however it is sent, is
    // kept past the limit; that includes the routes that only refuse.
    addRequestChecks(server);
    addServiceRoutes(server);
    addRefusingRoutes(server);
    addLibraryRefusals(server);
}

bool SandboxServer::refusedHost(const httplib::Request& request, httplib::Response& response) {
    const quint16 own = port();
    const int status =
        HostCheck::refusal(request.get_header_value_count("Host"), request.get_header_value("Host"), own);
    if (status == 0)
        return false;
    refuse(request, response, status,
           status == HostCheck::badRequest
               ? QStringLiteral("bad request: send one Host header")
               : QStringLiteral("misdirected request: this server is 127.0.0.1:%1 only").arg(own));
    response.set_header("Connection", "close");
    return true;
}

bool SandboxServer::refusedScript(const httplib::Request& request, httplib::Response& response) {
    // A preflight gets no leave (no Access-Control-Allow-* header): the page's request is never sent.
    if (request.method == "OPTIONS") {
        refuse(request, response, 405, QStringLiteral("bad request: no requests from web pages"));
        return true;
    }
    if (!ScriptHeader::missing(request.method, request.path, request.has_header(ScriptHeader::name)))
        return false;
    refuse(request, response, 403,
           QStringLiteral("bad request: a request that changes the room needs the %1 header")
               .arg(QLatin1String(ScriptHeader::name)));
    return true;
}

void SandboxServer::addRequestChecks(httplib::Server& server) {
    // Before any route, so that nothing of a request for another host or from a page is served or changes
    // the room.
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return refusedHost(request, response) || refusedScript(request, response)
                   ? httplib::Server::HandlerResponse::Handled
                   : httplib::Server::HandlerResponse::Unhandled;
    });
}

void SandboxServer::addServiceRoutes(httplib::Server& server) {
    const auto api = [this](const ApiHandler& handler) {
        return [this, handler](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader) {
            serveApi(request, response, reader, handler);
        };
    };
    const std::string prefix = apiPrefix;
    server.Post(prefix + "getConfig", api([this](const httplib::Request&, const QJsonObject& params) {
                    return getConfig(params);
                }));
    server.Post(prefix + "setSwitch", api([this](const httplib::Request& request, const QJsonObject& params) {
                    return setSwitch(request, params);
                }));
    server.Post(prefix + "getStickyMessage", api([this](const httplib::Request&, const QJsonObject& params) {
                    return getStickyMessage(params);
                }));
    server.Post("/sandbox/pin", api([this](const httplib::Request&, const QJsonObject& params) {
                    return pinFromRequest(params);
                }));
    server.Get(R"(/avatars/(-?\d{1,10})\.png)",
               [this](const httplib::Request& request, httplib::Response& response) {
                   serveAvatar(request, response);
               });
}

void SandboxServer::addRefusingRoutes(httplib::Server& server) {
    const auto wrongMethod = [this](const httplib::Request& request, httplib::Response& response) {
        refuse(request, response, 405, QStringLiteral("bad request: use POST with a JSON body"));
        response.set_header("Allow", "POST");
    };
    const auto wrongMethodWithBody = [this, wrongMethod](const httplib::Request& request,
                                                         httplib::Response& response,
                                                         const httplib::ContentReader& reader) {
        readBody(request, response, reader);
        wrongMethod(request, response);
    };
    const auto noEndpoint = [this](const httplib::Request& request, httplib::Response& response,
                                   const httplib::ContentReader& reader) {
        readBody(request, response, reader);
        refuse(request, response, 404,
               QStringLiteral("bad request: no endpoint %1").arg(shown(request.path)));
    };
    const std::string services = std::string(apiPrefix) + ".*|/sandbox/pin";
    server.Get(services, wrongMethod);
    server.Put(services, wrongMethodWithBody);
    server.Delete(services, wrongMethodWithBody);
    server.Patch(services, wrongMethodWithBody);
    server.Post(".*", noEndpoint);
    server.Put(".*", noEndpoint);
    server.Delete(".*", noEndpoint);
    server.Patch(".*", noEndpoint);
}

void SandboxServer::addLibraryRefusals(httplib::Server& server) {
    // A client that waits for leave to send a body too large learns at once that it need not send it.
    server.set_expect_100_continue_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            if (refusedHost(request, response) || refusedScript(request, response))
                return response.status;
            if (!declaresTooLarge(request))
                return 100;
            refuse(request, response, 413, tooLargeMessage());
            return 413;
        });
    // Whatever the library refuses by itself (an unknown GET, a malformed request) gets the envelope too.
    server.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& request,
                                                                         httplib::Response& response) {
        if (!response.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        if (SandboxHttp::requestTimedOut())
            return httplib::Server::HandlerResponse::Handled;
        refuse(request, response, response.status,
               response.status == 404 ? QStringLiteral("bad request: nothing at %1").arg(shown(request.path))
                                      : QStringLiteral("bad request: the request is malformed"));
        return httplib::Server::HandlerResponse::Handled;
    }));
}

SandboxServer::Body SandboxServer::readBody(const httplib::Request& request, httplib::Response& response,
                                            const httplib::ContentReader& reader) {
    Body body;
    // Past the limit the rest is still read, and dropped: memory holds no more than the limit, and the
    // client gets its answer on a connection read to the end (closing one with unread data would reset it
    // and could lose the answer).
    const auto keep = [&body](const char* data, std::size_t length) {
        if (!body.tooLarge && body.data.size() + length <= static_cast<std::size_t>(maxBodyBytes)) {
            body.data.append(data, length);
        } else {
            body.tooLarge = true;
            body.data.clear();
        }
        return true;
    };
    const bool read = request.is_multipart_form_data()
                          ? reader([](const httplib::MultipartFormData&) { return true; }, keep)
                          : reader(keep);
    if (!read) {
        // The library refuses a declared length past the limit with 413 after skipping the body.
        if (response.status == 413)
            body.tooLarge = true;
        else
            body.readable = false;
    }
    return body;
}

void SandboxServer::serveApi(const httplib::Request& request, httplib::Response& response,
                             const httplib::ContentReader& reader, const ApiHandler& handler) {
    const Body body = readBody(request, response, reader);
    const bool isService = request.path.rfind(apiPrefix, 0) == 0;
    const bool fail = isService && waitForAnswerDelay();
    if (refusedBody(request, response, body))
        return;

    Reply reply;
    if (fail) {
        reply.status = 500;
        reply.envelope = envelope(codeFailing, QStringLiteral("sandbox: failing on purpose"));
    } else {
        QJsonParseError parseError{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(body.data), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            refuse(request, response, 400, QStringLiteral("bad request: the body must be a JSON object"));
            return;
        }
        reply = handler(request, document.object());
    }
    if (reply.status >= 400 && reply.status < 500) {
        refuse(request, response, reply.status, reply.envelope.value("message").toString());
        return;
    }

    // The Authorization header is never logged.
    logFromAnyThread(kx::LoglevelInfo, QStringLiteral("sandbox: POST %1 -> HTTP %2, code %3")
                                           .arg(shown(request.path))
                                           .arg(reply.status)
                                           .arg(reply.envelope.value("code").toInt()));
    response.status = reply.status;
    response.set_content(compact(reply.envelope), jsonType);
}

bool SandboxServer::waitForAnswerDelay() {
    std::unique_lock<std::mutex> lock(mutex);
    const int wait = delay;
    if (wait > 0)
        wake.wait_for(lock, std::chrono::milliseconds(wait), [this] { return stopping; });
    return failing;
}

bool SandboxServer::refusedBody(const httplib::Request& request, httplib::Response& response,
                                const Body& body) {
    if (body.tooLarge) {
        refuse(request, response, 413, tooLargeMessage());
        return true;
    }
    if (!body.readable) {
        refuse(request, response, 400, QStringLiteral("bad request: the body could not be read"));
        return true;
    }
    const std::string contentType = request.get_header_value("Content-Type");
    if (!isJsonType(contentType)) {
        refuse(request, response, 415,
               contentType.empty()
                   ? QStringLiteral("bad request: no content type; send the body as application/json")
                   : QStringLiteral("bad request: content type \"%1\"; send the body as application/json")
                         .arg(shown(contentType)));
        return true;
    }
    return false;
}

void SandboxServer::refuse(const httplib::Request& request, httplib::Response& response, int status,
                           const QString& message) {
    response.status = status;
    response.set_content(compact(envelope(status, message)), jsonType);
    // Method, path and reason only: never a header, never the body.
    logFromAnyThread(kx::LoglevelWarning, QStringLiteral("sandbox: %1 %2 refused: HTTP %3, %4")
                                              .arg(shown(request.method), shown(request.path))
                                              .arg(status)
                                              .arg(message));
}

void SandboxServer::serveAvatar(const httplib::Request& request, httplib::Response& response) {
    bool ok = false;
    const int userId = QString::fromStdString(request.matches[1].str()).toInt(&ok);
    if (!ok) {
        response.status = 404;
        return;
    }
    QByteArray png;
    {
        std::lock_guard<std::mutex> lock(mutex);
        png = avatars.value(userId);
        if (png.isEmpty()) {
            QString name;
            for (const SandboxMessage& message : qAsConst(room)) {
                if (message.userId == userId) {
                    name = message.userName;
                    break;
                }
            }
            png = AvatarPainter::png(userId, name);
            avatars.insert(userId, png);
        }
    }
    response.set_content(png.toStdString(), "image/png");
}

SandboxServer::Reply SandboxServer::getConfig(const QJsonObject& params) {
    Reply reply;
    QString hostId;
    QString error;
    if (!readString(params, "host_id", &hostId, &error)) {
        reply.status = 400;
        reply.envelope = envelope(codeBadRequest, error);
        return reply;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (hostId != QString::number(streamer)) {
        reply.envelope = envelope(codeNoRoom, QStringLiteral("直播间不存在"));
        return reply;
    }
    reply.envelope = envelope(0, QString(), QJsonObject{{"switch", switchState ? 1 : 0}});
    return reply;
}

SandboxServer::Reply SandboxServer::setSwitch(const httplib::Request& request, const QJsonObject& params) {
    Reply reply;
    int value = 0;
    QString error;
    if (!readInt(params, "switch", &value, &error) || (value != 0 && value != 1)) {
        reply.status = 400;
        reply.envelope =
            envelope(codeBadRequest,
                     error.isEmpty() ? QStringLiteral("bad request: \"switch\" must be 0 or 1") : error);
        return reply;
    }
    const std::string authorization = request.get_header_value("Authorization");
    const std::string bearer = "Bearer ";
    const QByteArray presented = authorization.rfind(bearer, 0) == 0
                                     ? QByteArray::fromStdString(authorization.substr(bearer.size()))
                                     : QByteArray();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!sameSecret(presented, token.toUtf8())) {
            reply.envelope = envelope(codeForbidden, QStringLiteral("无权操作该直播间，请重新登录"));
            return reply;
        }
        if (value == 1 && fans < fanThreshold) {
            reply.envelope = envelope(codeNotEligible, QStringLiteral("粉丝数达到1000人才可以开启付费留言"));
            return reply;
        }
        switchState = value == 1;
    }
    announceRoomChanged();
    reply.envelope = envelope(0, QString());
    return reply;
}

SandboxServer::Reply SandboxServer::getStickyMessage(const QJsonObject& params) {
    Reply reply;
    int roomId = 0;
    QString error;
    if (!readInt(params, "room_id", &roomId, &error)) {
        reply.status = 400;
        reply.envelope = envelope(codeBadRequest, error);
        return reply;
    }
    const QString base = baseUrl();
    std::lock_guard<std::mutex> lock(mutex);
    if (roomId != streamer) {
        reply.envelope = envelope(codeNoRoom, QStringLiteral("直播间不存在"));
        return reply;
    }
    QJsonArray list;
    for (const SandboxMessage& message : qAsConst(room))
        list.append(message.toListEntry(base));
    reply.envelope = envelope(0, QString(), QJsonObject{{"message_list", list}});
    return reply;
}

SandboxServer::Reply SandboxServer::pinFromRequest(const QJsonObject& params) {
    Reply reply;
    int userId = 0;
    int coins = 0;
    QString userName;
    QString msg;
    QString error;
    if (!readInt(params, "user_id", &userId, &error) || !readString(params, "user_name", &userName, &error) ||
        !readString(params, "msg", &msg, &error) ||
        !readInt(params, "coins", &coins, &error, 1, std::numeric_limits<int>::max())) {
        reply.status = 400;
        reply.envelope = envelope(codeBadRequest, error);
        return reply;
    }
    if (userName.isEmpty() || msg.isEmpty()) {
        reply.status = 400;
        reply.envelope =
            envelope(codeBadRequest, QStringLiteral("bad request: a pin needs a name and a text"));
        return reply;
    }
    const SandboxMessage message = pin(userId, userName, msg, coins);
    reply.envelope = envelope(0, QString(), QJsonObject{{"msg_id", message.msgId}});
    return reply;
}

void SandboxServer::announceRoomChanged() {
    QMetaObject::invokeMethod(
        this, [this] { emit sglRoomChanged(); }, Qt::QueuedConnection);
}

void SandboxServer::logFromAnyThread(int level, const QString& text) {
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
