#pragma once

#include "folderwriter.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <string>

namespace Zentrin {
namespace Netrove {

// Writes one downloaded file beside its path and puts it in place through its folder held open and checked
// (sys::FolderWriter says how, on POSIX and on Windows): the new file is made unnamed or under a hidden
// name beside the path, never through a link, and moved over the path only when whole. What a killed
// process left under such a name goes at a later write into the folder (LeftoverSweep). Used from the
// downloader's file thread; whatever thread lets the last reference go removes an unfinished file.
class PictureWriter {
public:
    explicit PictureWriter(const QString& localPath);
    PictureWriter(const PictureWriter&) = delete;
    PictureWriter& operator=(const PictureWriter&) = delete;

    // Appends to the new file, opening the folder and the file first. False on the first failure, and
    // from then on nothing is written.
    bool write(const QByteArray& bytes);
    // Puts the new file in place (an empty one when nothing was written). False on failure; the earlier
    // file at the path then stays.
    bool commit();
    bool hasFailed() const { return failed; }
    QString error() const { return reason; }

    // Once cancelled, a commit still waiting for its turn puts nothing in place. Safe from any thread.
    void cancel() { cancelled = true; }
    bool isCancelled() const { return cancelled; }

private:
    bool open();
    std::string newTemporaryName() const;
    bool fail(const std::string& why);

    const std::string folder;
    const std::string name;
    sys::FolderWriter target;
    bool opened = false;
    bool failed = false;
    QString reason;
    std::atomic<bool> cancelled{false};
};

} // namespace Netrove
} // namespace Zentrin
