/*
 * Picks single values out of the status text that Linux keeps for a process under /proc. The
 * public readers end in statusFieldKiB, whose -1 means no value, so test for it before doing
 * arithmetic.
 */
#include "residentmemory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <malloc.h>

qint64 residentKiB() {
    return residentKiBOf(-1);
}

namespace {

qint64 statusFieldKiB(const QString& path, const char* field) {
    QFile status(path);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // /proc files report a size of 0; readAll reads on to the end regardless.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(field)) {
            // From "VmRSS:", spaces and "5120 kB", the cut and trim leave "5120 kB", and the part
            // before the space gives 5120.
            const QByteArray number = line.mid(int(qstrlen(field))).trimmed().split(' ').value(0);
            bool ok = false;
            const qint64 kib = number.toLongLong(&ok);
            return ok ? kib : -1;
        }
    }
    return -1;
}

} // namespace

qint64 residentKiBOf(qint64 pid) {
    return statusFieldKiB(
        pid < 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
}

qint64 statusKiB(const char* field) {
    return statusFieldKiB(QStringLiteral("/proc/self/status"), field);
}

qint64 trimmedResidentKiB() {
    malloc_trim(0);
    return residentKiB();
}
