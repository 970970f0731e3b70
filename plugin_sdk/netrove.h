#pragma once

// The host's HTTP library, as a plugin sees it. Any library that provides GetDllInstance may stand in.
#include "accountinfo.h"
#include "httpcallback.h"
#include "httpdownloader.h"
#include "httprequester.h"
#include "ihttpobject.h"
#include "netroveapi.h"

namespace Zentrin {
namespace Netrove {

NETROVE_API IHttpObject* GetDllInstance();

} // namespace Netrove
} // namespace Zentrin
