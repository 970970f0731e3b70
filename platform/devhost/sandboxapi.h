#pragma once

#include <QJsonObject>
#include <QString>

class SandboxRoom;
class SandboxServer;

// What the sandbox answers to each request it serves, from the request's JSON parameters: the service's
// three requests, and its own endpoints that do for scripts what its window does. Runs on the workers.
class SandboxApi {
public:
    // The HTTP status and the envelope {"code","message","body"}; a status from 400 to 499 is a refusal.
    struct Reply {
        int status = 200;
        QJsonObject envelope;
    };

    SandboxApi(SandboxServer& server, SandboxRoom& room);

    static QJsonObject envelope(int code, const QString& message, const QJsonObject& body = {});

    Reply getConfig(const QJsonObject& params) const;
    // authorization is what follows "Bearer " in the request's header.
    Reply setSwitch(const QByteArray& authorization, const QJsonObject& params) const;
    Reply getStickyMessage(const QJsonObject& params) const;

    Reply pin(const QJsonObject& params) const;
    Reply recall(const QJsonObject& params) const;
    // {"count": N} with "status" (default 500) or "timeout": true; or {"always": true/false}.
    Reply fail(const QJsonObject& params) const;
    Reply delay(const QJsonObject& params) const;
    Reply fans(const QJsonObject& params) const;
    Reply reset() const;

private:
    static Reply badRequest(const QString& error);

    SandboxServer& server;
    SandboxRoom& room;
};
