#include "fakeliveeventhub.h"

#include "livetooleventparamcommon.h"

#include <QJsonValue>
#include <QtGlobal>

#include <utility>

namespace {

// The host's rule for finding a subscription: event id, callable type and text; the value is not compared.
bool sameSubscription(const FakeLiveEventHub::BindCall& a, const FakeLiveEventHub::BindCall& b) {
    // target_type() tells only the type of the stored callable: two lambda expressions always
    // differ, while two objects of one class match even when the state they hold does not.
    return a.eventId == b.eventId && a.callback.target_type() == b.callback.target_type() && a.text == b.text;
}

} // namespace

QString FakeLiveEventHub::hubName() const {
    return QStringLiteral("fake");
}

bool FakeLiveEventHub::bindEvent(int eventId, LiveEventCallback callback, uint32_t value, QString text) {
    const BindCall call{eventId, std::move(callback), value, std::move(text)};
    binds.append(call);
    active.append(call);
    return true;
}

bool FakeLiveEventHub::unbindEvent(int eventId, LiveEventCallback callback, uint32_t value, QString text) {
    const BindCall call{eventId, std::move(callback), value, std::move(text)};
    unbinds.append(call);
    // Takes out the oldest match only: after two equal binds, one unbind leaves activeBindCount()
    // at 1. With no match nothing leaves active, yet the call is recorded and returns true all the
    // same.
    for (int i = 0; i < active.size(); ++i) {
        if (sameSubscription(active.at(i), call)) {
            active.removeAt(i);
            break;
        }
    }
    return true;
}

bool FakeLiveEventHub::fireEvent(int kind, int eventId, std::shared_ptr<LiveToolEventParamBase> param,
                                 int mode) {
    fires.append(FireCall{kind, eventId, std::move(param), mode});
    return true;
}

void FakeLiveEventHub::deliver(int eventId, int kind, LiveToolReplyEventType type,
                               const std::shared_ptr<LiveToolEventParamBase>& param) {
    // A copy: a callback may unbind (or bind) while the delivery runs.
    QList<BindCall> targets;
    for (const BindCall& call : qAsConst(active)) {
        if (call.eventId == eventId)
            targets.append(call);
    }
    if (targets.isEmpty())
        qFatal("FakeLiveEventHub: deliver on event %d, but nothing is bound to it", eventId);
    for (const BindCall& call : qAsConst(targets)) {
        if (!call.callback)
            qFatal("FakeLiveEventHub: the callback bound to event %d is empty", eventId);
        call.callback(kind, type, param);
    }
}

void FakeLiveEventHub::deliverMessage(const QString& msgText, int kind) {
    auto param = std::make_shared<LiveToolEventParamCommon>();
    param->json.insert(QStringLiteral("msg"), msgText);
    deliver(15000, kind, LiveToolReplyNotify, param);
}

QString FakeLiveEventHub::firedMessage(int index) const {
    if (index < 0 || index >= fires.size())
        qFatal("FakeLiveEventHub: firedMessage(%d), but only %d events were fired", index, int(fires.size()));
    // The cast gives null for a null param too, so such a record also yields an empty text.
    const auto common = std::dynamic_pointer_cast<LiveToolEventParamCommon>(fires.at(index).param);
    if (!common)
        return {};
    return common->json.value(QStringLiteral("msg")).toString();
}

int FakeLiveEventHub::activeBindCount(int eventId) const {
    int count = 0;
    for (const BindCall& call : active) {
        if (call.eventId == eventId)
            ++count;
    }
    return count;
}
