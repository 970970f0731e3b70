#include "signalhandlerentry.h"

bool SignalHandlerEntry::sameAs(const SignalHandlerEntry& other) const {
    // target_type() is typeid(void) for an empty handler, so two empty handlers match each other.
    return id == other.id && handler.target_type() == other.handler.target_type() && name == other.name;
}
