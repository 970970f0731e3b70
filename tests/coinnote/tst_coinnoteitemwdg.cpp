#include "coinnoteitemwdg.h"
#include "kxstylesheet.h"
#include "ui_coinnoteitemwdg.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// A row inside a widget that carries the window's stylesheet, as in the dialog, so fonts and the message
// bubble's padding are the real ones when the row measures itself.
class StyledRow {
public:
    StyledRow() {
        applyStyleSheet(&host, QStringLiteral(":/default/CoinNote.qss"), true);
        row = new CoinNoteItemWdg(&host);
    }

    QWidget host;
    CoinNoteItemWdg* row = nullptr;
};

class TestCoinNoteItemWdg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void longMessageIsCutToFourHundredUnits_data();
    void longMessageIsCutToFourHundredUnits();
    void coinsAreWholeNumbersGroupedByTheDefaultLocale_data();
    void coinsAreWholeNumbersGroupedByTheDefaultLocale();
    void nameAndMessageThatLookLikeHtmlShowLiterally_data();
    void nameAndMessageThatLookLikeHtmlShowLiterally();
    void heightFitsTheWrappedMessage();
    void deleteClickCarriesTheStoredId_data();
    void deleteClickCarriesTheStoredId();
};

void TestCoinNoteItemWdg::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestCoinNoteItemWdg::longMessageIsCutToFourHundredUnits_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // The limit on both sides, and a surrogate pair on each side of the cut: a pair that would be split
    // moves out whole, a pair that ends exactly at the cut stays whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString a400(400, QLatin1Char('a'));
    QTest::addRow("empty") << QString() << QString();
    QTest::addRow("400 units shown whole") << a400 << a400;
    QTest::addRow("401 units cut to 397 and dots")
        << QString(401, QLatin1Char('a')) << QString(397, QLatin1Char('a')) + QStringLiteral("...");
    QTest::addRow("emoji split by the cut moves out")
        << QString(396, QLatin1Char('a')) + emoji + QString(10, QLatin1Char('b'))
        << QString(396, QLatin1Char('a')) + QStringLiteral("...");
    QTest::addRow("emoji ending at the cut stays")
        << QString(395, QLatin1Char('a')) + emoji + QString(10, QLatin1Char('b'))
        << QString(395, QLatin1Char('a')) + emoji + QStringLiteral("...");
}

void TestCoinNoteItemWdg::longMessageIsCutToFourHundredUnits() {
    QFETCH(QString, message);
    QFETCH(QString, shown);

    StyledRow f;
    f.row->setItemData(QString(), QStringLiteral("viewer"), message, 1);

    const QString text = f.row->form()->lbMsg->text();
    QCOMPARE(text, shown);
    QVERIFY(text.size() <= 400);
    QVERIFY(text.isEmpty() || !text.at(text.size() - 1).isHighSurrogate());
}

void TestCoinNoteItemWdg::coinsAreWholeNumbersGroupedByTheDefaultLocale_data() {
    QTest::addColumn<double>("coins");
    QTest::addColumn<QString>("amount");

    QTest::addRow("zero") << 0.0 << QStringLiteral("0");
    QTest::addRow("below a thousand") << 999.0 << QStringLiteral("999");
    QTest::addRow("grouped") << 12345.0 << QStringLiteral("12,345");
    QTest::addRow("largest int") << 2147483647.0 << QStringLiteral("2,147,483,647");
}

void TestCoinNoteItemWdg::coinsAreWholeNumbersGroupedByTheDefaultLocale() {
    QFETCH(double, coins);
    QFETCH(QString, amount);

    StyledRow f;
    f.row->setItemData(QString(), QStringLiteral("viewer"), QStringLiteral("hi"), coins);

    // The amount sits in the coin template, after the non-breaking space.
    const QString expected =
        QStringLiteral("<table width=\"100%\" ><tr><td><p><img src=\":/default/Gold.svg\"/></p></td>"
                       "<td style=\" vertical-align:middle;\"><p><span style=\"font-size:11px;"
                       "color:#E6ffffff;\">&nbsp;%1</span></p></td></tr></table>")
            .arg(amount);
    QLabel* coin = f.row->form()->lbCoin;
    QCOMPARE(coin->text(), expected);
    QVERIFY(coin->textFormat() != Qt::PlainText);
}

void TestCoinNoteItemWdg::nameAndMessageThatLookLikeHtmlShowLiterally_data() {
    QTest::addColumn<QString>("text");

    // Markup, a picture that would be loaded, a link and an entity: none may be interpreted.
    QTest::addRow("bold") << QStringLiteral("<b>big</b>");
    QTest::addRow("picture") << QStringLiteral("<img src=\"file:///etc/hostname\" width=400>");
    QTest::addRow("link") << QStringLiteral("<a href=\"http://example.invalid\">click</a>");
    QTest::addRow("entity") << QStringLiteral("&lt;3 &amp; more");
}

void TestCoinNoteItemWdg::nameAndMessageThatLookLikeHtmlShowLiterally() {
    QFETCH(QString, text);

    StyledRow f;
    f.row->setItemData(QString(), text, text, 5);

    // A long name is elided to the room before the delete button; it shows whole in its tooltip.
    QLabel* name = f.row->form()->lbUserName;
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(name->toolTip(), text);
    QVERIFY(name->text() == text || text.startsWith(name->text().chopped(1)));
    QCOMPARE(f.row->form()->lbMsg->textFormat(), Qt::PlainText);
    QCOMPARE(f.row->form()->lbMsg->text(), text);
}

void TestCoinNoteItemWdg::heightFitsTheWrappedMessage() {
    StyledRow empty;
    empty.row->setItemData(QString(), QStringLiteral("viewer"), QString(), 1);
    QVERIFY(empty.row->height() >= 70);

    StyledRow shortMsg;
    shortMsg.row->setItemData(QString(), QStringLiteral("viewer"), QStringLiteral("hello"), 1);
    StyledRow longMsg;
    longMsg.row->setItemData(QString(), QStringLiteral("viewer"),
                             QStringLiteral("wrapping words ").repeated(40), 1);
    QVERIFY(longMsg.row->height() > shortMsg.row->height());

    // Margins 4 + 4, the 42 px head, spacing 3 and the bubble at its fixed 390 width: no more, no less.
    QLabel* bubble = longMsg.row->form()->lbMsg;
    QCOMPARE(longMsg.row->height(), 4 + 42 + 3 + bubble->heightForWidth(390) + 4);
    QVERIFY(bubble->heightForWidth(390) > 3 * bubble->fontMetrics().lineSpacing());
}

void TestCoinNoteItemWdg::deleteClickCarriesTheStoredId_data() {
    QTest::addColumn<bool>("setId");
    QTest::addColumn<QString>("id");

    QTest::addRow("before setMsgId") << false << QString();
    QTest::addRow("after setMsgId") << true << QStringLiteral("msg-17");
}

void TestCoinNoteItemWdg::deleteClickCarriesTheStoredId() {
    QFETCH(bool, setId);
    QFETCH(QString, id);

    StyledRow f;
    // A picture that is not downloaded yet: the row still shows and works.
    f.row->setItemData(QStringLiteral("/nonexistent/avatar.png"), QStringLiteral("viewer"),
                       QStringLiteral("hi"), 1);
    if (setId)
        f.row->setMsgId(id);
    f.host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.host));

    QSignalSpy spy(f.row, &CoinNoteItemWdg::sglDeleteItem);
    QTest::mouseClick(f.row->form()->btnDelete, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), id);
    // The row neither hides nor removes itself.
    QVERIFY(f.row->isVisible());
}

QTEST_MAIN(TestCoinNoteItemWdg)
#include "tst_coinnoteitemwdg.moc"
