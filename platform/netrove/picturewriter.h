#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace Zentrin {
namespace Netrove {

// Writes one downloaded file beside its path and puts it in place, relative to its folder held open: the
// folder is opened without following a link and checked on the open descriptor (a real folder of this
// process's user that nobody else may write into), the new file is made in it unnamed (O_TMPFILE, 0600)
// where the system has that, else exclusively under a hidden name (0600, never through a link), and renamed
// over the path on the same descriptor, so that a folder swapped after the check cannot take the write. What
// a killed process left under such a name goes at a later write into the folder (LeftoverSweep). Plain POSIX
// calls, used from the downloader's file thread; whatever thread lets the last reference go removes an
// unfinished file.
class PictureWriter {
public:
    explicit PictureWriter(const QString& localPath);
    ~PictureWriter();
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
    bool openFolder();
    bool open();
    QByteArray newTemporaryName() const;
    bool nameUnnamedFile();
    bool fail(const QString& why);

    const QByteArray folder;
    const QByteArray name;
    QByteArray temporaryName; // empty while the new file is unnamed
    int folderFd = -1;
    int fileFd = -1;
    bool failed = false;
    QString reason;
    std::atomic<bool> cancelled{false};
};

} // namespace Netrove
} // namespace Zentrin
