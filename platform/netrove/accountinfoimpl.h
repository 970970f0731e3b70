#pragma once

#include "accountinfo.h"
#include "netroveconfig.h"

#include <QMutex>

namespace Zentrin {
namespace Netrove {

// The library's settings as the host configured them, with the environment's overrides applied on reading.
// The one instance lives in HttpObjectImpl, which hands it to every requester it makes; requests read the
// base URL and the token from it when sent.
class AccountInfoImpl : public AccountInfo {
public:
    bool isSignedIn() const override;
    QString getAccessToken() const override;
    QString getUserName() const override;
    QString getUserId() const override;

    QString baseUrl() const;
    void setSettings(const NetroveSettings& settings);

private:
    QString read(const QString NetroveSettings::*member, const char* envName) const;

    mutable QMutex mutex;
    NetroveSettings settings;
};

} // namespace Netrove
} // namespace Zentrin
