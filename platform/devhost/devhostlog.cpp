#include "devhostlog.h"

#include "kxlog2.h"
#include "privatefolder.h"

#include <QDir>

#include <unistd.h>

QString DevHostLog::folderPath() {
    // Named after the user: two developers on one machine each have their own.
    return QDir::temp().filePath(QStringLiteral("livetool-devhost-%1").arg(::geteuid()));
}

QString DevHostLog::filePath() {
    return QDir(folderPath()).filePath(QStringLiteral("livetool-devhost.log"));
}

QString DevHostLog::start() {
    const QString folder = QDir::toNativeSeparators(folderPath());
    QString why;
    if (!PrivateFolder::make(folderPath(), &why))
        return QStringLiteral("not logging to a file: %1 is refused (%2); the log goes to standard error")
            .arg(folder, why);
    const QString file = QDir::toNativeSeparators(filePath());
    if (!kx::setLogFile(QFile::encodeName(filePath()).toStdString()))
        return QStringLiteral(
                   "not logging to a file: %1 is refused (see above); the log goes to standard error")
            .arg(file);
    return QStringLiteral("logging to %1").arg(file);
}
