#pragma once

#include "iliveeventhub.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The development host's live-event hub: keeps the plugin's subscriptions and hands what the plugin fires
// to one receiver (the live room). GUI thread only.
class DevEventHub : public ILiveEventHub {
public:
    using FireReceiver = std::function<void(int eventId, std::shared_ptr<LiveToolEventParamBase> param)>;

    QString hubName() const override;
    // A subscription is known by its event id, the type of its callable and its text; the same one twice
    // is refused.
    bool bindEvent(int eventId, LiveEventCallback callback, uint32_t value, QString text) override;
    bool unbindEvent(int eventId, LiveEventCallback callback, uint32_t value, QString text) override;
    bool fireEvent(int kind, int eventId, std::shared_ptr<LiveToolEventParamBase> param, int mode) override;

    void setFireReceiver(FireReceiver receiver);
    // Calls every callback bound to the event with 0, a notification and the record.
    void deliver(int eventId, const std::shared_ptr<LiveToolEventParamBase>& param);
    int bindingCount(int eventId) const;

private:
    struct Binding {
        int eventId = 0;
        LiveEventCallback callback;
        QString text;

        bool matches(int id, const LiveEventCallback& other, const QString& otherText) const;
    };

    std::vector<Binding> bindings;
    FireReceiver fireReceiver;
};
