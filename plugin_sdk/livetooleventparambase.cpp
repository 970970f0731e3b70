/*
 * Gives a record an empty text form unless a derived type overrides toString.
 */
#include "livetooleventparambase.h"

LiveToolEventParamBase::LiveToolEventParamBase() = default;

LiveToolEventParamBase::~LiveToolEventParamBase() = default;

std::string LiveToolEventParamBase::toString() {
    return {};
}
