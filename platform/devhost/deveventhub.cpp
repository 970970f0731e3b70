/*
 * Keeps a flat list of subscriptions and passes events both ways. What is fired goes straight to
 * the one receiver, and what is delivered goes to the bound callbacks in the order they were
 * bound. Both directions are plain synchronous calls.
 */
#include "deveventhub.h"

#include "devlog.h"
#include "kxlog2.h"

#include <algorithm>

// Callables are compared by type alone, so two function pointers of one signature, bound to one
// event with equal text, count as the same subscription.
bool DevEventHub::Binding::matches(int id, const LiveEventCallback& other, const QString& otherText) const {
    return eventId == id && callback.target_type() == other.target_type() && text == otherText;
}

QString DevEventHub::hubName() const {
    return QStringLiteral("devhost");
}

bool DevEventHub::bindEvent(int eventId, LiveEventCallback callback, uint32_t, QString text) {
    for (const Binding& binding : bindings) {
        if (binding.matches(eventId, callback, text))
            return false;
    }
    // The callback is moved only now, because the search above still reads its type.
    bindings.push_back(Binding{eventId, std::move(callback), text});
    DEVLOG_INFO(QStringLiteral("hub: bound event %1").arg(eventId));
    return true;
}

bool DevEventHub::unbindEvent(int eventId, LiveEventCallback callback, uint32_t, QString text) {
    auto it = std::find_if(bindings.begin(), bindings.end(),
                           [&](const Binding& binding) { return binding.matches(eventId, callback, text); });
    if (it == bindings.end())
        return false;
    bindings.erase(it);
    DEVLOG_INFO(QStringLiteral("hub: unbound event %1").arg(eventId));
    return true;
}

bool DevEventHub::fireEvent(int, int eventId, std::shared_ptr<LiveToolEventParamBase> param, int) {
    // Without a receiver the event is dropped and the caller gets false.
    if (!fireReceiver)
        return false;
    fireReceiver(eventId, std::move(param));
    return true;
}

void DevEventHub::setFireReceiver(FireReceiver receiver) {
    fireReceiver = std::move(receiver);
}

void DevEventHub::deliver(int eventId, const std::shared_ptr<LiveToolEventParamBase>& param) {
    // A copy: a callback may unbind while the walk runs.
    const std::vector<Binding> current = bindings;
    for (const Binding& binding : current) {
        if (binding.eventId == eventId && binding.callback)
            binding.callback(0, LiveToolReplyNotify, param);
    }
}

int DevEventHub::bindingCount(int eventId) const {
    return static_cast<int>(
        std::count_if(bindings.begin(), bindings.end(),
                      [eventId](const Binding& binding) { return binding.eventId == eventId; }));
}
