/*
 * Answers every getter through read(), which puts a set environment variable before the stored
 * settings; setSettings() replaces those under the same mutex.
 */
#include "accountinfoimpl.h"

#include <QMutexLocker>

namespace Zentrin {
namespace Netrove {

bool AccountInfoImpl::isSignedIn() const {
    // A variable set to an empty value still hides the stored one, so an empty NETROVE_USER_ID
    // means signed out.
    return !getUserId().isEmpty() && !getAccessToken().isEmpty();
}

QString AccountInfoImpl::getAccessToken() const {
    return read(&NetroveSettings::accessToken, "NETROVE_ACCESS_TOKEN");
}

QString AccountInfoImpl::getUserName() const {
    // Null skips the environment: the name comes from the settings alone.
    return read(&NetroveSettings::userName, nullptr);
}

QString AccountInfoImpl::getUserId() const {
    return read(&NetroveSettings::userId, "NETROVE_USER_ID");
}

QString AccountInfoImpl::baseUrl() const {
    return read(&NetroveSettings::baseUrl, "NETROVE_BASE_URL");
}

void AccountInfoImpl::setSettings(const NetroveSettings& newSettings) {
    QMutexLocker locker(&mutex);
    settings = newSettings;
}

QString AccountInfoImpl::read(const QString NetroveSettings::*member, const char* envName) const {
    // Read at every call, so that a variable set after configure() still wins, as a developer expects.
    if (envName && qEnvironmentVariableIsSet(envName))
        return qEnvironmentVariable(envName);
    // Held until the returned copy is made, so setSettings() cannot change the string meanwhile.
    QMutexLocker locker(&mutex);
    return settings.*member;
}

} // namespace Netrove
} // namespace Zentrin
