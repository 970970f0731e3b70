// The module's exported factory: the one way a host obtains a plugin object.
#include "coinnote.h"

#include <memory>

extern "C" __attribute__((visibility("default"))) std::shared_ptr<ILiveToolObject> CreateInstance() {
    return std::make_shared<CoinNote>();
}

// Hosts look up either name; an alias keeps the two one function at one address.
extern "C" __attribute__((visibility("default"), alias("CreateInstance"))) std::shared_ptr<ILiveToolObject>
DllCreateInstance();
