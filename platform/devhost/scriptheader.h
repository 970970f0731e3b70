#pragma once

#include <string>

// The sandbox's own endpoints (/sandbox/…) change the room for scripts, benchmarks and tests; each such
// request carries this header. A web page cannot send a header of its own to another origin without asking
// first (a CORS preflight), and the sandbox refuses every preflight: no page can change the room, whatever
// name it reaches the port by. The service's switch request needs the streamer's Authorization instead,
// which a page can neither know nor send unasked.
class ScriptHeader {
public:
    static constexpr const char* name = "X-Sandbox-Client";

    // Whether the request changes the room through a sandbox endpoint and lacks the header.
    static bool missing(const std::string& method, const std::string& path, bool hasHeader);
};
