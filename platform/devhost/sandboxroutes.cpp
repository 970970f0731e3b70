/*
 * Registers routes, checks and error handlers on an HTTP server and turns what comes in into JSON
 * answers. A request first passes the Host and script-header checks; a POST route then goes
 * through serveApi, which reads the body, refuses a bad one, lets the room spoil a service answer
 * on purpose, parses the JSON and calls the handler. Answers leave through answer or refuse, which
 * set the body and record the outcome; avatar pictures are the exception. The registered functions
 * hold this object's address, so it must outlive the server's use of them.
 */
#include "sandboxroutes.h"

#include "hostcheck.h"
#include "kxlog2.h"
#include "sandboxhttp.h"
#include "sandboxroom.h"
#include "sandboxserver.h"
#include "scriptheader.h"

#include <QJsonDocument>

#include <httplib.h>

#include <cerrno>
#include <cstdlib>

namespace {

const char* const apiPrefix = "/quenzo/gappserv/paidMessage/";
const char* const jsonType = "application/json; charset=utf-8";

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
    // The part before the first semicolon counts: "Application/JSON; charset=utf-8" is cut to
    // "Application/JSON" and accepted.
    const QString media = QString::fromStdString(contentType).section(QLatin1Char(';'), 0, 0).trimmed();
    return media.compare(QLatin1String("application/json"), Qt::CaseInsensitive) == 0;
}

// Looks at the declared length only; a body sent without one, as in chunks, is measured by
// readBody while it comes in.
bool declaresTooLarge(const httplib::Request& request) {
    if (!request.has_header("Content-Length"))
        return false;
    const std::string value = request.get_header_value("Content-Length");
    char* end = nullptr;
    errno = 0;
    const unsigned long long length = std::strtoull(value.c_str(), &end, 10);
    // A number past 64 bits sets ERANGE, and "-1" wraps round to the largest value, so both count
    // as too large.
    return errno == ERANGE || length > static_cast<unsigned long long>(SandboxServer::maxBodyBytes);
}

// The scheme must stand at the very start and in this spelling; otherwise the result is empty,
// which the room matches with no token.
QByteArray bearerOf(const httplib::Request& request) {
    const std::string authorization = request.get_header_value("Authorization");
    const std::string bearer = "Bearer ";
    return authorization.rfind(bearer, 0) == 0
               ? QByteArray::fromStdString(authorization.substr(bearer.size()))
               : QByteArray();
}

} // namespace

SandboxRoutes::SandboxRoutes(SandboxServer& server, SandboxRoom& room)
    : server(server)
    , room(room)
    , api(server, room) {}

void SandboxRoutes::install(httplib::Server& http) {
    // Every route that takes a body reads it itself (readBody), so that no body, however it is sent, is
    // kept past the limit; that includes the routes that only refuse.
    addRequestChecks(http);
    // The library takes the first route that matches, in the order they were added, so the
    // catch-all patterns of addRefusingRoutes must come after the real ones.
    addServiceRoutes(http);
    addScriptRoutes(http);
    addRefusingRoutes(http);
    addLibraryRefusals(http);
}

// True means the response is already filled in and the caller must stop; refusedScript and
// refusedBody keep the same rule.
bool SandboxRoutes::refusedHost(const httplib::Request& request, httplib::Response& response) {
    const quint16 own = server.port();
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

bool SandboxRoutes::refusedScript(const httplib::Request& request, httplib::Response& response) {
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

void SandboxRoutes::addRequestChecks(httplib::Server& http) {
    // Before any route, so that nothing of a request for another host or from a page is served or changes
    // the room.
    http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // The second check runs only when the first found nothing, so a request gets one refusal
        // and one record. Handled ends the request here, before its route is looked up.
        return refusedHost(request, response) || refusedScript(request, response)
                   ? httplib::Server::HandlerResponse::Handled
                   : httplib::Server::HandlerResponse::Unhandled;
    });
}

void SandboxRoutes::addServiceRoutes(httplib::Server& http) {
    const auto route = [this, &http](const std::string& path, const Handler& handler) {
        // The inner function takes its own copy of the handler, since it runs long after this
        // reference is gone.
        http.Post(path, [this, handler](const httplib::Request& request, httplib::Response& response,
                                        const httplib::ContentReader& reader) {
            serveApi(request, response, reader, handler);
        });
    };
    const std::string prefix = apiPrefix;
    route(prefix + "getConfig",
          [this](const httplib::Request&, const QJsonObject& params) { return api.getConfig(params); });
    route(prefix + "setSwitch", [this](const httplib::Request& request, const QJsonObject& params) {
        return api.setSwitch(bearerOf(request), params);
    });
    route(prefix + "getStickyMessage", [this](const httplib::Request&, const QJsonObject& params) {
        return api.getStickyMessage(params);
    });
    http.Get(R"(/avatars/(-?\d{1,10})\.png)",
             [this](const httplib::Request& request, httplib::Response& response) {
                 serveAvatar(request, response);
             });
}

// Calls with the same signature are passed as member pointers. reset takes no parameters, so it is
// wired by hand, yet it goes through serveApi too and needs a JSON object as its body, if only {}.
void SandboxRoutes::addScriptRoutes(httplib::Server& http) {
    using Call = SandboxApi::Reply (SandboxApi::*)(const QJsonObject&) const;
    const auto route = [this, &http](const char* path, Call call) {
        const Handler handler = [this, call](const httplib::Request&, const QJsonObject& params) {
            return (api.*call)(params);
        };
        http.Post(path, [this, handler](const httplib::Request& request, httplib::Response& response,
                                        const httplib::ContentReader& reader) {
            serveApi(request, response, reader, handler);
        });
    };
    route("/sandbox/pin", &SandboxApi::pin);
    route("/sandbox/recall", &SandboxApi::recall);
    route("/sandbox/fail", &SandboxApi::fail);
    route("/sandbox/delay", &SandboxApi::delay);
    route("/sandbox/fans", &SandboxApi::fans);
    http.Post("/sandbox/reset", [this](const httplib::Request& request, httplib::Response& response,
                                       const httplib::ContentReader& reader) {
        serveApi(request, response, reader,
                 [this](const httplib::Request&, const QJsonObject&) { return api.reset(); });
    });
}

// Known addresses with the wrong method get 405, unknown ones 404: PUT /sandbox/pin is answered
// 405, PUT /sandbox/other 404. An unknown GET has no route here and ends in the error handler of
// addLibraryRefusals.
void SandboxRoutes::addRefusingRoutes(httplib::Server& http) {
    const auto wrongMethod = [this](const httplib::Request& request, httplib::Response& response) {
        refuse(request, response, 405, QStringLiteral("bad request: use POST with a JSON body"));
        response.set_header("Allow", "POST");
    };
    const auto wrongMethodWithBody = [this, wrongMethod](const httplib::Request& request,
                                                         httplib::Response& response,
                                                         const httplib::ContentReader& reader) {
        // The result is not needed: the body is read only to empty the connection, and the answer
        // is 405 whatever its size.
        readBody(request, response, reader);
        wrongMethod(request, response);
    };
    const auto noEndpoint = [this](const httplib::Request& request, httplib::Response& response,
                                   const httplib::ContentReader& reader) {
        readBody(request, response, reader);
        refuse(request, response, 404,
               QStringLiteral("bad request: no endpoint %1").arg(shown(request.path)));
    };
    const std::string services = std::string(apiPrefix) + ".*|/sandbox/(pin|recall|fail|delay|fans|reset)";
    http.Get(services, wrongMethod);
    http.Put(services, wrongMethodWithBody);
    http.Delete(services, wrongMethodWithBody);
    http.Patch(services, wrongMethodWithBody);
    http.Post(".*", noEndpoint);
    http.Put(".*", noEndpoint);
    http.Delete(".*", noEndpoint);
    http.Patch(".*", noEndpoint);
}

void SandboxRoutes::addLibraryRefusals(httplib::Server& http) {
    // A client that waits for leave to send a body too large learns at once that it need not send it.
    http.set_expect_100_continue_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            // The library asks this before its pre-routing handler runs, so the Host and script
            // checks are made here as well; otherwise a client would be told to send a body that
            // is refused afterwards.
            if (refusedHost(request, response) || refusedScript(request, response))
                return response.status;
            // 100 tells the library to let the client go on; the other statuses returned here are
            // sent as the final answer.
            if (!declaresTooLarge(request))
                return 100;
            refuse(request, response, 413, tooLargeMessage());
            return 413;
        });
    // Whatever the library refuses by itself (an unknown GET, a malformed request) gets the envelope too.
    http.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& request,
                                                                       httplib::Response& response) {
        // The library calls this for error statuses, including those refuse has set; a body means
        // the answer is complete and recorded.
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

SandboxRoutes::Body SandboxRoutes::readBody(const httplib::Request& request, httplib::Response& response,
                                            const httplib::ContentReader& reader) {
    Body body;
    // Past the limit the rest is still read, and dropped: memory holds no more than the limit, and the
    // client gets its answer on a connection read to the end (closing one with unread data would reset it
    // and could lose the answer).
    const auto keep = [&body](const char* data, std::size_t length) {
        // The flag has to stay set: once the data is cleared, a later piece would fit again, and
        // the tail of the body would pass for the whole. A body of exactly maxBodyBytes is kept.
        if (!body.tooLarge &&
            body.data.size() + length <= static_cast<std::size_t>(SandboxServer::maxBodyBytes)) {
            body.data.append(data, length);
        } else {
            body.tooLarge = true;
            body.data.clear();
        }
        // False would make the library stop reading in the middle of the body.
        return true;
    };
    // The library hands out form data through the reader with two callbacks. The parts' contents
    // go through the same limit, and refusedBody then turns the request down for its content type.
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

// Size and readability come first, since with either wrong the kept data is not the body that was
// sent. The content type is judged by the header alone.
bool SandboxRoutes::refusedBody(const httplib::Request& request, httplib::Response& response,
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

bool SandboxRoutes::parsedBody(const httplib::Request& request, httplib::Response& response, const Body& body,
                               QJsonObject* params) {
    QJsonParseError parseError{};
    // An array such as [1] is valid JSON but not an object, and an empty body is a parse error;
    // both are refused.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body.data), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        refuse(request, response, 400, QStringLiteral("bad request: the body must be a JSON object"));
        return false;
    }
    *params = document.object();
    return true;
}

// The order decides what uses up a counted failure of failNext: a body that is too large,
// unreadable or of another type is refused before misbehaved and takes none, while broken JSON on
// a service path is found after it and can take one.
void SandboxRoutes::serveApi(const httplib::Request& request, httplib::Response& response,
                             const httplib::ContentReader& reader, const Handler& handler) {
    const Body body = readBody(request, response, reader);
    if (refusedBody(request, response, body))
        return;
    // Only the service misbehaves on purpose; the sandbox's own endpoints always answer.
    if (request.path.rfind(apiPrefix, 0) == 0 && misbehaved(request, response))
        return;
    QJsonObject params;
    if (!parsedBody(request, response, body, &params))
        return;
    answer(request, response, handler(request, params));
}

bool SandboxRoutes::misbehaved(const httplib::Request& request, httplib::Response& response) {
    // May block the worker for the whole delay and counts down a failure, so it is called once per
    // answer.
    const SandboxRoom::Misbehaviour what = room.beforeAnswer();
    if (!what.fail)
        return false;
    // The hold keeps this worker busy for up to 4000 ms on top of the delay, unless stopping cuts
    // it short.
    if (what.status == SandboxRoom::timeOut) {
        // The client has given up by the time this comes.
        room.holdPastClientLimit();
        answer(request, response,
               {504, SandboxApi::envelope(504, QStringLiteral("sandbox: timing out on purpose"))});
        return true;
    }
    // A status from 400 to 499 goes on from answer to refuse and is recorded as a warning; 500 is
    // recorded as information.
    answer(request, response,
           {what.status, SandboxApi::envelope(what.status, QStringLiteral("sandbox: failing on purpose"))});
    return true;
}

void SandboxRoutes::answer(const httplib::Request& request, httplib::Response& response,
                           const SandboxApi::Reply& reply) {
    // refuse builds a new envelope, so of a 4xx reply only the status and the message survive.
    if (reply.status >= 400 && reply.status < 500) {
        refuse(request, response, reply.status, reply.envelope.value("message").toString());
        return;
    }
    // The Authorization header is never logged.
    server.record(kx::LoglevelInfo, QStringLiteral("sandbox: POST %1 -> HTTP %2, code %3")
                                        .arg(shown(request.path))
                                        .arg(reply.status)
                                        .arg(reply.envelope.value("code").toInt()));
    response.status = reply.status;
    response.set_content(compact(reply.envelope), jsonType);
}

// Needs no return value: setting the body is also what tells the error handler to leave this
// response alone.
void SandboxRoutes::refuse(const httplib::Request& request, httplib::Response& response, int status,
                           const QString& message) {
    response.status = status;
    response.set_content(compact(SandboxApi::envelope(status, message)), jsonType);
    // Method, path and reason only: never a header, never the body.
    server.record(kx::LoglevelWarning, QStringLiteral("sandbox: %1 %2 refused: HTTP %3, %4")
                                           .arg(shown(request.method), shown(request.path))
                                           .arg(status)
                                           .arg(message));
}

void SandboxRoutes::serveAvatar(const httplib::Request& request, httplib::Response& response) {
    bool ok = false;
    // The route admits an optional minus and up to ten digits, more than an int holds: 2147483647
    // converts, 9999999999 does not.
    const int userId = QString::fromStdString(request.matches[1].str()).toInt(&ok);
    // This 404 has no body, so the error handler adds the envelope and the record.
    if (!ok) {
        response.status = 404;
        return;
    }
    response.set_content(room.avatarPng(userId).toStdString(), "image/png");
}
