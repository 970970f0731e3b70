#pragma once

#include <QString>

// Where the payers' pictures go: the shared folder under the temporary location when it is ours alone, else
// one under the user's cache or runtime folder. The module and the development host both ask it, so that they
// name the same files; it makes and checks the folders, says what it chose and why, and logs nothing.
class AvatarFolder {
public:
    // How the folder was come by: the shared one, the user's own in its place, or none that may be written.
    enum class Fallback { None, OwnFolder, NoFolder };

    struct Choice {
        // Ends with "/". Without a usable folder, still the shared one: rows name its files.
        QString dir;
        bool usable = false;
        Fallback fallback = Fallback::None;
        // The shared folder (or the one above it) that was refused, and why; empty when it was taken.
        QString refused;
        QString reason;
    };

    // The tool's data folder under the temporary location, ending with "/"; read once a process.
    static QString tempDataDir();
    // Makes and checks the folders now: a temporary folder may be cleaned while the host runs.
    static Choice choose();
};
