#include "leftoversweep.h"

#include <QHash>

#include <ctime>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zentrin {
namespace Netrove {

namespace {

// The random tag PictureWriter appends: base 36, as QByteArray::number(…, 36) writes it.
bool isTag(const QByteArray& tag) {
    // At least six characters: a 64-bit tag is shorter only once in billions, names of other files often are.
    if (tag.size() < 6 || tag.size() > 13)
        return false;
    for (const char c : tag) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// Folders are few (the avatar folders); the record of when each was looked through stays small.
std::mutex sweptMutex;
QHash<QByteArray, qint64>& sweptAt() {
    static QHash<QByteArray, qint64> swept;
    return swept;
}

} // namespace

bool LeftoverSweep::isOwnTemporaryName(const QByteArray& fileName) {
    const int tagAt = fileName.lastIndexOf('.');
    return fileName.startsWith('.') && tagAt > 1 && fileName.size() > 3 && isTag(fileName.mid(tagAt + 1));
}

void LeftoverSweep::sweepIfDue(int folderFd, const QByteArray& folder) {
    const qint64 nowSecs = std::time(nullptr);
    {
        const std::lock_guard<std::mutex> lock(sweptMutex);
        const auto it = sweptAt().constFind(folder);
        if (it != sweptAt().cend() && nowSecs - it.value() < leftoverAgeSecs)
            return;
        sweptAt().insert(folder, nowSecs);
    }
    sweep(folderFd, nowSecs);
}

void LeftoverSweep::sweep(int folderFd, qint64 nowSecs) {
    // A descriptor of its own: closedir() closes what fdopendir() took.
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        struct stat info {};
        if (!isOwnTemporaryName(name) || ::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Only this user's plain files, and none that another writer may be filling right now.
        if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && nowSecs - info.st_mtime >= leftoverAgeSecs)
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace Netrove
} // namespace Zentrin
