#pragma once

#include <cstdint>
#include <memory>

// Root of every object the host creates from a module.
class ILiveToolObject {
public:
    virtual ~ILiveToolObject();
    // Asks for a further interface of the object; the default knows none.
    virtual std::shared_ptr<ILiveToolObject> queryObject(uint32_t id);
};
