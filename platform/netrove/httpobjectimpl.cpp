#include "httpobjectimpl.h"

#include "httpdownloaderimpl.h"
#include "httprequesterimpl.h"

namespace Zentrin {
namespace Netrove {

HttpObjectImpl& HttpObjectImpl::instance() {
    static HttpObjectImpl object;
    return object;
}

void* HttpObjectImpl::createObject(int kind) {
    // Callers cast the void* straight to the interface, so it must point at that base, not at the QObject
    // one.
    switch (kind) {
    case KindRequester:
        return static_cast<HttpRequester*>(new HttpRequesterImpl(accountInfo));
    case KindDownloader:
        return static_cast<HttpDownloader*>(new HttpDownloaderImpl);
    case KindAccountInfo:
        return static_cast<AccountInfo*>(&accountInfo);
    default:
        return nullptr;
    }
}

} // namespace Netrove
} // namespace Zentrin
