#pragma once

#include "iliveeventhub.h"

#include <memory>

// Holds the live-event hub the host hands to a plugin.
class ILiveEventBind {
public:
    virtual void setEventHub(std::shared_ptr<ILiveEventHub> hub);
    virtual std::shared_ptr<ILiveEventHub> eventHub();

protected:
    // Never deleted through this base, so the destructor is not virtual.
    ~ILiveEventBind() = default;

    std::shared_ptr<ILiveEventHub> hub;
};
