// The module's exported factory: the one way a host obtains a plugin object.
#include "coinnote.h"
#include "livetoolmodule.h"

#include <memory>

std::shared_ptr<ILiveToolObject> CreateInstance() {
    return std::make_shared<CoinNote>();
}

#ifndef _WIN32
// Hosts look up either name; an alias keeps the two one function at one address (coinnote.def does the
// same for a DLL).
__attribute__((alias("CreateInstance"))) std::shared_ptr<ILiveToolObject> DllCreateInstance();
#endif
