// Built by the package test with nothing but what pkg-config says for the two libraries: their headers must
// be found, their names must link and the libraries must load and answer.
#include "kxlog2.h"
#include "netrove.h"

#include <cstdio>
#include <string>

int main() {
    const std::string line = kx::formatRecord("pkgconfig.cpp", 3, 1, "", "through pkg-config");
    if (line.find("pkgconfig.cpp:3") == std::string::npos ||
        line.find("through pkg-config") == std::string::npos) {
        std::fprintf(stderr, "unexpected record: %s\n", line.c_str());
        return 1;
    }
    if (!Zentrin::Netrove::GetDllInstance()) {
        std::fprintf(stderr, "the HTTP library gave no instance\n");
        return 1;
    }
    return 0;
}
