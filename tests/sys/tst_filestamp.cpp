// A file's time and size by name, on this system's half of the layer.
#include "filestamp.h"
#include "plaintest.h"

#include <chrono>

using plaintest::PrivateFolder;
namespace fs = std::filesystem;

namespace {

// The time set through the standard library comes back in seconds since 1970, under a Chinese name too.
void stampGivesTheTimeAndSize() {
    for (const char* name : {"815.png", "头像.png"}) {
        plaintest::row(name);
        PrivateFolder temp;
        plaintest::put(temp.below(name), "12345");
        const auto set = fs::file_time_type::clock::now() - std::chrono::hours(2);
        fs::last_write_time(temp.below(name), set);
        sys::FileStamp stamp;
        PT_CHECK(sys::FileStamp::read(PrivateFolder::name(temp.below(name)), stamp));
        PT_CHECK(stamp.size == 5);
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        const auto age = now - stamp.modifiedSecs;
        PT_CHECK(age >= 2 * 3600 - 5 && age <= 2 * 3600 + 60);
        PT_CHECK(stamp.modifiedNanos >= 0 && stamp.modifiedNanos < 1000000000);
    }
}

void missingFileHasNoStamp() {
    PrivateFolder temp;
    sys::FileStamp stamp;
    PT_CHECK(!sys::FileStamp::read(PrivateFolder::name(temp.below("missing.png")), stamp));
}

} // namespace

int main() {
    return plaintest::runAll({
        {"stampGivesTheTimeAndSize", stampGivesTheTimeAndSize},
        {"missingFileHasNoStamp", missingFileHasNoStamp},
    });
}
