#include "ipluginsignalhandler.h"

#include <utility>

IPluginSignalHandler::IPluginSignalHandler() = default;

IPluginSignalHandler::~IPluginSignalHandler() = default;

bool IPluginSignalHandler::addSignalHandler(int id, SignalHandler handler, const QString& name) {
    SignalHandlerEntry candidate{id, std::move(handler), name};
    for (const SignalHandlerEntry& entry : handlers) {
        if (entry.sameAs(candidate))
            return false;
    }
    handlers.push_back(std::move(candidate));
    return true;
}

void IPluginSignalHandler::removeSignalHandler(int id, SignalHandler handler, const QString& name) {
    const SignalHandlerEntry probe{id, std::move(handler), name};
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        if (it->sameAs(probe)) {
            handlers.erase(it);
            return;
        }
    }
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the host's interface takes the record by value.
void IPluginSignalHandler::emitSignal(int id, std::shared_ptr<CommonParam> param, const QString& name) {
    // Walk by index over the entries present at the start; each call goes to a copy of its entry, so a
    // handler that changes its own state changes only that copy.
    const size_t count = handlers.size();
    for (size_t i = 0; i < count && i < handlers.size(); ++i) {
        SignalHandlerEntry entry = handlers[i];
        if (entry.id != id || !entry.handler)
            continue;
        if (!name.isEmpty() && entry.name != name)
            continue;
        entry.handler(param, entry.name);
    }
}
