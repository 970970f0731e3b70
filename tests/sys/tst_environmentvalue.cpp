// An environment variable read as the layer takes names, a Chinese path among them (the log's file name
// can come from one).
#include "environmentvalue.h"
#include "plaintest.h"

#include <cstdlib>

namespace {

// Set the way each system's own programs set it: as UTF-16 on Windows, as bytes on POSIX.
void set(const char* name, const std::string& utf8) {
#ifdef _WIN32
    const std::wstring entry = std::filesystem::u8path(std::string(name) + "=" + utf8).wstring();
    ::_wputenv(entry.c_str());
#else
    ::setenv(name, utf8.c_str(), 1);
#endif
}

void valueComesBackAsItWasSet() {
    for (const char* value : {"C:/logs/host.log", "C:/用户/日志/付费留言.log", ""}) {
        plaintest::row(value);
        set("COINNOTE_PLAIN_TEST", value);
        std::string read;
        const bool found = sys::EnvironmentValue::read("COINNOTE_PLAIN_TEST", read);
#ifdef _WIN32
        // Windows has no empty variable: setting one to nothing removes it.
        PT_CHECK(*value ? found && read == value : !found);
#else
        PT_CHECK(found && read == value);
#endif
    }
}

void unsetVariableIsNotFound() {
    std::string read;
    PT_CHECK(!sys::EnvironmentValue::read("COINNOTE_PLAIN_TEST_NEVER_SET", read));
}

} // namespace

int main() {
    return plaintest::runAll({
        {"valueComesBackAsItWasSet", valueComesBackAsItWasSet},
        {"unsetVariableIsNotFound", unsetVariableIsNotFound},
    });
}
