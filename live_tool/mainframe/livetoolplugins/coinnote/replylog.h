#pragma once

#include "lograte.h"

#include <QByteArray>
#include <QString>

// The manager's log records: each bounded to 64 KiB of UTF-8 and filed under the manager's source path, and
// a list answer said once in full, then by its size and hash while the same answer comes again. Every
// request and every answer keeps its record; a changed list answer is written in full a few times a minute
// (LogRate) and otherwise by its size and hash too, so a busy room's log stays small.
class ReplyLog {
public:
    // Every record keeps at most this much UTF-8: an answer may be megabytes long, and a live-room message or
    // a viewer's text as long as the host lets through.
    static constexpr int maxRecordBytes = 64 * 1024;

    // The text's size in UTF-8, or some size over the cap once it passes it.
    static int utf8Size(const QString& text);
    // The longest run of whole characters from the start of text that takes at most `bytes` in UTF-8.
    static QString leftWithin(const QString& text, int bytes);
    // head, text and tail as one record; when that would pass the cap, text is cut between characters and
    // followed by note, whose %1 says how long text was.
    static QString boundedRecord(const QString& head, const QString& text, const QString& note,
                                 const QString& tail = QString());

    static void write(int line, int level, const QString& text);
    static void logCall(int line, const char* method);
    static void logReply(int line, const char* handler, int code, const QString& data);
    static void logRepeatedReply(int line, const char* handler, int code, int size, const QByteArray& digest);
    // A live-room command that came with a nonzero `ret`.
    static void logRefusedCommand(int line, const QString& command, int ret);
    static QByteArray sha1(const QByteArray& bytes);

    // Changed list answers written in full a minute; refusals and failures always are.
    static constexpr int fullAnswersPerMinute = 3;

    // Logs a list answer; digest is its SHA-1 when already made (a long answer's, off the GUI thread).
    void logListReply(int code, const QString& data, const QByteArray& digest);

private:
    static void logChangedReply(int code, int size, const QByteArray& digest);

    LogRate fullAnswers{fullAnswersPerMinute};
    // The last list answer logged in full: its code, its length and either its text (a short one, shared
    // until the next answer) or its SHA-1 (a long one: megabytes, not kept for a comparison).
    int lastListCode = 0;
    int lastListSize = -1;
    QString lastListData;
    QByteArray lastListDigest;
};
