#pragma once

#include "livetooleventparambase.h"
#include "livetoolreplyeventtype.h"

#include <functional>
#include <memory>

using LiveEventCallback =
    std::function<void(int, LiveToolReplyEventType, std::shared_ptr<LiveToolEventParamBase>)>;
