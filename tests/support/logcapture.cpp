/*
 * Copies log records from the threads that write them into a list that a test reads as snapshots.
 * The sink works on the shared store and its own copy of the handler, not on the capture object.
 */
#include "logcapture.h"

#include "kxlog2.h"

#include <utility>

LogCapture::LogCapture(Handler onRecord, Keep keep) {
    // Null for Keep::Nothing: the sink then stores nothing, and records() stays empty.
    auto kept = keep == Keep::All ? store : nullptr;
    kx::setLogSink([kept, onRecord = std::move(onRecord)](const char* file, int line, int level,
                                                          const char* function, const std::string& text) {
        const Record record{file ? file : "", line, level, function ? function : "", text};
        // Called before the lock is taken, so the handler may itself call records() or clear();
        // the current record is not in the list yet.
        if (onRecord)
            onRecord(record);
        if (kept) {
            std::lock_guard<std::mutex> lock(kept->mutex);
            kept->records.append(record);
        }
    });
}

LogCapture::~LogCapture() {
    kx::setLogSink({});
}

QList<LogCapture::Record> LogCapture::records() const {
    std::lock_guard<std::mutex> lock(store->mutex);
    return store->records;
}

QStringList LogCapture::texts() const {
    QStringList all;
    // Loops over a copy, so the conversion holds up no logging thread.
    for (const Record& record : records())
        all.append(QString::fromStdString(record.text));
    return all;
}

QStringList LogCapture::texts(int level) const {
    QStringList some;
    for (const Record& record : records()) {
        if (record.level == level)
            some.append(QString::fromStdString(record.text));
    }
    return some;
}

QStringList LogCapture::files() const {
    QStringList all;
    for (const Record& record : records())
        all.append(QString::fromStdString(record.file));
    return all;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(store->mutex);
    store->records.clear();
}
