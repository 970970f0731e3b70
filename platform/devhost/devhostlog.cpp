/*
 * Builds the log's folder and file paths and opens the log there, reporting the outcome as one
 * sentence for the developer instead of an error code.
 */
#include "devhostlog.h"

#include "kxlog2.h"
#include "privatefolder.h"

#include <QDir>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

QString DevHostLog::folderPath() {
#ifdef Q_OS_WIN
    // The temporary folder is the user's own.
    return QDir::temp().filePath(QStringLiteral("livetool-devhost"));
#else
    // Named after the user: two developers on one machine each have their own.
    return QDir::temp().filePath(QStringLiteral("livetool-devhost-%1").arg(::geteuid()));
#endif
}

QString DevHostLog::filePath() {
    return QDir(folderPath()).filePath(QStringLiteral("livetool-devhost.log"));
}

QString DevHostLog::start() {
    // Native separators are for the messages only; the calls below take the plain Qt paths.
    const QString folder = QDir::toNativeSeparators(folderPath());
    QString why;
    // The folder comes first: the file is not tried when its folder is refused.
    if (!PrivateFolder::make(folderPath(), &why))
        return QStringLiteral("not logging to a file: %1 is refused (%2); the log goes to standard error")
            .arg(folder, why);
    const QString file = QDir::toNativeSeparators(filePath());
    // The log library takes a byte path, so the name is encoded the way Qt encodes file names for
    // the system.
    if (!kx::setLogFile(QFile::encodeName(filePath()).toStdString()))
        return QStringLiteral(
                   "not logging to a file: %1 is refused (see above); the log goes to standard error")
            .arg(file);
    return QStringLiteral("logging to %1").arg(file);
}
