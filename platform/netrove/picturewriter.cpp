#include "picturewriter.h"

#include "leftoversweep.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zentrin {
namespace Netrove {

namespace {

QString systemReason(const char* step) {
    return QStringLiteral("%1: %2").arg(QLatin1String(step), qt_error_string(errno));
}

} // namespace

PictureWriter::PictureWriter(const QString& localPath)
    : folder(QFile::encodeName(QFileInfo(localPath).path()))
    , name(QFile::encodeName(QFileInfo(localPath).fileName())) {}

PictureWriter::~PictureWriter() {
    if (fileFd >= 0)
        ::close(fileFd);
    if (folderFd >= 0) {
        // A temporary name still held was never renamed into place.
        if (!temporaryName.isEmpty())
            ::unlinkat(folderFd, temporaryName.constData(), 0);
        ::close(folderFd);
    }
}

bool PictureWriter::fail(const QString& why) {
    failed = true;
    reason = why;
    return false;
}

bool PictureWriter::openFolder() {
    if (name.isEmpty())
        return fail(QStringLiteral("no file name"));
    folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return fail(systemReason("folder"));
    struct stat info {};
    if (::fstat(folderFd, &info) != 0)
        return fail(systemReason("folder"));
    // Checked on what was opened, not on the name, which another user may point elsewhere by now.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return fail(QStringLiteral("folder: not a folder of this user's own that only it may write into"));
    return true;
}

QByteArray PictureWriter::newTemporaryName() const {
    return '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

bool PictureWriter::open() {
    if (!openFolder())
        return false;
    LeftoverSweep::sweepIfDue(folderFd, folder);
    // Unnamed until whole, where the system has it: a process killed while it writes leaves nothing.
    fileFd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fileFd >= 0)
        return true;
    // Hidden, beside the name, and new: O_EXCL with O_NOFOLLOW never opens what someone planted there.
    for (int attempt = 0; attempt < 8 && fileFd < 0; ++attempt) {
        temporaryName = newTemporaryName();
        fileFd = ::openat(folderFd, temporaryName.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fileFd < 0 && errno != EEXIST)
            break;
    }
    if (fileFd < 0) {
        temporaryName.clear();
        return fail(systemReason("file"));
    }
    return true;
}

// Gives the unnamed file a hidden name beside the path, for the rename: a link, which (unlike a rename)
// never replaces what has a name. Through /proc, since linking a descriptor directly needs a privilege.
bool PictureWriter::nameUnnamedFile() {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fileFd);
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporaryName = newTemporaryName();
        if (::linkat(AT_FDCWD, self.constData(), folderFd, temporaryName.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    temporaryName.clear();
    return fail(systemReason("link"));
}

bool PictureWriter::write(const QByteArray& bytes) {
    if (failed)
        return false;
    if (fileFd < 0 && !open())
        return false;
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t wrote = ::write(fileFd, data, size_t(left));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return fail(systemReason("write"));
        data += wrote;
        left -= wrote;
    }
    return true;
}

bool PictureWriter::commit() {
    if (failed)
        return false;
    if (fileFd < 0 && !open())
        return false;
    if (temporaryName.isEmpty() && !nameUnnamedFile())
        return false;
    if (::close(fileFd) != 0) {
        fileFd = -1;
        return fail(systemReason("write"));
    }
    fileFd = -1;
    // rename replaces whatever has the name, a link included, and never follows it.
    if (::renameat(folderFd, temporaryName.constData(), folderFd, name.constData()) != 0)
        return fail(systemReason("rename"));
    temporaryName.clear();
    return true;
}

} // namespace Netrove
} // namespace Zentrin
