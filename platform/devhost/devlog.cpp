#include "devlog.h"

#include "kxlog2.h"

void devLog(const char* file, int line, int level, const QString& text) {
    kx::LogMessage record(file, line, level, "");
    record.stream() << text.toUtf8().constData();
}
