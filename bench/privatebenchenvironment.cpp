#include "privatebenchenvironment.h"

#include "kxlog2.h"
#include "privateenvironment.h"

#include <QByteArray>
#include <QDir>

#include <cstdlib>

PrivateBenchEnvironment::PrivateBenchEnvironment() {
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/coinnote-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        qFatal("no private temporary folder");
    dir = QString::fromLocal8Bit(pattern);
    qputenv("TMPDIR", pattern);
    PrivateEnvironment::clearNetroveOverrides();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every reply is logged in full; formatting the record is part of the cost, writing it out is not.
    kx::setLogFile("/dev/null");
}

PrivateBenchEnvironment::~PrivateBenchEnvironment() {
    QDir(dir).removeRecursively();
}
