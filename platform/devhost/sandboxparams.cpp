/*
 * Takes typed values out of a JSON object: the caller gets true and the value, or false and a
 * message, with the value left as it was.
 */
#include "sandboxparams.h"

#include <QJsonValue>

#include <cmath>

bool SandboxParams::readString(const QJsonObject& params, const QString& key, QString* value,
                               QString* error) {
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

bool SandboxParams::readInt(const QJsonObject& params, const QString& key, int* value, QString* error,
                            int low, int high) {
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
    // The range is tested as a double before the cast, so 3000000000 is refused rather than
    // overflowing the int.
    if (number < low || number > high) {
        *error =
            QStringLiteral("bad request: parameter \"%1\" must be from %2 to %3").arg(key).arg(low).arg(high);
        return false;
    }
    *value = static_cast<int>(number);
    return true;
}
