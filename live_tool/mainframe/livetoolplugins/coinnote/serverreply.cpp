/*
 * Judges an answer in two steps: read turns away failed exchanges and unparsable text, then
 * succeeded looks at the code inside the object.
 */
#include "serverreply.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

bool ServerReply::read(int code, const QByteArray& utf8, QJsonObject& reply) {
    if (code != 0)
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    // A JSON array also parses: it gives an empty object and true here, and succeeded then refuses
    // it for want of a code.
    reply = document.object();
    return true;
}

bool ServerReply::read(int code, const QString& data, QJsonObject& reply) {
    // A failed exchange's text is not even converted.
    return code == 0 && read(code, data.toUtf8(), reply);
}

bool ServerReply::succeeded(const QJsonObject& reply) {
    const QJsonValue code = reply.value(QStringLiteral("code"));
    return code.isDouble() && code.toDouble() == 0;
}
