#pragma once

#include <string>

namespace kx {

// Opens a log file only where writing cannot reach anything but a file of the process's own: the name is
// not followed when it is a symbolic link, and what was opened is checked through its descriptor (no
// check-then-open race) to be a regular file of this user with no other name. A FIFO is never waited on.
// What is opened is appended to, closed on exec, and made readable by the user alone (0600).
class OwnFile {
public:
    // The file at path, made when there is none; -1 with the reason when it is refused or cannot be opened.
    static int openForAppend(const std::string& path, std::string& why);
    // A new file at path; -1 when anything, even a dangling link, already has that name.
    static int createExclusively(const std::string& path, std::string& why);
};

} // namespace kx
