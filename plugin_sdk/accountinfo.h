#pragma once

#include <QString>

namespace Zentrin {
namespace Netrove {

// The signed-in user. Owned by the library; callers never delete it.
class AccountInfo {
public:
    virtual ~AccountInfo() = default;
    virtual bool isSignedIn() const = 0;
    virtual QString getAccessToken() const = 0;
    virtual QString getUserName() const = 0;
    // The user's id in decimal digits.
    virtual QString getUserId() const = 0;
};

} // namespace Netrove
} // namespace Zentrin
