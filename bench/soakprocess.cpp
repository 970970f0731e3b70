#include "soakprocess.h"

#include "residentmemory.h"

#include <QDir>
#include <QFileInfo>

int SoakProcess::threads() {
    // The field is a plain number, read as the memory fields are.
    return int(statusKiB("Threads:"));
}

int SoakProcess::descriptors() {
    // The listing's own descriptor is open while it is read, and counted.
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

qint64 SoakProcess::logBytes(const QString& path) {
    qint64 bytes = QFileInfo(path).size();
    for (int i = 1; i <= 9; ++i)
        bytes += QFileInfo(QStringLiteral("%1.%2").arg(path).arg(i)).size();
    return bytes;
}
