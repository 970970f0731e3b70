#pragma once

#include <QString>

// The signed-in streamer, as the host's HTTP library knows them: asked anew at every call, as the host may
// sign in another user while the module is loaded. Empty when nobody is signed in.
class HostAccount {
public:
    static QString userId();
    // Only for the recall command, which carries it into the live room; never logged or shown.
    static QString accessToken();
};
