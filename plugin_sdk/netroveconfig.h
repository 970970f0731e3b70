#pragma once

#include "netroveapi.h"

#include <QString>

namespace Zentrin {
namespace Netrove {

// What the host tells the library after sign-in. The environment variables NETROVE_BASE_URL,
// NETROVE_USER_ID and NETROVE_ACCESS_TOKEN, when set, override the values given here.
struct NetroveSettings {
    QString baseUrl; // e.g. "http://127.0.0.1:8080"; request paths are appended to it
    QString userId;
    QString userName;
    QString accessToken;
};

NETROVE_API void configure(const NetroveSettings& settings);

} // namespace Netrove
} // namespace Zentrin
