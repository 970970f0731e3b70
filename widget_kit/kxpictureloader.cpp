/*
 * Names each picture request by a key, answers from a byte-bounded cache, and shares one
 * background decode among those waiting for the same key. The request step does not look in the
 * cache, so a caller tries find first. A finished decode is stored, null or not, and then
 * announced by sglDecoded. The hash and cache have no lock; a queued job gets only copies and its
 * atomic drop flag.
 */
#include "kxpictureloader.h"

#include "filestamp.h"
#include "nativename.h"
#include "workerqueue.h"

#include <QFileInfo>

namespace {

// A refused picture costs as much as a small entry, so that remembering it stays bounded too.
constexpr int refusedCost = 64;

// The file's time (to the nanosecond) and size; embedded pictures never change.
QString stampOf(const QString& path) {
    if (path.startsWith(QLatin1String(":/")))
        return QFileInfo::exists(path) ? QStringLiteral("embedded") : QString();
    sys::FileStamp stamp;
    if (!sys::FileStamp::read(sys::NativeName::of(path), stamp))
        return QString();
    return QStringLiteral("%1.%2:%3")
        .arg(qint64(stamp.modifiedSecs))
        .arg(qint64(stamp.modifiedNanos))
        .arg(qint64(stamp.size));
}

} // namespace

KxPictureLoader::KxPictureLoader()
    : cache(int(maxCacheBytes))
    , queue(std::make_unique<WorkerQueue>(this)) {}

KxPictureLoader::~KxPictureLoader() {
    // Nothing waiting is decoded any more; the queue waits only for the one running.
    dropAll();
}

KxPictureLoader& KxPictureLoader::instance() {
    static KxPictureLoader loader;
    return loader;
}

QString KxPictureLoader::keyFor(const KxPictureDecoder::Request& request) {
    const QString stamp = stampOf(request.path);
    if (stamp.isEmpty())
        return QString();
    // A round 40 x 40 request at ratio 2 has "40x40@2/1" as its middle line. A rewritten file gets
    // a new key, and its old entry stays until evicted.
    return QStringLiteral("%1\n%2x%3@%4/%5\n%6")
        .arg(request.path)
        .arg(request.device.width())
        .arg(request.device.height())
        .arg(request.ratio)
        .arg(int(request.shape))
        .arg(stamp);
}

bool KxPictureLoader::find(const QString& key, QImage& picture) {
    // The cache owns this object and may delete it on a later insert, so the caller gets a copy.
    // True with a null picture means the file was refused.
    const QImage* kept = cache.object(key);
    if (!kept)
        return false;
    picture = *kept;
    return true;
}

void KxPictureLoader::request(const QString& key, const KxPictureDecoder::Request& request) {
    if (key.isEmpty())
        return;
    const auto waiting = pending.find(key);
    if (waiting != pending.end()) {
        ++waiting->waiters;
        return;
    }
    const Pending posted{std::make_shared<std::atomic<bool>>(false), 1};
    pending.insert(key, posted);
    // The flag belongs to this job, not to the key: after a release and a new request, the old job
    // still sees its own flag set and cannot end the new wait.
    const std::shared_ptr<std::atomic<bool>> dropped = posted.dropped;
    queue->run([request, dropped] { return *dropped ? QImage() : KxPictureDecoder::decode(request); },
               [this, key, dropped](const QImage& picture) {
                   if (!*dropped)
                       decoded(key, picture);
               });
}

void KxPictureLoader::release(const QString& key) {
    const auto waiting = pending.find(key);
    if (waiting == pending.end() || --waiting->waiters > 0)
        return;
    *waiting->dropped = true;
    pending.erase(waiting);
}

void KxPictureLoader::dropAll() {
    for (const Pending& waiting : std::as_const(pending))
        *waiting.dropped = true;
    pending.clear();
}

void KxPictureLoader::decoded(const QString& key, const QImage& picture) {
    // Removed before the signal, so a slot asking for this key again starts a new decode.
    pending.remove(key);
    const qint64 bytes = picture.isNull() ? refusedCost : qMax<qint64>(picture.sizeInBytes(), refusedCost);
    // One larger than the whole cache is not kept; whoever asked for it still gets it.
    if (bytes <= maxCacheBytes)
        cache.insert(key, new QImage(picture), int(bytes));
    emit sglDecoded(key, picture);
}

void KxPictureLoader::attach() {
    ++users;
}

void KxPictureLoader::detach() {
    if (--users > 0)
        return;
    dropAll();
    cache.clear();
}
