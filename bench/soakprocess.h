#pragma once

#include <QString>
#include <QtGlobal>

// What the soak reads of its own process and of the disk at each sample.
class SoakProcess {
public:
    // Threads of this process (/proc/self/status).
    static int threads();
    // Open file descriptors of this process (/proc/self/fd).
    static int descriptors();
    // Bytes of the log file and of its rotated copies (path.1 to path.9) on disk.
    static qint64 logBytes(const QString& path);
};
