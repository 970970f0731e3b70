#pragma once

#include <QtGlobal>

#include <string>

// Which requests are meant for the sandbox: those whose one Host header names its own loopback address
// and port. A web page whose name an attacker rebinds to 127.0.0.1 reaches the port, but its requests
// still carry the page's name, and are refused.
class HostCheck {
public:
    static constexpr int misdirected = 421;
    static constexpr int badRequest = 400;

    // 0 when the request is for this server; else the status to refuse it with (400 without exactly one
    // Host header, 421 for another host or port). The port may be left out only where it is HTTP's own.
    static int refusal(size_t hostHeaders, const std::string& host, quint16 port);
};
