#include "privateenvironment.h"

#include <QtGlobal>

PrivateEnvironment::PrivateEnvironment() {
    clearNetroveOverrides();
}

void PrivateEnvironment::clearNetroveOverrides() {
    qunsetenv("NETROVE_BASE_URL");
    qunsetenv("NETROVE_USER_ID");
    qunsetenv("NETROVE_ACCESS_TOKEN");
}
