#pragma once

#include <QString>

// A folder the module writes into under a temporary location that other users may share. It is used only if
// it is a real directory (not a link), owned by the current user and writable by nobody else; a missing one
// is created with access for the owner only.
class CacheFolder {
public:
    // Creates the folder if it is missing (one level) and checks it. False, with the reason, if it must not
    // be used.
    static bool prepare(const QString& path, QString* reason);
};
