#pragma once

// The host's HTTP library, as a plugin sees it. Any library that provides GetDllInstance may stand in; what
// its requesters and downloaders promise is written in httprequester.h and httpdownloader.h, the codes in
// netroveerror.h.
#include "accountinfo.h"
#include "httpcallback.h"
#include "httpdownloader.h"
#include "httprequester.h"
#include "ihttpobject.h"
#include "netroveapi.h"

namespace Zentrin {
namespace Netrove {

// The library's one shared object, for the life of the process; never deleted by the caller.
NETROVE_API IHttpObject* GetDllInstance();

} // namespace Netrove
} // namespace Zentrin
