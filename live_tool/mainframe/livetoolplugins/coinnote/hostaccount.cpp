#include "hostaccount.h"

#include "netrove.h"

namespace {

Zentrin::Netrove::AccountInfo* account() {
    return static_cast<Zentrin::Netrove::AccountInfo*>(
        Zentrin::Netrove::GetDllInstance()->createObject(Zentrin::Netrove::KindAccountInfo));
}

} // namespace

QString HostAccount::userId() {
    Zentrin::Netrove::AccountInfo* info = account();
    return info ? info->getUserId() : QString();
}

QString HostAccount::accessToken() {
    Zentrin::Netrove::AccountInfo* info = account();
    return info ? info->getAccessToken() : QString();
}
