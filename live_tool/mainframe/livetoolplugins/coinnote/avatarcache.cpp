#include "avatarcache.h"

#include "avatararrivals.h"
#include "avatarfolder.h"
#include "coinnoteclock.h"
#include "filestamp.h"
#include "kxlog2.h"
#include "nativename.h"
#include "netrove.h"
#include "netroveerror.h"
#include "replylog.h"

#include <QFile>

#include <ctime>

namespace {

// The fixed values the HTTP library expects in its unnamed positions.
constexpr int downloadRetries = 1;
constexpr int downloadTimeoutMs = 6000;
constexpr int downloadFlags = 0;

} // namespace

AvatarCache::AvatarCache(Zentrin::Netrove::HttpDownloader* downloader)
    : downloader(downloader) {}

void AvatarCache::chooseFolder() {
    const AvatarFolder::Choice choice = AvatarFolder::choose();
    folder = choice.dir;
    folderUsable = choice.usable;
    if (choice.fallback == AvatarFolder::Fallback::OwnFolder && !ownFolderAnnounced) {
        ownFolderAnnounced = true;
        ReplyLog::write(__LINE__, kx::LoglevelWarning,
                        QStringLiteral("avatar folder %1 not used: %2; pictures go to %3 instead")
                            .arg(choice.refused, choice.reason, choice.dir));
    } else if (choice.fallback == AvatarFolder::Fallback::NoFolder && !noFolderAnnounced) {
        // Rows still name the shared file; nothing is written anywhere.
        noFolderAnnounced = true;
        ReplyLog::write(__LINE__, kx::LoglevelWarning,
                        QStringLiteral("avatar folder %1 not used, no pictures are downloaded: %2")
                            .arg(choice.refused, choice.reason));
    }
}

QString AvatarCache::filePath(int userId) {
    return filePathIn(currentFolder(), userId);
}

QString AvatarCache::currentFolder() {
    if (folder.isEmpty())
        chooseFolder();
    return folder;
}

QString AvatarCache::filePathIn(const QString& folder, int userId) {
    // Called once per record of every list: plain concatenation, no pattern.
    return folder + QString::number(userId) + QLatin1String(".png");
}

bool AvatarCache::fetchIfNeeded(const QString& url, const QString& path, std::function<void()> ended) {
    if (!folderUsable)
        return false;
    // A refresh repeats the same pictures; a file that is there, came from this address and is recent is
    // shown as it is. A failed download leaves whatever picture the file already holds.
    const auto written = pictureSources.constFind(path);
    if (written != pictureSources.constEnd() && written.value() == url && pictureIsFresh(path))
        return false;
    if (!backoff.mayAsk(url, CoinNoteClock::current().nowMs()))
        return false;
    // Downloads of one address into one file in flight together share one transfer in the library. A file
    // that cannot be written is no fault of the address.
    downloader->download(
        url, path,
        [this, url, path, ended = std::move(ended)](int code, const QString&, int) {
            if (code == 0) {
                pictureSources.insert(path, url);
                backoff.succeeded(url);
                // Rows painted before the picture came show it now, not when something else repaints them.
                AvatarArrivals::instance().announce(path);
            } else if (code != Zentrin::Netrove::ErrorLocalFile) {
                backoff.failed(url, CoinNoteClock::current().nowMs());
            }
            if (ended)
                ended();
        },
        downloadRetries, downloadTimeoutMs, downloadFlags);
    return true;
}

// Not QFileInfo: its times go through the local time zone, which costs more than the rest of a thousand
// records' handling.
bool AvatarCache::pictureIsFresh(const QString& path) {
    sys::FileStamp stamp;
    if (!sys::FileStamp::read(sys::NativeName::of(path), stamp))
        return false;
    return std::time(nullptr) - stamp.modifiedSecs < pictureMaxAgeSecs;
}

QString tempDataDir() {
    return AvatarFolder::tempDataDir();
}
