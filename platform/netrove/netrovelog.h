#pragma once

#include "kxlog2.h"

#include <QString>

namespace Zentrin {
namespace Netrove {

// One short record of the library's own. Callers pass nothing secret: no token, no header, no body.
inline void netroveLog(const char* file, int line, int level, const QString& text) {
    kx::LogMessage(file, line, level, "").stream() << text.toUtf8().constData();
}

} // namespace Netrove
} // namespace Zentrin
