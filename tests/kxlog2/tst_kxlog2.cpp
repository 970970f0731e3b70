#include "kxlog2.h"
#include "logcapture.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <string>
#include <thread>
#include <vector>

namespace {

QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString content = QString::fromUtf8(file.readAll());
    if (content.endsWith(QLatin1Char('\n')))
        content.chop(1);
    return content.isEmpty() ? QStringList() : content.split(QLatin1Char('\n'));
}

// Everything after the timestamp, which is checked on its own.
QByteArray withoutTimestamp(const std::string& line) {
    return QByteArray::fromStdString(line).mid(24);
}

} // namespace

class tst_KxLog2 : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { kx::setLogFile(std::string()); }

    void recordStartsWithTheLocalTimeInMilliseconds() {
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        const std::string line = kx::formatRecord("a.cpp", 1, kx::LoglevelInfo, "", "x");
        const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) "))
                .match(QString::fromStdString(line));
        QVERIFY2(match.hasMatch(), line.c_str());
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
        QTest::addRow("info without function")
            << kx::LoglevelInfo << QByteArray() << QByteArray("[INFO] src/a.cpp:42 - hi");
        QTest::addRow("warning") << kx::LoglevelWarning << QByteArray()
                                 << QByteArray("[WARNING] src/a.cpp:42 - hi");
        QTest::addRow("error") << kx::LoglevelError << QByteArray()
                               << QByteArray("[ERROR] src/a.cpp:42 - hi");
        QTest::addRow("unknown level") << 9 << QByteArray() << QByteArray("[LEVEL9] src/a.cpp:42 - hi");
    }

    void recordLaysOutLevelSourceFunctionAndText() {
        QFETCH(int, level);
        QFETCH(QByteArray, function);
        QFETCH(QByteArray, expected);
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
        QTest::addRow("backslash") << QByteArray("a\\nb") << QByteArray("a\\\\nb");
        QTest::addRow("nul byte") << QByteArray("a\0b", 3) << QByteArray("a\\x00b");
        QTest::addRow("escape and delete") << QByteArray("\x1b[2J\x7f") << QByteArray("\\x1B[2J\\x7F");
        QTest::addRow("stray continuation byte") << QByteArray("a\x80z") << QByteArray("a\\x80z");
        QTest::addRow("invalid byte") << QByteArray("\xff") << QByteArray("\\xFF");
        QTest::addRow("truncated sequence") << QByteArray("\xe4\xb8") << QByteArray("\\xE4\\xB8");
        QTest::addRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\\xC0\\xAF");
        QTest::addRow("surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("\\xED\\xA0\\x80");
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
        QTest::addRow("tag character") << QByteArray("\xf3\xa0\x80\x81") << QByteArray("\\U0E0001");
        // Around them, what is no format control passes: Arabic and Hebrew letters, the next code point.
        QTest::addRow("arabic and hebrew pass")
            << QByteArray("\xd8\xa7\xd7\x90\xe2\x81\xb0") << QByteArray("\xd8\xa7\xd7\x90\xe2\x81\xb0");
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

    void fileAndFunctionAreEscapedToo() {
        const QByteArray line =
            withoutTimestamp(kx::formatRecord("a\n.cpp", 3, kx::LoglevelInfo, "f\r\x01", "t"));
        QCOMPARE(line, QByteArray("[INFO] a\\n.cpp:3 f\\r\\x01 - t"));
    }

    void sinkReceivesTheRawFieldsOfARecord() {
        LogCapture sink;
        {
            kx::LogMessage message("dir/mgr.cpp", 77, kx::LoglevelWarning, "");
            message.stream() << "code: " << 5 << std::string(", line\nbreak");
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
        kx::setLogSink([&calls](const char*, int, int, const char*, const std::string&) {
            ++calls;
            kx::LogMessage("sink.cpp", 1, kx::LoglevelInfo, "").stream() << "written by the sink";
        });
        kx::LogMessage("a.cpp", 1, kx::LoglevelInfo, "").stream() << "outer";
        kx::setLogSink({});
        QCOMPARE(calls, 1);
    }

    void recordsAreAppendedToTheLogFileAsTheyEnd() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kx.log"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("earlier line\n");
        }
        kx::setLogFile(path.toStdString());
        kx::LogMessage("a.cpp", 1, kx::LoglevelInfo, "").stream() << "first";
        // Flushed per record: readable while the library still holds the file.
        QCOMPARE(fileLines(path).size(), 2);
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
        constexpr int threadCount = 8;
        constexpr int perThread = 300;
        std::vector<std::thread> threads;
        threads.reserve(threadCount);
        for (int t = 0; t < threadCount; ++t) {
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
        const QRegularExpression whole(QStringLiteral("\\[INFO\\] t\\.cpp:(\\d) - ([a-h])\\2{199}\\d+$"));
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = whole.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            QCOMPARE(match.captured(2).at(0).unicode() - 'a', match.captured(1).toInt());
        }
    }
};

QTEST_GUILESS_MAIN(tst_KxLog2)
#include "tst_kxlog2.moc"
