#pragma once

#include "sandboxapi.h"

#include <QString>

#include <functional>
#include <string>

namespace httplib {
class ContentReader;
class Server;
struct Request;
struct Response;
} // namespace httplib

class SandboxRoom;
class SandboxServer;

// Which request goes where in the sandbox, and what is refused before any handler sees it: another Host, a
// web page's preflight, a request that changes the room without the script header, a body too large,
// unreadable or not JSON, the wrong method or address. Every refusal gets the envelope and one Warning.
class SandboxRoutes {
public:
    SandboxRoutes(SandboxServer& server, SandboxRoom& room);

    void install(httplib::Server& http);

private:
    struct Body {
        std::string data;
        bool tooLarge = false;
        bool readable = true;
    };
    using Handler = std::function<SandboxApi::Reply(const httplib::Request&, const QJsonObject&)>;

    void addRequestChecks(httplib::Server& http);
    bool refusedHost(const httplib::Request& request, httplib::Response& response);
    bool refusedScript(const httplib::Request& request, httplib::Response& response);
    void addServiceRoutes(httplib::Server& http);
    void addScriptRoutes(httplib::Server& http);
    void addRefusingRoutes(httplib::Server& http);
    void addLibraryRefusals(httplib::Server& http);
    Body readBody(const httplib::Request& request, httplib::Response& response,
                  const httplib::ContentReader& reader);
    bool refusedBody(const httplib::Request& request, httplib::Response& response, const Body& body);
    // The body as a JSON object; refuses the request (and answers false) when it is not one.
    bool parsedBody(const httplib::Request& request, httplib::Response& response, const Body& body,
                    QJsonObject* params);
    void serveApi(const httplib::Request& request, httplib::Response& response,
                  const httplib::ContentReader& reader, const Handler& handler);
    // Whether a service answer fails on purpose; then the response says how.
    bool misbehaved(const httplib::Request& request, httplib::Response& response);
    void serveAvatar(const httplib::Request& request, httplib::Response& response);
    void answer(const httplib::Request& request, httplib::Response& response, const SandboxApi::Reply& reply);
    void refuse(const httplib::Request& request, httplib::Response& response, int status,
                const QString& message);

    SandboxServer& server;
    SandboxRoom& room;
    SandboxApi api;
};
