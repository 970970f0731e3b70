/*
 * Checks the exact bytes that CsvWriter builds from a list of records, and what is left on disk
 * when they cannot be written. Records go through bytesOf, which joins them with the header into
 * one byte array, and then through write, which reports a failure by its return value and an error
 * text. Slots ending in _data fill a table, and Qt Test runs the slot of the matching name once
 * per row. The tests that touch the disk work in their own temporary directory, so no run sees
 * files of another.
 */
#include "coinnoteinfo.h"
#include "csvwriter.h"
#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tests spell out the first line as name,id,coins,message, so a change of text or order here
// must be made there too.
const QStringList header{QStringLiteral("name"), QStringLiteral("id"), QStringLiteral("coins"),
                         QStringLiteral("message")};

CoinNoteInfo payer(const QString& name, int userId, int coins, const QString& msg) {
    CoinNoteInfo info;
    info.msgId = QStringLiteral("m");
    info.userName = name;
    info.userId = userId;
    info.coins = coins;
    info.msg = msg;
    return info;
}

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// only with bytes that are not empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_CsvWriter : public QObject {
    Q_OBJECT

private slots:
    void hostileTextsBecomePlainCells_data();
    void hostileTextsBecomePlainCells();
    void fileIsUtf8WithAByteOrderMarkAndCrLfLines();
    void failedWriteLeavesNoHalfFile_data();
    void failedWriteLeavesNoHalfFile();
};

void tst_CsvWriter::hostileTextsBecomePlainCells_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("coins");
    QTest::addColumn<QString>("message");
    // Holds the record's line without its line end; the test adds the byte order mark, the header
    // line and CR LF. The 7 in each row is the user id the test passes.
    QTest::addColumn<QByteArray>("line");

    // What a viewer may write to break the file's columns or to run in a spreadsheet, and what stays as it
    // is: a formula sign anywhere but first, an apostrophe first, Chinese, emoji, combining marks. The name
    // and the message are always quoted (a spreadsheet may then read them as text whatever they look like);
    // the numbers only when a server sends one that starts like a formula.
    QTest::addRow("plain") << "Ann" << 5 << "hi" << QByteArray(R"("Ann",7,5,"hi")");
    QTest::addRow("comma") << "A, B" << 5 << "x,y" << QByteArray(R"("A, B",7,5,"x,y")");
    // The message is a single quote and comes out as four: the outer pair, and the one inside
    // doubled.
    QTest::addRow("quotes doubled") << "say \"hi\"" << 5 << "\"" << QByteArray(R"("say ""hi""",7,5,"""")");
    QTest::addRow("line breaks kept inside quotes")
        << "Ann" << 5 << "one\ntwo\r\nthree" << QByteArray("\"Ann\",7,5,\"one\ntwo\r\nthree\"");
    // The raw string needs its own delimiter, csv, because the expected text contains a closing
    // bracket followed by a quote, which would end a plain one early.
    QTest::addRow("formula") << "=1+1" << 5 << "=HYPERLINK(\"http://x.invalid\",\"y\")"
                             << QByteArray(R"csv("'=1+1",7,5,"'=HYPERLINK(""http://x.invalid"",""y"")")csv");
    QTest::addRow("plus") << "+1" << 5 << "+cmd|' /C calc'!A0"
                          << QByteArray(R"("'+1",7,5,"'+cmd|' /C calc'!A0")");
    QTest::addRow("minus") << "-2" << 5 << "-1+1" << QByteArray(R"("'-2",7,5,"'-1+1")");
    QTest::addRow("at") << "@SUM(A1)" << 5 << "@x" << QByteArray(R"csv("'@SUM(A1)",7,5,"'@x")csv");
    // Escaped literals here, since a raw string would keep \t as a backslash and a letter.
    QTest::addRow("tab") << "\t=1" << 5 << "\tx" << QByteArray("\"'\t=1\",7,5,\"'\tx\"");
    QTest::addRow("carriage return first") << "Ann" << 5 << "\r=1" << QByteArray("\"Ann\",7,5,\"'\r=1\"");
    // The number gets the apostrophe but no quotes: -3 becomes '-3.
    QTest::addRow("negative coins from a server") << "Ann" << -3 << "hi" << QByteArray(R"("Ann",7,'-3,"hi")");
    QTest::addRow("formula sign later stays") << "a=b" << 5 << "1+1=2" << QByteArray(R"("a=b",7,5,"1+1=2")");
    QTest::addRow("apostrophe first stays") << "'quoted" << 5 << "'" << QByteArray(R"("'quoted",7,5,"'")");
    QTest::addRow("space before a sign stays") << " =1" << 5 << " -1" << QByteArray(R"(" =1",7,5," -1")");
    QTest::addRow("number-like texts") << "0123" << 5 << "1e5" << QByteArray(R"("0123",7,5,"1e5")");
    QTest::addRow("empty") << "" << 0 << "" << QByteArray(R"("",7,0,"")");
    QTest::addRow("Chinese and emoji") << "星河漫游者" << 8888 << "主播好🎉"
                                       << QString::fromUtf8("\"星河漫游者\",7,8888,\"主播好🎉\"").toUtf8();
    // The marks must come out as separate code points: a followed by U+0308 may not be merged into
    // one composed letter.
    QTest::addRow("combining marks") << QString::fromUtf8("e\u0301\u0301") << 1
                                     << QString::fromUtf8("a\u0308")
                                     << QString::fromUtf8("\"e\u0301\u0301\",7,1,\"a\u0308\"").toUtf8();
}

void tst_CsvWriter::hostileTextsBecomePlainCells() {
    QFETCH(QString, name);
    QFETCH(int, coins);
    QFETCH(QString, message);
    QFETCH(QByteArray, line);
    const QByteArray bytes = CsvWriter::bytesOf({payer(name, 7, coins, message)}, header);
    QCOMPARE(bytes, QByteArray("\xEF\xBB\xBF") + "name,id,coins,message\r\n" + line + "\r\n");
}

void tst_CsvWriter::fileIsUtf8WithAByteOrderMarkAndCrLfLines() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    const QList<CoinNoteInfo> records{payer(QStringLiteral("星河"), 1, 10, QStringLiteral("你好")),
                                      payer(QStringLiteral("Bob"), 2, 20, QStringLiteral("hi"))};
    QString error;
    QVERIFY(CsvWriter::write(path, CsvWriter::bytesOf(records, header), error));
    QVERIFY(error.isEmpty());
    QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF") + "name,id,coins,message\r\n" +
                                QString::fromUtf8("\"星河\",1,10,\"你好\"").toUtf8() +
                                "\r\n\"Bob\",2,20,\"hi\"\r\n");
    // Hidden files are listed too, so a leftover temporary file with a dot name would also fail
    // this.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.csv"});
}

void tst_CsvWriter::failedWriteLeavesNoHalfFile_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("existing");

    // The folder missing, the name a folder, and a disk that fills in the middle of the file, each over
    // no file and over one from before.
    QTest::addRow("no such folder") << "missing/list.csv" << false;
    QTest::addRow("a folder of that name") << "folder" << false;
    QTest::addRow("disk full half way") << "list.csv" << false;
    QTest::addRow("disk full half way over a file from before") << "list.csv" << true;
}

void tst_CsvWriter::failedWriteLeavesNoHalfFile() {
    QFETCH(QString, where);
    QFETCH(bool, existing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Made for every row, though only one row writes to that name; the listing at the end asks for
    // files alone and so does not count it.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString path = dir.filePath(where);
    // The block closes the file, and so flushes it, before the write under test begins.
    if (existing) {
        QFile before(path);
        QVERIFY(before.open(QIODevice::WriteOnly));
        before.write("before\r\n");
    }
    QList<CoinNoteInfo> records;
    for (int i = 0; i < 2000; ++i)
        records.append(payer(QStringLiteral("viewer %1").arg(i), i, i, QString(100, QLatin1Char('x'))));
    const QByteArray bytes = CsvWriter::bytesOf(records, header);
    // The messages alone give 2000 * 100 = 200000 bytes, well over the 65536 allowed below, so the
    // limit is met partway through the data.
    QVERIFY(bytes.size() > 200000);

    QString error;
    bool written = true;
    {
        // The limit object lives only in this block, around the write alone; the checks and the
        // reading back come after it is destroyed.
        FileSizeLimit limit(64 * 1024);
        written = CsvWriter::write(path, bytes, error);
    }
    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    // An earlier file must keep its old content byte for byte. Otherwise the check is isFile
    // rather than exists, because in one row a folder rightly stands at that path.
    if (existing)
        QCOMPARE(readAll(path), QByteArray("before\r\n"));
    else
        QVERIFY(!QFileInfo(path).isFile());
    // Nothing beside it either: the partial file is gone.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, existing ? QStringList{"list.csv"} : QStringList{});
}

QTEST_GUILESS_MAIN(tst_CsvWriter)
#include "tst_csvwriter.moc"
