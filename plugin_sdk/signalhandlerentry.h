#pragma once

#include "commonparam.h"

#include <QString>

#include <functional>
#include <memory>

using SignalHandler = std::function<void(std::shared_ptr<CommonParam>, const QString&)>;

// One registration of a host handler on a plugin: signal id, handler (may be empty) and name.
struct SignalHandlerEntry {
    int id = 0;
    SignalHandler handler;
    QString name;

    // Same id, same callable type (void for an empty handler) and same name; callables are never compared.
    bool sameAs(const SignalHandlerEntry& other) const;
};
