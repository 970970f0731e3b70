#pragma once

#include <QString>

// A folder that only this user can enter, for files that must not be reached or planted by anyone else in
// a shared place such as the temporary folder. A missing folder is made 0700; one that is there is used only
// when it is a folder (a link to one is not followed) that belongs to this user, and is closed to others
// from then on. Checked through its descriptor, not by name.
class PrivateFolder {
public:
    // False with the reason when the folder is refused or cannot be made.
    static bool make(const QString& path, QString* why);
};
