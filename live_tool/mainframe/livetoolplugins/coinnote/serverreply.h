#pragma once

#include <QByteArray>
#include <QJsonObject>

// How the server's answers read, for every request of the manager's: the exchange and the JSON first, then
// the answer's own code.
class ServerReply {
public:
    // False where the handling of a reply stops without effect: a failed exchange or an answer that is not
    // JSON.
    static bool read(int code, const QByteArray& utf8, QJsonObject& reply);
    static bool read(int code, const QString& data, QJsonObject& reply);
    // Only the JSON number 0 counts; "0" as a string is a refusal like any other value.
    static bool succeeded(const QJsonObject& reply);
};
