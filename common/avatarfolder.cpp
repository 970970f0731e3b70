#include "avatarfolder.h"

#include "cachefolder.h"

#include <QStandardPaths>
#include <QStringList>

namespace {

// Each folder of the chain, the first one included, made if missing and checked; false at the first refused.
bool prepareChain(const QStringList& chain, QString* refused, QString* reason) {
    for (const QString& dir : chain) {
        if (!CacheFolder::prepare(dir, reason)) {
            *refused = dir;
            return false;
        }
    }
    return true;
}

// A folder of the user's own under `location`, which nobody else can make first; empty when refused.
QString ownFolder(QStandardPaths::StandardLocation location) {
    const QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty())
        return QString();
    const QString ownTool = base + QStringLiteral("/ZentrinTool/");
    const QString own = ownTool + QStringLiteral("lotterData/");
    QString refused;
    QString reason;
    return prepareChain({base + QLatin1Char('/'), ownTool, own}, &refused, &reason) ? own : QString();
}

} // namespace

QString AvatarFolder::tempDataDir() {
    static QString dir;
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/") +
              QStringLiteral("ZentrinTool");
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
    }
    return dir;
}

// The shared folder when it is ours alone; else one under the user's cache or runtime folder, so that no
// other user can switch pictures off.
AvatarFolder::Choice AvatarFolder::choose() {
    const QString tool = tempDataDir();
    Choice choice;
    choice.dir = tool + QStringLiteral("lotterData/");
    if (prepareChain({tool, choice.dir}, &choice.refused, &choice.reason)) {
        choice.usable = true;
        choice.refused.clear();
        choice.reason.clear();
        return choice;
    }
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::GenericCacheLocation, QStandardPaths::RuntimeLocation}) {
        const QString own = ownFolder(location);
        if (own.isEmpty())
            continue;
        choice.dir = own;
        choice.usable = true;
        choice.fallback = Fallback::OwnFolder;
        return choice;
    }
    choice.fallback = Fallback::NoFolder;
    return choice;
}
