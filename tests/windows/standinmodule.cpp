// A module built for Windows the way the real one is (Qt for Windows being out of reach here): its factory
// declared by the SDK's livetoolmodule.h, defined as coinnotefactory.cpp defines it, its exports named by
// the real coinnote.def. tst_moduleexports loads it as the host does.
#include "ilivetoolobject.h"
#include "livetoolmodule.h"

#include <memory>

namespace {

class StandIn : public ILiveToolObject {};

} // namespace

std::shared_ptr<ILiveToolObject> CreateInstance() {
    return std::make_shared<StandIn>();
}
