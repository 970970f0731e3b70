#pragma once

#include "kxpicturedecoder.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class WorkerQueue;

// The avatars' decoded pictures: decoded one at a time on a background queue, and kept at the size they
// are drawn in a cache of our own, bounded in bytes. A picture is known by its request and its file's
// stamp, so a file written since is decoded again; one that nobody waits for any more (its row scrolled
// away) is not decoded at all. GUI thread only; one for the library, used by every round label while any
// lives.
class KxPictureLoader : public QObject {
    Q_OBJECT

public:
    // What the decoded pictures kept may take together: a few thousand avatars at 2x.
    static constexpr qint64 maxCacheBytes = 16 * 1024 * 1024;

    static KxPictureLoader& instance();
    ~KxPictureLoader() override;

    // The request's key: its path, size, ratio and shape, and the file's stamp (time and size); empty for a
    // file that is not there.
    static QString keyFor(const KxPictureDecoder::Request& request);

    // The picture decoded for key, if it is kept (a refused picture is kept as a null one).
    bool find(const QString& key, QImage& picture);
    // The caller waits for key: decoded in the background unless it is on the way; sglDecoded follows.
    void request(const QString& key, const KxPictureDecoder::Request& request);
    // The caller no longer waits for key; once nobody does, it is not decoded.
    void release(const QString& key);

    // A label that uses the loader; when the last one goes, what is kept and waiting is dropped.
    void attach();
    void detach();

    // Bytes the cache holds now.
    qint64 cachedBytes() const { return cache.totalCost(); }

signals:
    void sglDecoded(const QString& key, const QImage& picture);

private:
    KxPictureLoader();
    // A decode on the way: how many wait for it, and whether its job is to return at once, decoding nothing.
    struct Pending {
        std::shared_ptr<std::atomic<bool>> dropped;
        int waiters = 0;
    };

    void decoded(const QString& key, const QImage& picture);
    void dropAll();

    QCache<QString, QImage> cache;
    QHash<QString, Pending> pending;
    int users = 0;
    std::unique_ptr<WorkerQueue> queue; // last: no job outlives what it reads
};
