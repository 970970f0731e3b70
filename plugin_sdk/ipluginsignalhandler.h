#pragma once

#include "signalhandlerentry.h"

#include <vector>

// The registry of host handlers on a plugin, called through emitSignal.
class IPluginSignalHandler {
public:
    IPluginSignalHandler();
    virtual ~IPluginSignalHandler();
    virtual bool addSignalHandler(int id, SignalHandler handler, const QString& name);
    virtual void removeSignalHandler(int id, SignalHandler handler, const QString& name);
    virtual void emitSignal(int id, std::shared_ptr<CommonParam> param, const QString& name);

protected:
    std::vector<SignalHandlerEntry> handlers;
};
