#pragma once

#include <cstdint>

namespace sys {

// Windows: whether an open folder's owner is this process's user (or the owner that the user's token gives
// what it makes, such as the administrators group of an elevated process). POSIX compares the owner's uid
// where it opens the folder and has no use for this.
class FolderOwner {
public:
    static bool isOwn(std::intptr_t folderHandle);
};

} // namespace sys
