#pragma once

#include "fetchbackoff.h"

#include <QHash>
#include <QString>

#include <functional>

namespace Zentrin {
namespace Netrove {
class HttpDownloader;
} // namespace Netrove
} // namespace Zentrin

// The payers' picture files: the folder they go into (chosen again before every batch of downloads, each
// way of falling back said once a process), and whether a file must be fetched again. GUI thread only.
class AvatarCache {
public:
    // A picture file older than this is fetched again: the payer may have changed the picture behind the
    // same address.
    static constexpr qint64 pictureMaxAgeSecs = 10 * 60;

    // The downloader (not owned) must outlive the downloads this starts.
    explicit AvatarCache(Zentrin::Netrove::HttpDownloader* downloader);

    // Chooses the folder anew, before a batch of downloads.
    void chooseFolder();
    // The payer's picture file in the folder last chosen (chosen now if none was yet).
    QString filePath(int userId);
    // The folder last chosen (chosen now if none was yet), ending with "/".
    QString currentFolder();
    // The payer's picture file in a folder: the same on any thread.
    static QString filePathIn(const QString& folder, int userId);
    // Downloads the picture unless its file came from this address and is fresh, or the address failed and
    // its back-off has not passed; only into a usable folder. True when it asked: ended is then called once
    // the download is heard back from.
    bool fetchIfNeeded(const QString& url, const QString& path, std::function<void()> ended = {});

    // The file is there and younger than the picture's age limit.
    static bool pictureIsFresh(const QString& path);

private:
    // Each way of falling back is said once a process, not at every refresh.
    static inline bool ownFolderAnnounced = false;
    static inline bool noFolderAnnounced = false;

    Zentrin::Netrove::HttpDownloader* downloader = nullptr;
    // The folder last chosen, ending with "/", and whether it may be written into.
    QString folder;
    bool folderUsable = false;
    // Each picture file's address, as last written into it by a download of this cache's.
    QHash<QString, QString> pictureSources;
    FetchBackoff backoff;
};

// The tool's data folder under the temporary location, ending with "/". Made and checked with the avatar
// folder below it, before each batch of picture downloads.
QString tempDataDir();
