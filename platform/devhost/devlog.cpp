#include "devlog.h"

#include "kxlog2.h"

#include <cstring>

namespace {

// __FILE__ is the path the compiler was given, which for this build is absolute: it would put the build
// machine's folders into every record and make records differ from machine to machine.
const char* fromSourceRoot(const char* file) {
#ifdef DEVHOST_SOURCE_ROOT
    const std::size_t rootLength = std::strlen(DEVHOST_SOURCE_ROOT);
    if (std::strncmp(file, DEVHOST_SOURCE_ROOT, rootLength) == 0)
        return file + rootLength;
#endif
    return file;
}

} // namespace

void devLog(const char* file, int line, int level, const QString& text) {
    kx::LogMessage record(fromSourceRoot(file), line, level, "");
    record.stream() << text.toUtf8().constData();
}
