#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <string>

namespace sys {
class FolderWriter;
} // namespace sys

namespace Zentrin {
namespace Netrove {

// Removes what PictureWriter leaves behind when the process dies between naming a new file and putting it
// in place (or, where the system has no unnamed files, while it is written): the hidden names it makes
// beside a picture, of this user's, older than leftoverAgeSecs. Each folder is looked through at most once
// per that time, from whichever writer opens it first, through the folder it holds open. Safe from any
// thread.
class LeftoverSweep {
public:
    static constexpr qint64 leftoverAgeSecs = 10 * 60;

    // Whether a file name is one PictureWriter makes for a new file: "." + name + "." + a random tag.
    static bool isOwnTemporaryName(const QByteArray& fileName);
    // Looks through the writer's open folder when it is due.
    static void sweepIfDue(sys::FolderWriter& writer, const std::string& folder);
};

} // namespace Netrove
} // namespace Zentrin
