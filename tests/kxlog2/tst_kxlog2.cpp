/*
 * Drives the log library through its public calls and reads back what it leaves behind: the
 * returned line, the fields handed to a sink, or the bytes, names and modes of files in a
 * temporary folder. Qt Test runs the private slots in turn, and a slot whose name has a `_data`
 * twin runs once for each row of it. The log file, its size limit and the sink outlast a single
 * test. cleanup() therefore resets the first two after each run, while a test that installs its
 * own sink must remove it itself. File tests set the limit first, then open the log, then write
 * records, each one emitted as its LogMessage is destroyed.
 */
#include "filesizelimit.h"
#include "kxlog2.h"
#include "logcapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only the one final newline is dropped, so the count equals the number of finished records:
// "a\nb\n" gives 2 entries, where a plain split would give a third, empty one. A file that can't
// be opened and an empty file both give an empty list.
QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString content = QString::fromUtf8(file.readAll());
    if (content.endsWith(QLatin1Char('\n')))
        content.chop(1);
    return content.isEmpty() ? QStringList() : content.split(QLatin1Char('\n'));
}

// A file that can't be read looks the same as an empty one here, so callers compare with content
// that is not empty or check the end of the bytes as well.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. The QFile closes on return, so the bytes have left its buffer
// before the caller hands the name to the library.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The mask drops the file type bits and keeps the permissions with the set-id and sticky bits. A
// failed stat gives 0, which can't pass for the 0600 the tests expect.
mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// How another user, or a careless earlier run, may have left the log's name.
enum class Planted {
    LinkToFile,
    // Creating a file through such a link would make its target, so the test checks that the
    // target still doesn't exist.
    DanglingLink,
    FifoWithoutReader,
    FifoWithReader,
    Folder,
    // Looks like an ordinary file of the user's in type and owner; only its link count of 2 gives
    // it away.
    HardLink,
    OtherOwner
};

constexpr std::size_t defaultMaxBytes = 16 * 1024 * 1024;
constexpr int defaultKeptFiles = 4;

// Everything after the timestamp, which is checked on its own.
QByteArray withoutTimestamp(const std::string& line) {
    // "yyyy-MM-dd HH:mm:ss.zzz" is 23 characters and the space after it makes 24. A line shorter
    // than that gives an empty array, so the comparison fails instead of reading past the end.
    return QByteArray::fromStdString(line).mid(24);
}

} // namespace

// Lets a test data column carry the enum in a QVariant. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Planted)

class tst_KxLog2 : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and each data row, also when a check has failed and returned
    // early. Without it a small limit or a log in a deleted temporary folder would carry over into
    // the next test.
    void cleanup() {
        kx::setLogFile(std::string());
        kx::setLogFileLimit(defaultMaxBytes, defaultKeptFiles);
    }

    // A disk that was full and has room again: the records go back to the file.
    void fileTakesRecordsAgainAfterAFailedWrite() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("module.log"));
        kx::setLogFile(path.toStdString());
        kx::LogMessage("a.cpp", 1, kx::LoglevelInfo, "").stream() << "before";
        {
            // The limit is the file's present size, so not one more byte fits. The inner scope
            // lifts it again before the third record is written.
            const FileSizeLimit full(rlim_t(QFileInfo(path).size()));
            kx::LogMessage("a.cpp", 2, kx::LoglevelInfo, "").stream() << "while full";
        }
        kx::LogMessage("a.cpp", 3, kx::LoglevelInfo, "").stream() << "after";
        // Two lines, not three: the record written while full is dropped, neither kept for later
        // nor left as a partial line in front of "after".
        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).endsWith(QLatin1String(" - before")));
        QVERIFY(lines.at(1).endsWith(QLatin1String(" - after")));
    }

    void recordStartsWithTheLocalTimeInMilliseconds() {
        // The record holds whole milliseconds, so a millisecond of slack on each side keeps
        // rounding between the two clock readings from failing the test.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        const std::string line = kx::formatRecord("a.cpp", 1, kx::LoglevelInfo, "", "x");
        const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) "))
                .match(QString::fromStdString(line));
        QVERIFY2(match.hasMatch(), line.c_str());
        // The format names no zone, so Qt reads the text as local time. A stamp in UTC would miss
        // the window by the whole offset wherever that isn't zero.
        const QDateTime stamp =
            QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        QVERIFY2(stamp >= before && stamp <= after, line.c_str());
    }

    void recordLaysOutLevelSourceFunctionAndText_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<QByteArray>("expected");
        // Each named level, an unknown one, and the empty function (left out, as the manager writes them).
        QTest::addRow("debug") << kx::LoglevelDebug << QByteArray("f")
                               << QByteArray("[DEBUG] src/a.cpp:42 f - hi");
        QTest::addRow("info with function")
            << kx::LoglevelInfo << QByteArray("Cls::fn") << QByteArray("[INFO] src/a.cpp:42 Cls::fn - hi");
        // With no function its separating space goes too: "42 - hi", not two spaces before the
        // dash.
        QTest::addRow("info without function")
            << kx::LoglevelInfo << QByteArray() << QByteArray("[INFO] src/a.cpp:42 - hi");
        QTest::addRow("warning") << kx::LoglevelWarning << QByteArray()
                                 << QByteArray("[WARNING] src/a.cpp:42 - hi");
        QTest::addRow("error") << kx::LoglevelError << QByteArray()
                               << QByteArray("[ERROR] src/a.cpp:42 - hi");
        // A level without a name is still written, with its number in place of the name: 9 becomes
        // LEVEL9.
        QTest::addRow("unknown level") << 9 << QByteArray() << QByteArray("[LEVEL9] src/a.cpp:42 - hi");
    }

    void recordLaysOutLevelSourceFunctionAndText() {
        QFETCH(int, level);
        QFETCH(QByteArray, function);
        QFETCH(QByteArray, expected);
        // constData() of a null QByteArray points to an empty string, so the rows without a
        // function pass "" and not a null pointer.
        QCOMPARE(withoutTimestamp(kx::formatRecord("src/a.cpp", 42, level, function.constData(), "hi")),
                 expected);
    }

    void textIsEscapedToStayOnOneLine_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("escaped");
        // Line breaks and every other kind of control, the escape character itself, the ways bytes can fail
        // to be UTF-8, and valid text that must pass unchanged.
        QTest::addRow("newline") << QByteArray("a\nb") << QByteArray("a\\nb");
        QTest::addRow("carriage return") << QByteArray("a\r\nb") << QByteArray("a\\r\\nb");
        QTest::addRow("tab") << QByteArray("a\tb") << QByteArray("a\\tb");
        // The escape character has to be doubled, or a text holding a backslash and an "n" would
        // read the same as one holding a real newline.
        QTest::addRow("backslash") << QByteArray("a\\nb") << QByteArray("a\\\\nb");
        // The length is given because the constructor would otherwise stop at the zero byte and
        // test only "a". toStdString() keeps the byte on its way to the library.
        QTest::addRow("nul byte") << QByteArray("a\0b", 3) << QByteArray("a\\x00b");
        QTest::addRow("escape and delete") << QByteArray("\x1b[2J\x7f") << QByteArray("\\x1B[2J\\x7F");
        QTest::addRow("stray continuation byte") << QByteArray("a\x80z") << QByteArray("a\\x80z");
        QTest::addRow("invalid byte") << QByteArray("\xff") << QByteArray("\\xFF");
        QTest::addRow("truncated sequence") << QByteArray("\xe4\xb8") << QByteArray("\\xE4\\xB8");
        // C0 AF is a two-byte spelling of "/" (U+002F), which UTF-8 forbids. Each byte is escaped
        // by itself and the slash is not decoded.
        QTest::addRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\\xC0\\xAF");
        // These bytes would decode to U+D800, a surrogate, which is no character in UTF-8.
        QTest::addRow("surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("\\xED\\xA0\\x80");
        // Would decode to U+110000, one past the last code point, U+10FFFF.
        QTest::addRow("beyond unicode")
            << QByteArray("\xf4\x90\x80\x80") << QByteArray("\\xF4\\x90\\x80\\x80");
        QTest::addRow("next line control") << QByteArray("a\xc2\x85z") << QByteArray("a\\u0085z");
        QTest::addRow("line separator") << QByteArray("a\xe2\x80\xa8z") << QByteArray("a\\u2028z");
        // Format controls reorder or hide what a line shows: a right-to-left override turns "txt.exe" around,
        // isolates and marks do the same more quietly, others are invisible.
        QTest::addRow("right-to-left override") << QByteArray("a\xe2\x80\xae"
                                                              "exe.txt")
                                                << QByteArray("a\\u202Eexe.txt");
        QTest::addRow("left-to-right embedding") << QByteArray("\xe2\x80\xaa") << QByteArray("\\u202A");
        QTest::addRow("pop directional formatting") << QByteArray("\xe2\x80\xac") << QByteArray("\\u202C");
        QTest::addRow("first strong isolate") << QByteArray("\xe2\x81\xa8") << QByteArray("\\u2068");
        QTest::addRow("pop directional isolate") << QByteArray("\xe2\x81\xa9") << QByteArray("\\u2069");
        QTest::addRow("right-to-left mark") << QByteArray("\xe2\x80\x8f") << QByteArray("\\u200F");
        QTest::addRow("left-to-right mark") << QByteArray("\xe2\x80\x8e") << QByteArray("\\u200E");
        QTest::addRow("arabic letter mark") << QByteArray("\xd8\x9c") << QByteArray("\\u061C");
        QTest::addRow("zero width space") << QByteArray("\xe2\x80\x8b") << QByteArray("\\u200B");
        QTest::addRow("byte order mark") << QByteArray("\xef\xbb\xbf") << QByteArray("\\uFEFF");
        QTest::addRow("soft hyphen") << QByteArray("\xc2\xad") << QByteArray("\\u00AD");
        // A code point above FFFF takes a capital U and six digits: F3 A0 80 81 is U+E0001,
        // written \U0E0001.
        QTest::addRow("tag character") << QByteArray("\xf3\xa0\x80\x81") << QByteArray("\\U0E0001");
        // Around them, what is no format control passes: Arabic and Hebrew letters, the next code point.
        QTest::addRow("arabic and hebrew pass")
            << QByteArray("\xd8\xa7\xd7\x90\xe2\x81\xb0") << QByteArray("\xd8\xa7\xd7\x90\xe2\x81\xb0");
        // The emoji is a four-byte sequence like the tag character above, so what decides is the
        // kind of character and not its length.
        QTest::addRow("chinese passes")
            << QByteArray("撤回\xf0\x9f\x98\x80") << QByteArray("撤回\xf0\x9f\x98\x80");
        QTest::addRow("json passes") << QByteArray("{\"a\": \"b\"}") << QByteArray("{\"a\": \"b\"}");
    }

    void textIsEscapedToStayOnOneLine() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, escaped);
        const QByteArray line =
            withoutTimestamp(kx::formatRecord("a.cpp", 1, kx::LoglevelInfo, "", text.toStdString()));
        QCOMPARE(line, QByteArray("[INFO] a.cpp:1 - ") + escaped);
    }

    // A line break in the file or function name would split the record just as one in the text
    // would, so all three fields are held to the same escaping.
    void fileAndFunctionAreEscapedToo() {
        const QByteArray line =
            withoutTimestamp(kx::formatRecord("a\n.cpp", 3, kx::LoglevelInfo, "f\r\x01", "t"));
        QCOMPARE(line, QByteArray("[INFO] a\\n.cpp:3 f\\r\\x01 - t"));
    }

    void sinkReceivesTheRawFieldsOfARecord() {
        // The captured text keeps its real newline: escaping belongs to the written line, not to
        // the fields a sink gets.
        LogCapture sink;
        {
            kx::LogMessage message("dir/mgr.cpp", 77, kx::LoglevelWarning, "");
            message.stream() << "code: " << 5 << std::string(", line\nbreak");
            // Streaming only collects the text. The record goes out when the message is destroyed
            // at the end of the inner scope, which is why nothing has arrived yet.
            QVERIFY(sink.records().isEmpty());
        }
        QCOMPARE(sink.records().size(), 1);
        const LogCapture::Record record = sink.records().front();
        QCOMPARE(record.file, std::string("dir/mgr.cpp"));
        QCOMPARE(record.line, 77);
        QCOMPARE(record.level, kx::LoglevelWarning);
        QCOMPARE(record.function, std::string());
        QCOMPARE(record.text, std::string("code: 5, line\nbreak"));
    }

    void aSinkThatLogsItselfIsNotCalledAgainForThatRecord() {
        int calls = 0;
        // The sink logs from inside its own call. If that record came back to the sink, the calls
        // would nest without end; the count of 1 shows that only the outer record reached it.
        kx::setLogSink([&calls](const char*, int, int, const char*, const std::string&) {
            ++calls;
            kx::LogMessage("sink.cpp", 1, kx::LoglevelInfo, "").stream() << "written by the sink";
        });
        kx::LogMessage("a.cpp", 1, kx::LoglevelInfo, "").stream() << "outer";
        // The sink refers to the local counter, so it must be removed before this function
        // returns; cleanup() doesn't reset sinks.
        kx::setLogSink({});
        QCOMPARE(calls, 1);
    }

    void recordsAreAppendedToTheLogFileAsTheyEnd() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kx.log"));
        {
            // The inner scope closes this file, which puts the line on disk before the library
            // opens the same name.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("earlier line\n");
        }
        kx::setLogFile(path.toStdString());
        kx::LogMessage("a.cpp", 1, kx::LoglevelInfo, "").stream() << "first";
        // Flushed per record: readable while the library still holds the file.
        QCOMPARE(fileLines(path).size(), 2);
        // The newline in the text is written as an escape, so this record adds one line and the
        // total is 3, not 4.
        kx::LogMessage("a.cpp", 2, kx::LoglevelError, "").stream() << "second\nhalf";

        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QStringLiteral("earlier line"));
        QVERIFY2(lines.at(1).endsWith(QStringLiteral(" [INFO] a.cpp:1 - first")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).endsWith(QStringLiteral(" [ERROR] a.cpp:2 - second\\nhalf")),
                 qPrintable(lines.at(2)));

        // Back to standard error: the file is left alone.
        kx::setLogFile(std::string());
        kx::LogMessage("a.cpp", 3, kx::LoglevelInfo, "").stream() << "to stderr";
        QCOMPARE(fileLines(path).size(), 3);
    }

    void recordsFromManyThreadsStayWhole() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("threads.log"));
        kx::setLogFile(path.toStdString());
        // The pattern below takes one digit and the letters a to h, so it fits exactly 8 threads,
        // 0 to 7. The 2400 records of at most 245 bytes come to less than 600 KB, well under the
        // 16 MiB limit, so no rotation splits them over files.
        constexpr int threadCount = 8;
        constexpr int perThread = 300;
        std::vector<std::thread> threads;
        threads.reserve(threadCount);
        for (int t = 0; t < threadCount; ++t) {
            // The number is captured by value, because the loop changes its own while the threads
            // run.
            threads.emplace_back([t] {
                for (int i = 0; i < perThread; ++i)
                    kx::LogMessage("t.cpp", t, kx::LoglevelInfo, "").stream()
                        << std::string(200, char('a' + t)) << i;
            });
        }
        for (std::thread& thread : threads)
            thread.join();

        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), threadCount * perThread);
        // One letter followed by 199 repeats of it gives the 200 a thread wrote. Text of another
        // thread mixed in breaks the run or the end of the line.
        const QRegularExpression whole(QStringLiteral("\\[INFO\\] t\\.cpp:(\\d) - ([a-h])\\2{199}\\d+$"));
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = whole.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            // Ties the text to the head of its line: thread 2 writes line number 2 and the letter
            // c, and 'c' - 'a' is 2. A head from one thread with the text of another fails here.
            QCOMPARE(match.captured(2).at(0).unicode() - 'a', match.captured(1).toInt());
        }
    }

    void aPlantedLogNameIsRefusedAndLeftAlone_data() {
        QTest::addColumn<Planted>("planted");
        // What another local user can leave at a log's name in a shared folder: a link to a file of the
        // user's (a shell start-up file), a link where the log would make a file, a FIFO that would hold the
        // process (with and without a reader), a folder, a second name of a file of the user's, a file of
        // their own that they could read.
        QTest::addRow("symbolic link to a file of the user's") << Planted::LinkToFile;
        QTest::addRow("dangling symbolic link") << Planted::DanglingLink;
        QTest::addRow("FIFO without a reader") << Planted::FifoWithoutReader;
        QTest::addRow("FIFO with a reader") << Planted::FifoWithReader;
        QTest::addRow("folder") << Planted::Folder;
        QTest::addRow("hard link to a file of the user's") << Planted::HardLink;
        QTest::addRow("another user's file") << Planted::OtherOwner;
    }

    void aPlantedLogNameIsRefusedAndLeftAlone() {
        QFETCH(Planted, planted);
        // Giving a file away takes root. Only this row is skipped for other users; the rest still
        // run.
        if (planted == Planted::OtherOwner && ::geteuid() != 0)
            QSKIP("only root can make a file that belongs to another user");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kx.log"));
        const QByteArray name = QFile::encodeName(path);
        const QString victim = dir.filePath(QStringLiteral("profile"));
        const QString created = dir.filePath(QStringLiteral("made-through-the-link"));
        QVERIFY(writeFile(victim, "echo hello\n"));
        int reader = -1;
        switch (planted) {
        case Planted::LinkToFile:
            QVERIFY(QFile::link(victim, path));
            break;
        case Planted::DanglingLink:
            QVERIFY(QFile::link(created, path));
            break;
        case Planted::FifoWithoutReader:
            // A plain open for writing would wait here until a reader came, so a library that
            // opened it that way would hang the test.
            QCOMPARE(::mkfifo(name.constData(), 0666), 0);
            break;
        case Planted::FifoWithReader:
            QCOMPARE(::mkfifo(name.constData(), 0666), 0);
            // Non-blocking, or this open would itself wait for a writer. With a reader present
            // even a non-blocking open for writing succeeds, so the refusal has to come from the
            // type of file and not from a failed open.
            reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
            break;
        case Planted::Folder:
            QVERIFY(QDir().mkdir(path));
            break;
        case Planted::HardLink:
            QCOMPARE(::link(QFile::encodeName(victim).constData(), name.constData()), 0);
            break;
        case Planted::OtherOwner:
            QVERIFY(writeFile(path, "theirs\n"));
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
            // Open to everybody, so that the owner is what sets this file apart and not its
            // permissions.
            QCOMPARE(::chmod(name.constData(), 0666), 0);
            break;
        }

        QVERIFY(!kx::setLogFile(path.toStdString()));
        // Logging goes on after the refusal, to show that the record doesn't reach the refused
        // name by a later open either.
        kx::LogMessage("a.cpp", 1, kx::LoglevelInfo, "").stream() << "echo planted";
        // Checked for every row, though it matters most for the symbolic and the hard link,
        // through which a write would land in this file.
        QCOMPARE(fileBytes(victim), QByteArray("echo hello\n"));
        QVERIFY(!QFileInfo::exists(created));
        if (planted == Planted::Folder)
            QVERIFY(QDir(path).isEmpty());
        if (planted == Planted::OtherOwner)
            QCOMPARE(fileBytes(path), QByteArray("theirs\n"));
        // The descriptor doesn't block, so read tells the cases apart: 1 means a byte was written,
        // -1 that a writer still has the FIFO open, 0 that there is neither.
        if (reader >= 0) {
            char byte = 0;
            // Nothing written, and no writer left holding it open.
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
            ::close(reader);
        }
    }

    void aLogFileIsReadableByTheUserAlone() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("new.log"));
        // With no mask the mode of the new file is what the library itself asked for. The old mask
        // is put back before the result is checked, because a failing QVERIFY returns at once and
        // would leave it at 0 for later tests.
        const mode_t mask = ::umask(0);
        const bool opened = kx::setLogFile(path.toStdString());
        ::umask(mask);
        QVERIFY(opened);
        kx::LogMessage("a.cpp", 1, kx::LoglevelInfo, "").stream() << "first";
        QCOMPARE(modeOf(path), mode_t(0600));

        // A file of the user's from before, readable by all, keeps its records and is the user's alone.
        const QString older = dir.filePath(QStringLiteral("older.log"));
        QVERIFY(writeFile(older, "earlier line\n"));
        // Set outright, since the mode writeFile() leaves depends on the mask of whoever runs the
        // test.
        QCOMPARE(::chmod(QFile::encodeName(older).constData(), 0644), 0);
        QVERIFY(kx::setLogFile(older.toStdString()));
        kx::LogMessage("a.cpp", 2, kx::LoglevelInfo, "").stream() << "second";
        QCOMPARE(modeOf(older), mode_t(0600));
        QCOMPARE(fileLines(older).size(), 2);
        QCOMPARE(fileLines(older).first(), QStringLiteral("earlier line"));
    }

    void theLogFileIsNotHandedToChildProcesses() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("exec.log"));
        QVERIFY(kx::setLogFile(path.toStdString()));
        int held = 0;
        // On Linux this folder holds one link for each open descriptor of the process, pointing at
        // the file it has open.
        for (const QFileInfo& entry :
             QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System)) {
            if (entry.symLinkTarget() != path)
                continue;
            ++held;
            QFile info(QStringLiteral("/proc/self/fdinfo/") + entry.fileName());
            QVERIFY(info.open(QIODevice::ReadOnly));
            const QByteArray all = info.readAll();
            const int at = all.indexOf("flags:");
            QVERIFY(at >= 0);
            bool ok = false;
            // The value is octal and runs from behind the six characters of "flags:" to the end of
            // its line. With the label at 7 and the newline at 22, 9 characters are taken, for
            // example a tab and 02100001; trimming drops the tab.
            const int flags = all.mid(at + 6, all.indexOf('\n', at) - at - 6).trimmed().toInt(&ok, 8);
            QVERIFY(ok);
            QVERIFY2(flags & O_CLOEXEC, all.constData());
        }
        // Without this count the test would pass if no descriptor matched the path and the loop
        // checked nothing. It also shows that the library holds the file only once.
        QCOMPARE(held, 1);
    }

    void rotationKeepsTheLogWithinItsFiles_data() {
        QTest::addColumn<int>("kept");
        QTest::addRow("four kept files") << 4;
        QTest::addRow("one kept file") << 1;
        QTest::addRow("none kept: the file starts again") << 0;
    }

    void rotationKeepsTheLogWithinItsFiles() {
        QFETCH(int, kept);
        constexpr int maxBytes = 4096;
        constexpr int records = 500;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kx.log"));
        // Set before the file is opened, so the small limit covers its first record as well.
        kx::setLogFileLimit(maxBytes, kept);
        QVERIFY(kx::setLogFile(path.toStdString()));
        // About 110 bytes a record: over ten files' worth.
        for (int i = 0; i < records; ++i)
            kx::LogMessage("r.cpp", 1, kx::LoglevelInfo, "").stream()
                << "record " << i << " " << std::string(60, 'x');

        QStringList expected{QStringLiteral("kx.log")};
        for (int number = 1; number <= kept; ++number)
            expected.append(QStringLiteral("kx.log.%1").arg(number));
        // Hidden and system entries are listed too, so that a leftover helper file or a broken
        // link would show up as an extra name.
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(names, expected);

        // Oldest in the highest number; whole records, each file within its size, none lost between files.
        const QRegularExpression whole(QStringLiteral("\\[INFO\\] r\\.cpp:1 - record (\\d+) x{60}$"));
        // Stays -1 until the first surviving record is read. That one may have any number, since
        // the oldest files are gone; from then on each index must be one more than the last, also
        // across the step from one file to the next.
        int previous = -1;
        for (int number = kept; number >= 0; --number) {
            const QString file = number == 0 ? path : QStringLiteral("%1.%2").arg(path).arg(number);
            const QByteArray bytes = fileBytes(file);
            QVERIFY2(bytes.size() <= maxBytes, qPrintable(file));
            QVERIFY2(bytes.endsWith('\n'), qPrintable(file));
            for (const QString& line : fileLines(file)) {
                const QRegularExpressionMatch match = whole.match(line);
                QVERIFY2(match.hasMatch(), qPrintable(line));
                const int index = match.captured(1).toInt();
                QVERIFY2(previous < 0 || index == previous + 1, qPrintable(line));
                previous = index;
            }
        }
        // The last record written is number 499. Together with the unbroken count this shows that
        // only the oldest records were dropped.
        QCOMPARE(previous, records - 1);
        QVERIFY(fileBytes(path).size() > 0);
    }

    void rotationReplacesPlantedOlderNamesWithoutFollowingThem() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kx.log"));
        const QString victim = dir.filePath(QStringLiteral("profile"));
        QVERIFY(writeFile(victim, "echo hello\n"));
        QVERIFY(QFile::link(victim, path + QStringLiteral(".1")));
        QVERIFY(QFile::link(victim, path + QStringLiteral(".2")));
        // A record here is 142 bytes, so 7 fit in 1024 and 60 records fill more than eight files.
        // Both planted names are therefore replaced several times over.
        kx::setLogFileLimit(1024, 2);
        QVERIFY(kx::setLogFile(path.toStdString()));
        for (int i = 0; i < 60; ++i)
            kx::LogMessage("r.cpp", 1, kx::LoglevelInfo, "").stream() << std::string(100, 'z');

        QCOMPARE(fileBytes(victim), QByteArray("echo hello\n"));
        for (const QString& older : {path + QStringLiteral(".1"), path + QStringLiteral(".2")}) {
            // isFile() follows links and would accept a link to the victim, so the link itself is
            // ruled out first.
            const QFileInfo info(older);
            QVERIFY2(!info.isSymLink() && info.isFile(), qPrintable(older));
        }
    }

    void aRecordLongerThanTheFileIsCutToIt() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kx.log"));
        kx::setLogFileLimit(1024, 1);
        QVERIFY(kx::setLogFile(path.toStdString()));
        kx::LogMessage("r.cpp", 1, kx::LoglevelInfo, "").stream() << "before";
        kx::LogMessage("r.cpp", 2, kx::LoglevelInfo, "").stream() << std::string(5000, 'y');
        kx::LogMessage("r.cpp", 3, kx::LoglevelInfo, "").stream() << "after";

        // With one kept file, the long record first moves "before" to the older name and fills the
        // new file. "after" then moves the cut record to that name, which pushes "before" out.
        const QByteArray cut = fileBytes(path + QStringLiteral(".1"));
        // The newline counts towards the limit: 1023 bytes of the record and its line end make
        // 1024, so the cut record is still a finished line.
        QCOMPARE(cut.size(), 1024);
        QVERIFY(cut.endsWith("yyy\n"));
        QCOMPARE(fileLines(path).size(), 1);
        QVERIFY(fileLines(path).first().endsWith(QStringLiteral("r.cpp:3 - after")));
    }

    // A device is no regular file, yet this one must be accepted where a FIFO or folder is
    // refused. Nothing can be read back from it, so the result of opening it is the check.
    void theNullDeviceTakesTheRecords() {
        // The benchmarks and fuzz targets drop their records this way.
        QVERIFY(kx::setLogFile("/dev/null"));
        kx::LogMessage("a.cpp", 1, kx::LoglevelInfo, "").stream() << "dropped";
    }
};

// Makes a main() with a core application only, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_KxLog2)
#include "tst_kxlog2.moc"
