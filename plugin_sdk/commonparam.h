#pragma once

#include <QJsonObject>

// The record a plugin hands to the host's signal handlers.
class CommonParam {
public:
    CommonParam();

    QJsonObject json;
};
