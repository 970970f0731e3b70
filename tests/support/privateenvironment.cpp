#include "privateenvironment.h"

#include <QProcessEnvironment>
#include <QtGlobal>

namespace {

// Every variable through which the HTTP library takes sign-in values from the environment.
const char* const netroveOverrides[] = {"NETROVE_BASE_URL", "NETROVE_USER_ID", "NETROVE_ACCESS_TOKEN"};

} // namespace

PrivateEnvironment::PrivateEnvironment() {
    clearNetroveOverrides();
}

void PrivateEnvironment::clearNetroveOverrides() {
    for (const char* name : netroveOverrides)
        qunsetenv(name);
}

void PrivateEnvironment::clearNetroveOverrides(QProcessEnvironment& environment) {
    for (const char* name : netroveOverrides)
        environment.remove(QString::fromLatin1(name));
}
