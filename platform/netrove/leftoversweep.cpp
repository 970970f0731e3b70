#include "leftoversweep.h"

#include "folderwriter.h"

#include <ctime>
#include <mutex>
#include <unordered_map>

namespace Zentrin {
namespace Netrove {

namespace {

// The random tag PictureWriter appends: base 36, as QByteArray::number(…, 36) writes it.
bool isTag(const QByteArray& tag) {
    // At least six characters: a 64-bit tag is shorter only once in billions, names of other files often are.
    if (tag.size() < 6 || tag.size() > 13)
        return false;
    for (const char c : tag) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// Folders are few (the avatar folders); the record of when each was looked through stays small.
std::mutex sweptMutex;
std::unordered_map<std::string, qint64>& sweptAt() {
    static std::unordered_map<std::string, qint64> swept;
    return swept;
}

} // namespace

bool LeftoverSweep::isOwnTemporaryName(const QByteArray& fileName) {
    const int tagAt = fileName.lastIndexOf('.');
    return fileName.startsWith('.') && tagAt > 1 && fileName.size() > 3 && isTag(fileName.mid(tagAt + 1));
}

void LeftoverSweep::sweepIfDue(sys::FolderWriter& writer, const std::string& folder) {
    const qint64 nowSecs = std::time(nullptr);
    {
        const std::lock_guard<std::mutex> lock(sweptMutex);
        const auto it = sweptAt().find(folder);
        if (it != sweptAt().end() && nowSecs - it->second < leftoverAgeSecs)
            return;
        sweptAt()[folder] = nowSecs;
    }
    const auto isLeftover = [](const std::string& name) {
        return isOwnTemporaryName(QByteArray::fromStdString(name));
    };
    writer.removeLeftovers(isLeftover, nowSecs, leftoverAgeSecs);
}

} // namespace Netrove
} // namespace Zentrin
