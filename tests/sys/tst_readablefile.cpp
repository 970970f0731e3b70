// The regular-file open of pictures, on this system's half of the layer.
#include "plaintest.h"
#include "readablefile.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using plaintest::PrivateFolder;
namespace fs = std::filesystem;

namespace {

// Both calls return the number of bytes read, 0 at the end and -1 on an error. POSIX read returns
// a wider type, but the count never exceeds size, 16 here, so the cast to int loses nothing.
int readSome(int fd, char* buffer, unsigned size) {
#ifdef _WIN32
    return ::_read(fd, buffer, size);
#else
    return int(::read(fd, buffer, size));
#endif
}

void regularFileOpensForReading() {
    for (const char* name : {"815.png", "付费留言.png"}) {
        plaintest::row(name);
        PrivateFolder temp;
        plaintest::put(temp.below(name), "PNG bytes");
        const int fd = sys::ReadableFile::open(PrivateFolder::name(temp.below(name)));
        PT_CHECK(fd >= 0);
        char buffer[16] = {};
        // The text is 9 bytes long and the buffer was zeroed, so the 7 bytes left over end the
        // string for the comparison.
        PT_CHECK(readSome(fd, buffer, sizeof buffer) == 9 && std::string(buffer) == "PNG bytes");
        sys::ReadableFile::close(fd);
    }
}

// A pipe without a writer would hold a usual open for ever: it is refused at once.
void whatIsNotARegularFileIsRefusedWithoutWaiting() {
    PrivateFolder temp;
    fs::create_directory(temp.below("folder"));
    std::vector<std::pair<const char*, std::string>> rows = {
        {"missing", PrivateFolder::name(temp.below("missing.png"))},
        {"a folder", PrivateFolder::name(temp.below("folder"))},
    };
#ifdef _WIN32
    // The handle stays open until the loop is done, because a pipe's name exists only as long as a
    // handle to it does.
    const HANDLE pipe = ::CreateNamedPipeW(L"\\\\.\\pipe\\coinnote-plain-test", PIPE_ACCESS_INBOUND,
                                           PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    PT_CHECK(pipe != INVALID_HANDLE_VALUE);
    rows.emplace_back("a pipe", "\\\\.\\pipe\\coinnote-plain-test");
#else
    // No one opens this FIFO for writing, so a plain blocking open for reading would wait here
    // without end.
    PT_CHECK(::mkfifo(temp.below("fifo.png").c_str(), 0600) == 0);
    rows.emplace_back("a FIFO", PrivateFolder::name(temp.below("fifo.png")));
#endif
    for (const auto& [name, path] : rows) {
        plaintest::row(name);
        // Getting an answer at all is part of the check: the runner has no time limit, so an open
        // that waits would hang the suite and not fail it.
        PT_CHECK(sys::ReadableFile::open(path) == -1);
    }
#ifdef _WIN32
    ::CloseHandle(pipe);
#endif
}

} // namespace

int main() {
    return plaintest::runAll({
        {"regularFileOpensForReading", regularFileOpensForReading},
        {"whatIsNotARegularFileIsRefusedWithoutWaiting", whatIsNotARegularFileIsRefusedWithoutWaiting},
    });
}
