#include "privatefolder.h"

#include <QFile>

#ifdef Q_OS_WIN

#include <QDir>
#include <QFileInfo>

// Windows gives each user a temporary folder of their own, so the shared-folder threat is a Unix one:
// the folder only has to be a real folder, not a link or junction that leads elsewhere.
bool PrivateFolder::make(const QString& path, QString* why) {
    if (!QDir().mkpath(path)) {
        *why = QStringLiteral("it cannot be made");
        return false;
    }
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction())
        *why = QStringLiteral("it is a link");
    else if (!info.isDir())
        *why = QStringLiteral("it is not a folder");
    else
        why->clear();
    return why->isEmpty();
}

#else

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t ownerOnly = S_IRWXU;

QString openError(const QByteArray& name, int error) {
    struct stat status {};
    if (error == ELOOP ||
        (error == ENOTDIR && ::lstat(name.constData(), &status) == 0 && S_ISLNK(status.st_mode)))
        return QStringLiteral("it is a symbolic link");
    if (error == ENOTDIR)
        return QStringLiteral("it is not a folder");
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why the opened folder is not the user's own, or nothing when it is (closed to others by then).
QString refusal(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("it is not a folder");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user");
    if ((status.st_mode & 07777) != ownerOnly && ::fchmod(fd, ownerOnly) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

} // namespace

bool PrivateFolder::make(const QString& path, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), ownerOnly) != 0 && errno != EEXIST) {
        *why = openError(name, errno);
        return false;
    }
    // Non-blocking: whatever was planted at the name, opening it never waits.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = openError(name, errno);
        return false;
    }
    *why = refusal(fd);
    ::close(fd);
    return why->isEmpty();
}

#endif
