#include "folderwriter.h"

#ifdef _WIN32
#include "folderowner.h"
#include "widechars.h"

#include <windows.h>

namespace sys {
namespace {

HANDLE asHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::string systemReason(const char* step) {
    return std::string(step) + ": system error " + std::to_string(::GetLastError());
}

// The open folder's path as the system resolves the handle, without the \\?\ that it may start with
// (which ReplaceFileW does not take everywhere).
std::wstring pathOf(HANDLE folder) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = ::GetFinalPathNameByHandleW(folder, buffer, DWORD(sizeof buffer / sizeof *buffer),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof buffer / sizeof *buffer)
        return {};
    std::wstring path(buffer, length);
    if (path.compare(0, 4, L"\\\\?\\") == 0 && path.compare(4, 4, L"UNC\\") != 0)
        path.erase(0, 4);
    return path;
}

std::int64_t unixSecs(const FILETIME& time) {
    const std::int64_t steps = std::int64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    return (steps - 116444736000000000LL) / 10000000;
}

} // namespace

FolderWriter::~FolderWriter() {
    if (fileHandle != -1)
        ::CloseHandle(asHandle(fileHandle));
    if (!temporaryName.empty())
        ::DeleteFileW((heldFolder + L'\\' + WideChars::fromUtf8(temporaryName)).c_str());
    if (folderHandle != -1)
        ::CloseHandle(asHandle(folderHandle));
}

bool FolderWriter::openFolder(const std::string& folder, std::string& why) {
    const std::wstring wide = WideChars::fromUtf8(folder);
    if (wide.empty()) {
        why = "folder: the name is not UTF-8";
        return false;
    }
    // No delete sharing: while held, the folder can be neither renamed nor replaced.
    const HANDLE opened =
        ::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        why = systemReason("folder");
        return false;
    }
    folderHandle = reinterpret_cast<std::intptr_t>(opened);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(opened, &info)) {
        why = systemReason("folder");
        return false;
    }
    const DWORD attributes = info.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        !FolderOwner::isOwn(folderHandle)) {
        why = "folder: not a real folder of this user's own";
        return false;
    }
    heldFolder = pathOf(opened);
    if (heldFolder.empty()) {
        why = systemReason("folder");
        return false;
    }
    return true;
}

void FolderWriter::removeLeftovers(const LeftoverTest& isLeftover, std::int64_t nowSecs,
                                   std::int64_t ageSecs) {
    WIN32_FIND_DATAW entry{};
    const HANDLE list = ::FindFirstFileW((heldFolder + L"\\*").c_str(), &entry);
    if (list == INVALID_HANDLE_VALUE)
        return;
    do {
        const DWORD skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((entry.dwFileAttributes & skipped) != 0 || !isLeftover(WideChars::toUtf8(entry.cFileName)))
            continue;
        if (nowSecs - unixSecs(entry.ftLastWriteTime) >= ageSecs)
            ::DeleteFileW((heldFolder + L'\\' + entry.cFileName).c_str());
    } while (::FindNextFileW(list, &entry));
    ::FindClose(list);
}

bool FolderWriter::create(const NameMaker& makeName, std::string& why) {
    // CREATE_NEW fails on anything that has the name, a link included: nothing planted is ever opened.
    for (int attempt = 0; attempt < 8 && fileHandle == -1; ++attempt) {
        temporaryName = makeName();
        const std::wstring path = heldFolder + L'\\' + WideChars::fromUtf8(temporaryName);
        const HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (opened != INVALID_HANDLE_VALUE)
            fileHandle = reinterpret_cast<std::intptr_t>(opened);
        else if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (fileHandle != -1)
        return true;
    why = systemReason("file");
    temporaryName.clear();
    return false;
}

bool FolderWriter::write(const char* data, std::size_t length, std::string& why) {
    while (length > 0) {
        const DWORD chunk = length > 0x40000000 ? 0x40000000 : DWORD(length);
        DWORD written = 0;
        if (!::WriteFile(asHandle(fileHandle), data, chunk, &written, nullptr) || written == 0) {
            why = systemReason("write");
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

bool FolderWriter::commit(const std::string& name, const NameMaker&, std::string& why) {
    const bool closed = ::CloseHandle(asHandle(fileHandle)) != 0;
    fileHandle = -1;
    if (!closed) {
        why = systemReason("write");
        return false;
    }
    const std::wstring source = heldFolder + L'\\' + WideChars::fromUtf8(temporaryName);
    const std::wstring target = heldFolder + L'\\' + WideChars::fromUtf8(name);
    // ReplaceFileW keeps what the old file's name had (its security, its attributes); with no old file,
    // or one it cannot replace (a link), the new file is moved over the name.
    if (!::ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr) &&
        !::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        why = systemReason("rename");
        return false;
    }
    temporaryName.clear();
    return true;
}

} // namespace sys
#else
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {
namespace {

std::string systemReason(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

// Gives the unnamed file a temporary name beside the path, for the rename: a link, which (unlike a rename)
// never replaces what has a name. Through /proc, since linking a descriptor directly needs a privilege.
bool nameUnnamedFile(int folderFd, int fileFd, const FolderWriter::NameMaker& makeName, std::string& name,
                     std::string& why) {
    const std::string self = "/proc/self/fd/" + std::to_string(fileFd);
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = makeName();
        if (::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    name.clear();
    why = systemReason("link");
    return false;
}

} // namespace

FolderWriter::~FolderWriter() {
    if (fileHandle >= 0)
        ::close(int(fileHandle));
    if (folderHandle >= 0) {
        // A temporary name still held was never renamed into place.
        if (!temporaryName.empty())
            ::unlinkat(int(folderHandle), temporaryName.c_str(), 0);
        ::close(int(folderHandle));
    }
}

bool FolderWriter::openFolder(const std::string& folder, std::string& why) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = systemReason("folder");
        return false;
    }
    folderHandle = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = systemReason("folder");
        return false;
    }
    // Checked on what was opened, not on the name, which another user may point elsewhere by now.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = "folder: not a folder of this user's own that only it may write into";
        return false;
    }
    return true;
}

void FolderWriter::removeLeftovers(const LeftoverTest& isLeftover, std::int64_t nowSecs,
                                   std::int64_t ageSecs) {
    const int folderFd = int(folderHandle);
    // A descriptor of its own: closedir() closes what fdopendir() took.
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info {};
        if (!isLeftover(entry->d_name) || ::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Only this user's plain files, and none that another writer may be filling right now.
        if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && nowSecs - info.st_mtime >= ageSecs)
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

bool FolderWriter::create(const NameMaker& makeName, std::string& why) {
    const int folderFd = int(folderHandle);
    // Unnamed until whole, where the system has it: a process killed while it writes leaves nothing.
    int fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Else beside the name, and new: O_EXCL with O_NOFOLLOW never opens what someone planted there.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporaryName = makeName();
        fd = ::openat(folderFd, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        why = systemReason("file");
        temporaryName.clear();
        return false;
    }
    fileHandle = fd;
    return true;
}

bool FolderWriter::write(const char* data, std::size_t length, std::string& why) {
    while (length > 0) {
        const ssize_t wrote = ::write(int(fileHandle), data, length);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            why = systemReason("write");
            return false;
        }
        data += wrote;
        length -= std::size_t(wrote);
    }
    return true;
}

bool FolderWriter::commit(const std::string& name, const NameMaker& makeName, std::string& why) {
    const int folderFd = int(folderHandle);
    if (temporaryName.empty() && !nameUnnamedFile(folderFd, int(fileHandle), makeName, temporaryName, why))
        return false;
    const int closed = ::close(int(fileHandle));
    fileHandle = -1;
    if (closed != 0) {
        why = systemReason("write");
        return false;
    }
    // rename replaces whatever has the name, a link included, and never follows it.
    if (::renameat(folderFd, temporaryName.c_str(), folderFd, name.c_str()) != 0) {
        why = systemReason("rename");
        return false;
    }
    temporaryName.clear();
    return true;
}

} // namespace sys
#endif
