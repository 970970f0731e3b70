#pragma once

#include <QString>

#include <string>

// Base of every record the host and a plugin hand each other with a live event.
struct LiveToolEventParamBase {
    LiveToolEventParamBase();
    virtual ~LiveToolEventParamBase();
    virtual std::string toString();

    QString source;
    QString target;
};
