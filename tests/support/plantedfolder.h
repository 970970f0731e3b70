#pragma once

#include <QString>
#include <QStringList>

// Folders as another user (or a careless earlier run) may leave them in a shared temporary location, for the
// tests of the module's private avatar folders.
class PlantedFolder {
public:
    // Makes the folder (one level) with exactly this mode, whatever the umask.
    static bool make(const QString& path, int mode);
    // Everything inside the folder, hidden entries included.
    static QStringList entries(const QString& path);
};
