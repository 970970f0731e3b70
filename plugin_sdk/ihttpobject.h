#pragma once

namespace Zentrin {
namespace Netrove {

// Kinds for IHttpObject::createObject.
enum HttpObjectKind : int {
    KindRequester = 1,  // a new HttpRequester, owned by the caller
    KindDownloader = 2, // a new HttpDownloader, owned by the caller
    KindAccountInfo = 4 // the library's AccountInfo, never deleted by the caller
};

// The library's shared object.
class IHttpObject {
public:
    virtual ~IHttpObject() = default;
    // Returns an HttpRequester*, HttpDownloader* or AccountInfo* by kind, or null for an unknown kind.
    virtual void* createObject(int kind) = 0;
};

} // namespace Netrove
} // namespace Zentrin
