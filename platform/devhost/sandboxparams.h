#pragma once

#include <QJsonObject>
#include <QString>

#include <limits>

// Reads the parameters of a JSON request body; what is wrong goes into the error, as the answer says it.
class SandboxParams {
public:
    static bool readString(const QJsonObject& params, const QString& key, QString* value, QString* error);
    // A whole number from low to high; a number past them is told apart from one that is no whole number.
    static bool readInt(const QJsonObject& params, const QString& key, int* value, QString* error,
                        int low = std::numeric_limits<int>::min(),
                        int high = std::numeric_limits<int>::max());
};
