#include "cachefolder.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool CacheFolder::prepare(const QString& path, QString* reason) {
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    // Made private from the start: there is no moment in which another user could put something in it.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(
            QStringLiteral("cannot create it: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info {};
    // lstat: a link is refused as a link, whatever it points to.
    if (::lstat(native.constData(), &info) != 0)
        return refuse(QStringLiteral("cannot read it: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISLNK(info.st_mode))
        return refuse(QStringLiteral("it is a link"));
    if (!S_ISDIR(info.st_mode))
        return refuse(QStringLiteral("it is not a folder"));
    if (info.st_uid != ::geteuid())
        return refuse(QStringLiteral("it belongs to another user"));
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return refuse(QStringLiteral("others may write into it"));
    return true;
#else
    // Elsewhere the temporary location is the user's own.
    if (!QDir(path).exists() && !QDir().mkdir(path))
        return refuse(QStringLiteral("cannot create it"));
    return true;
#endif
}
