#include "scriptheader.h"

bool ScriptHeader::missing(const std::string& method, const std::string& path, bool hasHeader) {
    // Only what reads (GET, HEAD) goes without it.
    const bool changes = method != "GET" && method != "HEAD";
    return changes && path.rfind("/sandbox/", 0) == 0 && !hasHeader;
}
