#pragma once

#include "accountinfoimpl.h"
#include "ihttpobject.h"

namespace Zentrin {
namespace Netrove {

// The library's one shared object: makes requesters and downloaders and holds the signed-in account.
class HttpObjectImpl : public IHttpObject {
public:
    static HttpObjectImpl& instance();

    void* createObject(int kind) override;

    AccountInfoImpl& account() { return accountInfo; }

private:
    HttpObjectImpl() = default;

    AccountInfoImpl accountInfo;
};

} // namespace Netrove
} // namespace Zentrin
