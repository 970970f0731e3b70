#include "servicepath.h"

#include "netroveconfig.h"

#include <iterator>

namespace Zentrin {
namespace Netrove {

namespace {

template <size_t N>
bool names(const char* const (&paths)[N], const QString& path) {
    for (const char* known : paths) {
        if (path == QLatin1String(known))
            return true;
    }
    return false;
}

} // namespace

bool ServicePath::isRead(const QString& path) {
    return names(ServicePaths::reads, path);
}

qint64 ServicePath::answerCap(const QString& path) {
    return names(ServicePaths::longAnswers, path) ? Limits::longAnswerBytes : Limits::answerBytes;
}

} // namespace Netrove
} // namespace Zentrin
