#pragma once

#include <QString>
#include <QtGlobal>

namespace Zentrin {
namespace Netrove {

// What the library knows of a request by its path alone (the lists in netroveconfig.h, ServicePaths): whether
// it only reads, and how long its answer may be. Paths are compared as the caller gives them.
class ServicePath {
public:
    static bool isRead(const QString& path);
    static qint64 answerCap(const QString& path);
};

} // namespace Netrove
} // namespace Zentrin
