#pragma once

#include "liveeventcallback.h"

#include <QString>

#include <cstdint>
#include <memory>

// The host's live-event hub: plugins subscribe to live-room events and fire host events through it.
class ILiveEventHub {
public:
    virtual ~ILiveEventHub() = default;
    // A short name of the hub, for diagnostics.
    virtual QString hubName() const = 0;
    virtual bool bindEvent(int eventId, LiveEventCallback callback, uint32_t value, QString text) = 0;
    virtual bool unbindEvent(int eventId, LiveEventCallback callback, uint32_t value, QString text) = 0;
    virtual bool fireEvent(int kind, int eventId, std::shared_ptr<LiveToolEventParamBase> param,
                           int mode) = 0;
};
