/*
 * Shares ownership of the hub last set; the getter returns null until then.
 */
#include "iliveeventbind.h"

#include <utility>

void ILiveEventBind::setEventHub(std::shared_ptr<ILiveEventHub> newHub) {
    hub = std::move(newHub);
}

std::shared_ptr<ILiveEventHub> ILiveEventBind::eventHub() {
    return hub;
}
