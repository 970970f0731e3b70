/*
 * Answers every interface id with null unless a derived class overrides the query.
 */
#include "ilivetoolobject.h"

ILiveToolObject::~ILiveToolObject() = default;

std::shared_ptr<ILiveToolObject> ILiveToolObject::queryObject(uint32_t) {
    return {};
}
