#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sys {

// Writes one new file into a folder held open and puts it in place whole. The folder is checked on what was
// opened, not on its name, which someone may point elsewhere by then: a real folder (no link, no reparse
// point) of this process's user, on POSIX also one that nobody else may write into. The new file is made in
// it new, never through a link, and moved over its name at the end, so a folder swapped after the check
// cannot take the write; a file not put in place is removed when the writer goes.
// POSIX: everything relative to the folder's descriptor; the file unnamed until whole (O_TMPFILE, 0600)
// where the system has that, else created exclusively under a temporary name, and renamed over the name.
// Windows: names as UTF-16; the folder held without delete sharing, so that it cannot be moved or removed
// while held, and written through the path the system gives for that handle; the file created exclusively
// under a temporary name and moved over the name with ReplaceFileW (MoveFileExW when there is none yet).
// The per-user temporary folder there leaves no other user to share a folder with.
// Names are the system's bytes on POSIX and UTF-8 on Windows. One thread at a time.
class FolderWriter {
public:
    // Gives a fresh temporary name for the new file, each call another.
    using NameMaker = std::function<std::string()>;
    // Whether a file name is one that a writer left behind.
    using LeftoverTest = std::function<bool(const std::string& name)>;

    FolderWriter() = default;
    ~FolderWriter();
    FolderWriter(const FolderWriter&) = delete;
    FolderWriter& operator=(const FolderWriter&) = delete;

    // Opens and checks the folder. False with the reason.
    bool openFolder(const std::string& folder, std::string& why);
    // Removes the plain files of the open folder whose names isLeftover takes and that nobody has written
    // for ageSecs (before nowSecs, seconds since 1970): what a writer killed before its commit left.
    void removeLeftovers(const LeftoverTest& isLeftover, std::int64_t nowSecs, std::int64_t ageSecs);
    // Makes the new file in the open folder.
    bool create(const NameMaker& makeName, std::string& why);
    bool write(const char* data, std::size_t length, std::string& why);
    // Puts the new file in place under name, replacing what has the name (a link included, never followed).
    // False with the reason; what had the name then stays.
    bool commit(const std::string& name, const NameMaker& makeName, std::string& why);

private:
    std::intptr_t folderHandle = -1; // a descriptor on POSIX, a HANDLE on Windows
    std::intptr_t fileHandle = -1;
    std::wstring heldFolder;   // Windows: the open folder's own path
    std::string temporaryName; // empty while the new file has no name
};

} // namespace sys
