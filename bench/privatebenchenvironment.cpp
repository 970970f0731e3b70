#include "privatebenchenvironment.h"

#include "kxlog2.h"
#include "privateenvironment.h"

#include <QtGlobal>

PrivateBenchEnvironment::PrivateBenchEnvironment()
    : environment(std::make_unique<PrivateEnvironment>()) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every reply is logged in full; formatting the record is part of the cost, writing it out is not.
    kx::setLogFile("/dev/null");
}

PrivateBenchEnvironment::~PrivateBenchEnvironment() = default;
