#include "coinnoteitemwdg.h"
#include "kxstylesheet.h"
#include "kxwraplabel.h"
#include "namedpart.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

namespace {

// Text is near-white on the bubble's and the window's dark grey; anything this light is a glyph.
bool isGlyph(const QColor& c) {
    return c.lightness() > 120;
}

int glyphPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += isGlyph(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// The bands of rows holding glyphs inside area: one per line of text where lines do not touch.
int glyphBands(const QImage& image, const QRect& area) {
    int bands = 0;
    bool inBand = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const bool ink = glyphPixels(image, QRect(area.left(), y, area.width(), 1)) > 0;
        bands += ink && !inBand ? 1 : 0;
        inBand = ink;
    }
    return bands;
}

// The lowest row of glyph pixels inside area, or -1.
int lowestGlyphRow(const QImage& image, const QRect& area) {
    const QRect r = area.intersected(image.rect());
    for (int y = r.bottom(); y >= r.top(); --y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (isGlyph(image.pixelColor(x, y)))
                return y;
    return -1;
}

// Words whose wrap at the bubble's width takes one line more than at 2 px wider: the kind of text that a
// row measured at the wrong width shows with its last line cut.
QString textWrappingDifferentlyTwoPixelsWider(const KxWrapLabel* bubble) {
    const int width = bubble->maximumWidth();
    // Word lengths from a fixed pseudo-random sequence, so the same text is found on every run.
    quint32 state = 12345;
    for (int attempt = 0; attempt < 5000; ++attempt) {
        QString text;
        for (int word = 0; word < 30; ++word) {
            state = state * 1103515245u + 12345u;
            text += QString(1 + int((state >> 16) % 9), QLatin1Char('a' + int((state >> 8) % 26))) +
                    QLatin1Char(' ');
        }
        if (bubble->heightForText(text, width) > bubble->heightForText(text, width + 2))
            return text;
    }
    return QString();
}

// The text a tooltip shows for tip: Qt takes it as rich text whenever it looks like markup.
QString toolTipAsShown(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace

// A row inside a widget that carries the window's stylesheet, as in the dialog, so fonts and the message
// bubble's padding are the real ones when the row measures itself.
class StyledRow {
public:
    StyledRow() {
        applyStyleSheet(&host, QStringLiteral(":/default/CoinNote.qss"), true);
        // The dialog's dark background, so the row's pictures read as the streamer sees them.
        host.setObjectName(QStringLiteral("host"));
        host.setStyleSheet(host.styleSheet() + QStringLiteral("QWidget#host{background:#202123;}"));
        row = new CoinNoteItemWdg(&host);
    }

    // The row's parts by their object names.
    KxWrapLabel* message() const { return namedPart<KxWrapLabel>(row, "lbMsg"); }
    QLabel* userName() const { return namedPart<QLabel>(row, "lbUserName"); }
    QLabel* coin() const { return namedPart<QLabel>(row, "lbCoin"); }
    QWidget* info() const { return namedPart<QWidget>(row, "wdgInfo"); }
    KxPicBtn* deleteButton() const { return namedPart<KxPicBtn>(row, "btnDelete"); }

    // Shown and laid out, then painted as it is on screen, over the window's background; the row sits at
    // the host's origin, so row and host coordinates are the same.
    QImage shownImage(int width = 428) {
        host.resize(width, row->height());
        host.show();
        if (!QTest::qWaitForWindowExposed(&host))
            return QImage();
        return host.grab().toImage();
    }

    QWidget host;
    CoinNoteItemWdg* row = nullptr;
};

class tst_CoinNoteItemWdg : public QObject {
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
    void measuredHeightIsTheRowsHeightAndNoTextIsCut_data();
    void measuredHeightIsTheRowsHeightAndNoTextIsCut();
    void longNameLeavesTheDeleteButtonWholeAndClickable_data();
    void longNameLeavesTheDeleteButtonWholeAndClickable();
    void nameAndAmountShareOneBaselineInsideTheStrip();
    void rowAndItsButtonTellAssistiveTechnologyWhatTheyShow();
    void deleteClickCarriesTheStoredId_data();
    void deleteClickCarriesTheStoredId();
    void refilledRowLooksLikeAFreshOne_data();
    void refilledRowLooksLikeAFreshOne();
    void coinShowsAsTheRichTextLabelItReplaced_data();
    void coinShowsAsTheRichTextLabelItReplaced();
    void refillParsesNoCoinDocument();
    void formsGeometryIsWhereAShownRowHasItsParts();
};

void tst_CoinNoteItemWdg::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_CoinNoteItemWdg::longMessageIsCutToFourHundredUnits_data() {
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
    // Sequences of several code points are one character to a reader: a flag (two regional indicators) or a
    // family joined by zero-width joiners is never split by the cut.
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    QTest::addRow("flag split by the cut moves out")
        << QString(394, QLatin1Char('a')) + flag + QString(10, QLatin1Char('b'))
        << QString(394, QLatin1Char('a')) + QStringLiteral("...");
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    QTest::addRow("joined family split by the cut moves out")
        << QString(390, QLatin1Char('a')) + family + QString(10, QLatin1Char('b'))
        << QString(390, QLatin1Char('a')) + QStringLiteral("...");
    // A letter with a thousand combining marks keeps sixteen code points; what follows is cut.
    QTest::addRow("combining marks held to sixteen code points")
        << QStringLiteral("x") + QString(1000, QChar(0x0301)) + QStringLiteral("y")
        << QStringLiteral("x") + QString(15, QChar(0x0301)) + QStringLiteral("y...");
}

void tst_CoinNoteItemWdg::longMessageIsCutToFourHundredUnits() {
    QFETCH(QString, message);
    QFETCH(QString, shown);

    StyledRow f;
    f.row->setItemData(QString(), QStringLiteral("viewer"), message, 1);

    const QString text = f.message()->text();
    QCOMPARE(text, shown);
    QVERIFY(text.size() <= 400);
    QVERIFY(text.isEmpty() || !text.at(text.size() - 1).isHighSurrogate());
}

void tst_CoinNoteItemWdg::coinsAreWholeNumbersGroupedByTheDefaultLocale_data() {
    QTest::addColumn<double>("coins");
    QTest::addColumn<QString>("amount");

    QTest::addRow("zero") << 0.0 << QStringLiteral("0");
    QTest::addRow("below a thousand") << 999.0 << QStringLiteral("999");
    QTest::addRow("grouped") << 12345.0 << QStringLiteral("12,345");
    QTest::addRow("largest int") << 2147483647.0 << QStringLiteral("2,147,483,647");
}

void tst_CoinNoteItemWdg::coinsAreWholeNumbersGroupedByTheDefaultLocale() {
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
    QLabel* coin = f.coin();
    QCOMPARE(coin->text(), expected);
    QVERIFY(coin->textFormat() != Qt::PlainText);
}

void tst_CoinNoteItemWdg::nameAndMessageThatLookLikeHtmlShowLiterally_data() {
    QTest::addColumn<QString>("text");

    // Markup, a picture that would be loaded, a link and an entity: none may be interpreted.
    QTest::addRow("bold") << QStringLiteral("<b>big</b>");
    QTest::addRow("picture") << QStringLiteral("<img src=\"file:///etc/hostname\" width=400>");
    QTest::addRow("link") << QStringLiteral("<a href=\"http://example.invalid\">click</a>");
    QTest::addRow("entity") << QStringLiteral("&lt;3 &amp; more");
    // Markup that costs seconds or gigabytes to lay out when a tooltip takes it as rich text.
    QTest::addRow("nested tables") << QStringLiteral("<table><tr><td>").repeated(4);
    QTest::addRow("huge table") << QStringLiteral("<table width=100000 height=100000><td>x");
    QTest::addRow("fake notice") << QStringLiteral("<img src=\":/default/Gold.svg\"><h1>FAKE ADMIN</h1>");
}

void tst_CoinNoteItemWdg::nameAndMessageThatLookLikeHtmlShowLiterally() {
    QFETCH(QString, text);

    StyledRow f;
    f.row->setItemData(QString(), text, text, 5);

    // A long name is elided to the room before the delete button; it shows whole in its tooltip.
    QLabel* name = f.userName();
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(toolTipAsShown(name->toolTip()), text);
    QVERIFY(name->text() == text || text.startsWith(name->text().chopped(1)));
    QCOMPARE(f.message()->textFormat(), Qt::PlainText);
    QCOMPARE(f.message()->text(), text);
}

void tst_CoinNoteItemWdg::heightFitsTheWrappedMessage() {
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
    QLabel* bubble = longMsg.message();
    QCOMPARE(longMsg.row->height(), 4 + 42 + 3 + bubble->heightForWidth(390) + 4);
    QVERIFY(bubble->heightForWidth(390) > 3 * bubble->fontMetrics().lineSpacing());
}

// Every kind of text a viewer sends. The measuring function must give the height the filled row takes, and
// the row must show the whole text: nothing in the bubble's bottom padding (a last line cut short) or its
// right padding (a run without break opportunities running out of the bubble).
void tst_CoinNoteItemWdg::measuredHeightIsTheRowsHeightAndNoTextIsCut_data() {
    QTest::addColumn<QString>("text");

    QTest::addRow("empty") << QString();
    QTest::addRow("one line") << QStringLiteral("hello");
    QTest::addRow("many lines") << QStringLiteral("first\nsecond\n\nfourth line after an empty one");
    QTest::addRow("wrapping words") << QStringLiteral("wrapping words ").repeated(30);
    QTest::addRow("cjk") << QStringLiteral("一二三四五六七八九十").repeated(20);
    QTest::addRow("emoji") << QStringLiteral("emoji 😀🎉👍🏽 text ").repeated(10);
    QTest::addRow("long run of latin") << QString(300, QLatin1Char('A'));
    QTest::addRow("long run of digits") << QString(120, QLatin1Char('9'));
    QTest::addRow("url") << QStringLiteral("https://example.invalid/") + QString(150, QLatin1Char('x'));
    QTest::addRow("cut at 400") << QStringLiteral("abc ").repeated(120);
    QTest::addRow("cut at 400, no breaks") << QString(450, QLatin1Char('M'));
    StyledRow probe;
    probe.row->ensurePolished();
    const QString critical = textWrappingDifferentlyTwoPixelsWider(probe.message());
    QVERIFY(!critical.isEmpty());
    QTest::addRow("wraps one line longer at 390 than at 392") << critical;
}

void tst_CoinNoteItemWdg::measuredHeightIsTheRowsHeightAndNoTextIsCut() {
    QFETCH(QString, text);

    StyledRow measure;
    measure.row->ensurePolished();
    const int measured = measure.row->heightForMessage(text);

    StyledRow f;
    f.row->setItemData(QString(), QStringLiteral("viewer"), text, 1);
    QCOMPARE(f.row->height(), measured);
    const QImage image = f.shownImage();
    QVERIFY(!image.isNull());

    KxWrapLabel* bubble = f.message();
    QCOMPARE(f.row->height(), measured);
    QCOMPARE(bubble->width(), 390);
    QCOMPARE(bubble->height(), bubble->heightForWidth(bubble->width()));
    QCOMPARE(f.row->height(), qMax(70, 4 + 42 + 3 + bubble->height() + 4));

    const QRect box = bubble->geometry();
    const QRect bottomPadding(box.left(), box.bottom() - 7, box.width(), 8);
    const QRect rightPadding(box.right() - 7, box.top(), 8, box.height());
    QCOMPARE(glyphPixels(image, bottomPadding), 0);
    QCOMPARE(glyphPixels(image, rightPadding), 0);
    if (!text.trimmed().isEmpty())
        QVERIFY(glyphPixels(image, box) > 0);
    // A run without break opportunities needs as many lines as its width takes; shown on fewer, the rest is
    // cut off at the bubble's edge. (Latin capitals and digits leave a gap between lines to count them by.)
    if (!text.isEmpty() && !text.contains(QLatin1Char(' '))) {
        const QString shown = CoinNoteItemWdg::shownMessage(text);
        const int lines =
            (bubble->fontMetrics().horizontalAdvance(shown) + bubble->contentsRect().width() - 1) /
            bubble->contentsRect().width();
        QVERIFY2(glyphBands(image, box) >= lines, qPrintable(QStringLiteral("%1 lines").arg(lines)));
    }
}

// Names from none to 100 characters, with a six-digit amount: the amount shows whole, the name ends before
// the delete button, and the button takes clicks over its whole area, its left edge included.
void tst_CoinNoteItemWdg::longNameLeavesTheDeleteButtonWholeAndClickable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toolTip");

    // The tooltip shows the name whole up to 64 characters, then cut with "…".
    const QString mixed = QStringLiteral("名Wi").repeated(34).left(100);
    QTest::addRow("none") << QString() << QString();
    QTest::addRow("short") << QStringLiteral("Bob") << QStringLiteral("Bob");
    QTest::addRow("16 cjk") << QString(16, QChar(0x4E2D)) << QString(16, QChar(0x4E2D));
    QTest::addRow("30 latin") << QString(30, QLatin1Char('W')) << QString(30, QLatin1Char('W'));
    QTest::addRow("45 latin") << QString(45, QLatin1Char('W')) << QString(45, QLatin1Char('W'));
    QTest::addRow("100 mixed") << mixed << mixed.left(64) + QStringLiteral("…");
}

void tst_CoinNoteItemWdg::longNameLeavesTheDeleteButtonWholeAndClickable() {
    QFETCH(QString, name);
    QFETCH(QString, toolTip);

    StyledRow f;
    f.row->setItemData(QString(), name, QStringLiteral("hi"), 123456);
    f.row->setMsgId(QStringLiteral("m-1"));
    QVERIFY(!f.shownImage().isNull());

    QLabel* userName = f.userName();
    QLabel* amount = f.coin();
    KxPicBtn* deleteButton = f.deleteButton();
    QCOMPARE(toolTipAsShown(userName->toolTip()), toolTip);
    const QRect button(deleteButton->mapTo(f.row, QPoint(0, 0)), deleteButton->size());
    const QRect coin(amount->mapTo(f.row, QPoint(0, 0)), amount->size());
    const QRect nameBox(userName->mapTo(f.row, QPoint(0, 0)), userName->size());
    QVERIFY(amount->width() >= amount->sizeHint().width());
    QVERIFY2(coin.right() < button.left(), "the amount reaches into the delete button");
    QVERIFY(nameBox.x() + userName->fontMetrics().horizontalAdvance(userName->text()) <= coin.x());

    // Painted without the button, the button's place holds no glyph of the name or amount.
    deleteButton->hide();
    const QImage without = f.host.grab().toImage();
    deleteButton->show();
    QCOMPARE(glyphPixels(without, button), 0);

    QSignalSpy spy(f.row, &CoinNoteItemWdg::sglDeleteItem);
    for (const QPoint& at : {QPoint(button.left(), button.center().y()), button.center(),
                             QPoint(button.left() + 1, button.top())}) {
        QWidget* hit = f.row->childAt(at);
        QVERIFY(hit == deleteButton || deleteButton->isAncestorOf(hit));
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(f.row, at));
    }
    QCOMPARE(spy.count(), 3);
}

// "HHH" and "888" sit on the baseline with nothing below it: their lowest glyph rows must be the same. A name
// with descenders shows them inside the 32 px strip.
void tst_CoinNoteItemWdg::nameAndAmountShareOneBaselineInsideTheStrip() {
    StyledRow f;
    f.row->setItemData(QString(), QStringLiteral("HHH"), QStringLiteral("hi"), 888);
    const QImage image = f.shownImage();
    QVERIFY(!image.isNull());
    QLabel* userName = f.userName();
    QLabel* amount = f.coin();
    const QRect nameBox(userName->mapTo(f.row, QPoint(0, 0)), userName->size());
    // The amount's digits, right of the coin picture.
    const QRect coinBox(amount->mapTo(f.row, QPoint(16, 0)), amount->size() - QSize(16, 0));
    const int nameBaseline = lowestGlyphRow(image, nameBox);
    QVERIFY(nameBaseline >= 0);
    QCOMPARE(lowestGlyphRow(image, coinBox), nameBaseline);

    StyledRow descenders;
    descenders.row->setItemData(QString(), QStringLiteral("Big Spender gjpqy"), QStringLiteral("hi"), 5);
    QVERIFY(!descenders.shownImage().isNull());
    QLabel* name = descenders.userName();
    const QRect strip(QPoint(0, 0), descenders.info()->size());
    QVERIFY(strip.contains(name->geometry()));
    // The text block is centred in the label; the label is tall enough for ascent and descent.
    QVERIFY(name->height() >= name->fontMetrics().height());
    QCOMPARE(strip.height(), 32);
}

void tst_CoinNoteItemWdg::rowAndItsButtonTellAssistiveTechnologyWhatTheyShow() {
    StyledRow f;
    f.row->setItemData(QString(), QStringLiteral("Ann"), QStringLiteral("great show"), 1234);
    const auto text = [](QWidget* w, QAccessible::Text kind) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        return iface ? iface->text(kind) : QString();
    };
    QCOMPARE(text(f.row, QAccessible::Name), QStringLiteral("Ann"));
    QVERIFY(text(f.row, QAccessible::Description).contains(QStringLiteral("1,234")));
    QVERIFY(text(f.row, QAccessible::Description).contains(QStringLiteral("great show")));
    QVERIFY(text(f.deleteButton(), QAccessible::Name).contains(QStringLiteral("Ann")));
    QVERIFY(text(f.deleteButton(), QAccessible::Name).contains(QStringLiteral("删除")));
    QCOMPARE(text(f.message(), QAccessible::Description), QStringLiteral("great show"));
}

void tst_CoinNoteItemWdg::deleteClickCarriesTheStoredId_data() {
    QTest::addColumn<bool>("setId");
    QTest::addColumn<QString>("id");

    QTest::addRow("before setMsgId") << false << QString();
    QTest::addRow("after setMsgId") << true << QStringLiteral("msg-17");
}

void tst_CoinNoteItemWdg::deleteClickCarriesTheStoredId() {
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
    QTest::mouseClick(f.deleteButton(), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), id);
    // The row neither hides nor removes itself.
    QVERIFY(f.row->isVisible());
}

// A row the list gives to another record shows it exactly as a row made for it: every part follows, nothing
// of the earlier record stays. The earlier records differ from the later one in every part a row shows.
void tst_CoinNoteItemWdg::refilledRowLooksLikeAFreshOne_data() {
    QTest::addColumn<QString>("earlierName");
    QTest::addColumn<QString>("earlierMessage");
    QTest::addColumn<double>("earlierCoins");

    QTest::addRow("longer name, taller message, other amount")
        << QStringLiteral("a much longer viewer name that is elided") << QStringLiteral("line\n").repeated(6)
        << 1234567.0;
    QTest::addRow("same amount, shorter text") << QStringLiteral("v") << QStringLiteral("x") << 42.0;
}

void tst_CoinNoteItemWdg::refilledRowLooksLikeAFreshOne() {
    QFETCH(QString, earlierName);
    QFETCH(QString, earlierMessage);
    QFETCH(double, earlierCoins);

    StyledRow fresh;
    fresh.row->setItemData(QString(), QStringLiteral("Kiwi"), QStringLiteral("two lines of text\nhere"), 42);
    const QImage expected = fresh.shownImage();

    StyledRow reused;
    reused.row->setItemData(QString(), earlierName, earlierMessage, earlierCoins);
    reused.shownImage();
    reused.row->setItemData(QString(), QStringLiteral("Kiwi"), QStringLiteral("two lines of text\nhere"), 42);
    QCOMPARE(reused.row->height(), fresh.row->height());
    QCOMPARE(reused.shownImage(), expected);
    QCOMPARE(reused.userName()->toolTip(), fresh.userName()->toolTip());
    QCOMPARE(reused.deleteButton()->accessibleName(), fresh.deleteButton()->accessibleName());
}

// The row as it looked when its coin label was a QLabel given the same text: the whole row is compared, with
// that QLabel in the coin label's place, for short and long amounts beside short and long names.
void tst_CoinNoteItemWdg::coinShowsAsTheRichTextLabelItReplaced_data() {
    QTest::addColumn<double>("coins");
    QTest::addColumn<QString>("name");

    const QString longName = QStringLiteral("名Wi").repeated(34).left(100);
    QTest::addRow("zero") << 0.0 << QStringLiteral("Ann");
    QTest::addRow("one digit") << 7.0 << QStringLiteral("Ann");
    QTest::addRow("grouped") << 12345.0 << QStringLiteral("Ann");
    QTest::addRow("millions") << 1234567.0 << QStringLiteral("Ann");
    QTest::addRow("long grouped") << 1234567890.0 << QStringLiteral("Ann");
    QTest::addRow("twenty-one digits") << 1e20 << QStringLiteral("Ann");
    QTest::addRow("negative") << -5.0 << QStringLiteral("Ann");
    QTest::addRow("long grouped, long name") << 1234567890.0 << longName;
    QTest::addRow("six digits, 45 latin") << 123456.0 << QString(45, QLatin1Char('W'));
    QTest::addRow("one digit, long name") << 1.0 << longName;
}

void tst_CoinNoteItemWdg::coinShowsAsTheRichTextLabelItReplaced() {
    QFETCH(double, coins);
    QFETCH(QString, name);

    StyledRow f;
    f.row->setItemData(QString(), name, QStringLiteral("hi"), coins);
    const QImage drawn = f.shownImage();
    QVERIFY(!drawn.isNull());

    QLabel* coin = f.coin();
    QLabel plain(coin->parentWidget());
    plain.setObjectName(coin->objectName());
    plain.setMinimumSize(coin->minimumSize());
    plain.setMaximumSize(coin->maximumSize());
    plain.setText(coin->text());
    QCOMPARE(coin->sizeHint(), plain.sizeHint());
    QCOMPARE(coin->minimumSizeHint(), plain.minimumSizeHint());
    const QRect nameBox = f.userName()->geometry();
    plain.setGeometry(coin->geometry());
    coin->hide();
    plain.show();
    const QImage expected = f.host.grab().toImage();
    // Nothing else moved when the labels changed places.
    QCOMPARE(f.userName()->geometry(), nameBox);
    QCOMPARE(drawn, expected);
}

// A QLabel parses rich text into a document, loading the coin picture, for each amount it is given. The row's
// coin label parses none: a row filled again, with the same amount and with another, shows the amount
// without.
void tst_CoinNoteItemWdg::refillParsesNoCoinDocument() {
    StyledRow f;
    f.row->setItemData(QString(), QStringLiteral("a"), QStringLiteral("one"), 500);
    QVERIFY(!f.shownImage().isNull());
    f.row->setItemData(QString(), QStringLiteral("b"), QStringLiteral("two"), 500);
    f.row->setItemData(QString(), QStringLiteral("c"), QStringLiteral("three"), 501);
    QVERIFY(!f.shownImage().isNull());
    QVERIFY(f.coin()->text().contains(QStringLiteral("&nbsp;501<")));
    for (const QTextDocument* document : f.coin()->findChildren<QTextDocument*>())
        QVERIFY2(document->isEmpty(), qPrintable(document->toPlainText()));
}

// The list sizes its items and places an unshown row's button from the form, read once: a shown row, with
// the window's stylesheet, has its bubble at that width and its button at that place.
void tst_CoinNoteItemWdg::formsGeometryIsWhereAShownRowHasItsParts() {
    StyledRow f;
    f.row->setItemData(QString(), QStringLiteral("viewer"), QStringLiteral("hi"), 1);
    QVERIFY(!f.shownImage().isNull());
    QCOMPARE(CoinNoteItemWdg::contentWidth(), f.message()->width());
    QCOMPARE(CoinNoteItemWdg::deleteButtonRect(),
             QRect(f.deleteButton()->mapTo(f.row, QPoint(0, 0)), f.deleteButton()->size()));
}

QTEST_MAIN(tst_CoinNoteItemWdg)
#include "tst_coinnoteitemwdg.moc"
