/*
 * Checks which records a typed search finds, as a table of name, message, query and expected
 * answer. For each row a record is filled with the name and message, its key and the query's key
 * are made separately, and the match between the two is compared with the expected answer. Rows
 * that expect false matter as much as the others: they fail if the folding or the joining of texts
 * becomes too loose.
 */
#include "coinnoteinfo.h"
#include "searchkey.h"

#include <QTest>

class tst_SearchKey : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with the test by the _data suffix, so the two must be renamed together.
    void queryMatchesTheShownNameAndMessage_data();
    void queryMatchesTheShownNameAndMessage();
};

void tst_SearchKey::queryMatchesTheShownNameAndMessage_data() {
    // QFETCH looks columns up by name and type, so both must agree with the test body.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("matches");

    // Case, the scripts streamers see (Chinese, emoji, letters with marks composed or not, full width), the
    // row's cut and its plain text, and the seam between name and message.
    QTest::addRow("name, other case") << "Alice"
                                      << "hi"
                                      << "aLICE" << true;
    QTest::addRow("message, other case") << "a"
                                         << "Thank YOU"
                                         << "thank you" << true;
    // Case folding takes Σ, σ and ς all to σ, while lower-casing may leave a word's last letter as
    // ς.
    QTest::addRow("Greek final sigma folds") << "ΟΔΟΣ"
                                             << ""
                                             << "οδοσ" << true;
    QTest::addRow("Chinese in the message") << "小明"
                                            << "谢谢主播的直播"
                                            << "主播" << true;
    // The query starts at the name's second character, so a match on beginnings alone would fail.
    QTest::addRow("Chinese name") << "小明同学"
                                  << "hi"
                                  << "明同" << true;
    QTest::addRow("emoji") << "a"
                           << "gift \U0001F389 now"
                           << "\U0001F389" << true;
    QTest::addRow("emoji with skin tone") << "a"
                                          << "\U0001F44D\U0001F3FD ok"
                                          << "\U0001F44D\U0001F3FD" << true;
    // One side holds U+00E9, the other e and U+0301; they meet only if both are brought to one
    // normal form.
    QTest::addRow("typed with a combining mark, shown composed") << "Caf\u00E9"
                                                                 << ""
                                                                 << "cafe\u0301" << true;
    QTest::addRow("typed composed, shown with a combining mark") << ""
                                                                 << "cafe\u0301 au lait"
                                                                 << "CAF\u00C9" << true;
    // Canonical normalization leaves full-width letters alone; a compatibility mapping is needed
    // before ABC can fold to abc.
    QTest::addRow("full-width letters") << "\uFF21\uFF22\uFF23"
                                        << ""
                                        << "abc" << true;
    QTest::addRow("spaces around the query") << "Bob"
                                             << ""
                                             << "  bob " << true;
    // Trimmed, this query is empty, and an empty query keeps every record.
    QTest::addRow("spaces only match every record") << "Bob"
                                                    << ""
                                                    << "   " << true;
    QTest::addRow("markup is plain text") << "a"
                                          << "<b>bold</b>"
                                          << "<b>" << true;
    // The query crosses from the text into the closing tag, so rendering to "bold" first would
    // lose it.
    QTest::addRow("markup is not rendered first") << "a"
                                                  << "<b>bold</b>"
                                                  << "bold</" << true;
    // The message has 504 characters, with "tail" at 500 to 503, past the cut.
    QTest::addRow("the cut part of a long message is not shown") << "a" << QString(500, 'x') + "tail"
                                                                 << "tail" << false;
    QTest::addRow("the shown part of a long message") << "a"
                                                      << "head" + QString(500, 'x') << "head" << true;
    // Joined with nothing between, the two would read "abcd" and hold "bc".
    QTest::addRow("no match spans name and message") << "ab"
                                                     << "cd"
                                                     << "bc" << false;
    QTest::addRow("no match") << "Bob"
                              << "hello"
                              << "zz" << false;
    // Keys left decomposed would hold "cafe" followed by the mark, and this query would wrongly
    // match.
    QTest::addRow("the letter without its mark is another letter") << "Caf\u00E9"
                                                                   << ""
                                                                   << "cafe" << false;
}

void tst_SearchKey::queryMatchesTheShownNameAndMessage() {
    QFETCH(QString, name);
    QFETCH(QString, msg);
    QFETCH(QString, query);
    QFETCH(bool, matches);

    CoinNoteInfo info;
    info.userName = name;
    info.msg = msg;
    QCOMPARE(SearchKey::matches(SearchKey::ofRecord(info), SearchKey::ofQuery(query)), matches);
}

// Runs on QCoreApplication, so making and matching keys must not need fonts or widgets.
QTEST_GUILESS_MAIN(tst_SearchKey)
#include "tst_searchkey.moc"
