/*
 * Exposes and configures one shared object, whose account its requesters read at each request.
 */
#include "netrove.h"

#include "httpobjectimpl.h"
#include "netroveconfig.h"

namespace Zentrin {
namespace Netrove {

IHttpObject* GetDllInstance() {
    // Static storage: callers must never delete it.
    return &HttpObjectImpl::instance();
}

void configure(const NetroveSettings& settings) {
    HttpObjectImpl::instance().account().setSettings(settings);
}

} // namespace Netrove
} // namespace Zentrin
