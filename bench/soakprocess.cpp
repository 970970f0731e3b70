#include "soakprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

int SoakProcess::threads() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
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
