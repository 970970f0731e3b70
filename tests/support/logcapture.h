#pragma once

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Receives the log records written while it lives, from whatever thread writes them, and removes its sink
// when it goes. The log library has one sink, so one capture at a time.
class LogCapture {
public:
    // A record's fields as the log library hands them over, bytes unchanged.
    struct Record {
        std::string file;
        int line = 0;
        int level = 0;
        std::string function;
        std::string text;
    };
    using Handler = std::function<void(const Record&)>;
    enum class Keep { All, Nothing };

    // onRecord, when given, sees each record first, on the thread that wrote it. Keep::Nothing is for runs
    // too long to keep their whole log, where only the handler counts.
    explicit LogCapture(Handler onRecord = {}, Keep keep = Keep::All);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Record> records() const;
    // The texts, of every record or of one level's.
    QStringList texts() const;
    QStringList texts(int level) const;
    QStringList files() const;
    void clear();

private:
    struct Store {
        std::mutex mutex;
        QList<Record> records;
    };
    // Shared with the sink, which may still be running on another thread while this goes.
    std::shared_ptr<Store> store = std::make_shared<Store>();
};
