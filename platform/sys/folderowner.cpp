/*
 * Decides whether an open folder belongs to this process by comparing the folder's owner SID with
 * two SIDs from the process token, the user and the default owner. A query that fails counts as
 * not own.
 */
#include "folderowner.h"

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>

#include <vector>

namespace sys {
namespace {

// The token's user and its default owner for new objects, as byte buffers holding the two structures.
bool tokenSids(std::vector<unsigned char>& user, std::vector<unsigned char>& owner) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    bool read = true;
    for (auto [kind, buffer] : {std::make_pair(TokenUser, &user), std::make_pair(TokenOwner, &owner)}) {
        // The first call passes no buffer and only reports the size needed; the second fills the
        // buffer. The structures' SID pointers lead into these buffers, so the caller keeps both
        // until it has compared.
        DWORD size = 0;
        ::GetTokenInformation(token, kind, nullptr, 0, &size);
        buffer->resize(size);
        read = read && size > 0 && ::GetTokenInformation(token, kind, buffer->data(), size, &size);
    }
    ::CloseHandle(token);
    return read;
}

} // namespace

bool FolderOwner::isOwn(std::intptr_t folderHandle) {
    // Points into descriptor, which is therefore freed only after the comparison.
    PSID folderOwner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(reinterpret_cast<HANDLE>(folderHandle), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                          &folderOwner, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    std::vector<unsigned char> user;
    std::vector<unsigned char> owner;
    const bool own = tokenSids(user, owner) && folderOwner &&
                     (::EqualSid(folderOwner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid) ||
                      ::EqualSid(folderOwner, reinterpret_cast<TOKEN_OWNER*>(owner.data())->Owner));
    ::LocalFree(descriptor);
    return own;
}

} // namespace sys
#endif
