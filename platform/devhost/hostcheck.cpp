#include "hostcheck.h"

int HostCheck::refusal(size_t hostHeaders, const std::string& host, quint16 port) {
    if (hostHeaders != 1)
        return badRequest;
    const std::string own = "127.0.0.1";
    if (host == own + ':' + std::to_string(port) || (port == 80 && host == own))
        return 0;
    return misdirected;
}
