#include "showntext.h"

#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// Each boundary found after the start closes one cluster. At the end the finder returns -1, so an
// empty text counts 0.
int clusterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    while (finder.toNextBoundary() > 0)
        ++clusters;
    return clusters;
}

const QString ellipsis = QStringLiteral("…");

// The bidi controls by name, so that the tables read.
const QString RLO = QStringLiteral("\u202E");
const QString RLE = QStringLiteral("\u202B");
const QString PDF = QStringLiteral("\u202C");
const QString RLI = QStringLiteral("\u2067");
const QString FSI = QStringLiteral("\u2068");
const QString PDI = QStringLiteral("\u2069");

// The x of each position from `from` on in a one-line layout, in logical order.
QList<qreal> cursorXs(const QString& text, int from) {
    QTextLayout layout(text);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QList<qreal> xs;
    for (int i = from; i <= text.size(); ++i)
        xs << line.cursorToX(i);
    return xs;
}

} // namespace

class tst_ShownText : public QObject {
    Q_OBJECT

private slots:
    void nameIsCutToSixtyFourClustersOfAtMostSixteenCodePoints_data();
    void nameIsCutToSixtyFourClustersOfAtMostSixteenCodePoints();
    void hostileTextsAreBoundedWhateverTheirLength_data();
    void hostileTextsAreBoundedWhateverTheirLength();
    void toastIsCutToTwoHundredUnitsAndThreeLines_data();
    void toastIsCutToTwoHundredUnitsAndThreeLines();
    void nameToolTipShowsMarkupAsText_data();
    void nameToolTipShowsMarkupAsText();
    void spokenTextHasNoControlsAndIsolatesWhatMayReorder_data();
    void spokenTextHasNoControlsAndIsolatesWhatMayReorder();
    void toastTextKeepsItsLineBreaksAndClosesWhatItOpens_data();
    void toastTextKeepsItsLineBreaksAndClosesWhatItOpens();
    void spokenNameReordersNoWordAfterIt_data();
    void spokenNameReordersNoWordAfterIt();
};

void tst_ShownText::nameIsCutToSixtyFourClustersOfAtMostSixteenCodePoints_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // At the bound and one past it, counted in clusters rather than code units; a cluster of many code points
    // counts once; one over sixteen code points keeps sixteen and marks the cut.
    QTest::addRow("empty") << QString() << QString();
    QTest::addRow("ordinary") << QStringLiteral("Bob 名字") << QStringLiteral("Bob 名字");
    QTest::addRow("64 letters whole") << QString(64, QLatin1Char('w')) << QString(64, QLatin1Char('w'));
    QTest::addRow("65 letters cut") << QString(65, QLatin1Char('w'))
                                    << QString(64, QLatin1Char('w')) + ellipsis;
    QTest::addRow("64 flags whole") << flag.repeated(64) << flag.repeated(64);
    QTest::addRow("65 families cut") << family.repeated(65) << family.repeated(64) + ellipsis;
    QTest::addRow("16 code points in a cluster whole") << QStringLiteral("e") + QString(15, QChar(0x0301))
                                                       << QStringLiteral("e") + QString(15, QChar(0x0301));
    // The name has two clusters, so only the code point limit applies: e with 16 marks is 17 code
    // points and loses its last mark. The z after it stays, and the ellipsis goes at the end of
    // the name, not where the mark was dropped.
    QTest::addRow("17 code points in a cluster cut")
        << QStringLiteral("e") + QString(16, QChar(0x0301)) + QStringLiteral("z")
        << QStringLiteral("e") + QString(15, QChar(0x0301)) + QStringLiteral("z") + ellipsis;
}

void tst_ShownText::nameIsCutToSixtyFourClustersOfAtMostSixteenCodePoints() {
    QFETCH(QString, name);
    QFETCH(QString, shown);

    QCOMPARE(ShownText::name(name), shown);
}

// What a viewer can send under the answer cap: the shown text stays within the bounds however long the input.
void tst_ShownText::hostileTextsAreBoundedWhateverTheirLength_data() {
    QTest::addColumn<QString>("text");

    // A single cluster, which a limit on clusters alone would let through whole.
    QTest::addRow("a million combining marks") << QStringLiteral("x") + QString(1000000, QChar(0x0301));
    QTest::addRow("a mebi of letters") << QString(1024 * 1024, QLatin1Char('m'));
    // Breaks both limits at once: 21 code points in a cluster, and 5000 clusters.
    QTest::addRow("clusters of twenty marks")
        << (QStringLiteral("x") + QString(20, QChar(0x0301))).repeated(5000);
    // High surrogates with no low half, so the text is not valid UTF-16.
    QTest::addRow("lone surrogates") << QString(5000, QChar(0xD800));
}

void tst_ShownText::hostileTextsAreBoundedWhateverTheirLength() {
    QFETCH(QString, text);

    const QString name = ShownText::name(text);
    QVERIFY(name.endsWith(ellipsis));
    QVERIFY(clusterCount(name) <= ShownText::maxNameClusters + 1);
    QVERIFY(name.toUcs4().size() <= ShownText::maxNameClusters * ShownText::maxClusterCodePoints + 1);

    const QString message = ShownText::message(text);
    QVERIFY(message.endsWith(QStringLiteral("...")));
    QVERIFY(message.size() <= ShownText::maxMessageLength);

    const QString toast = ShownText::toast(text);
    QVERIFY(toast.endsWith(ellipsis));
    QVERIFY(toast.size() <= ShownText::maxToastLength);
}

void tst_ShownText::toastIsCutToTwoHundredUnitsAndThreeLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // At each bound and one past it; the ways a line ends; a pair of surrogates where the cut falls; and
    // a refusal as long as a server can make it, its lines past the third never looked at.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString a199(199, QLatin1Char('a'));
    QTest::addRow("ordinary") << QStringLiteral("操作过于频繁") << QStringLiteral("操作过于频繁");
    QTest::addRow("200 units whole") << QString(200, QLatin1Char('a')) << QString(200, QLatin1Char('a'));
    QTest::addRow("201 units cut") << QString(201, QLatin1Char('a')) << a199 + ellipsis;
    QTest::addRow("emoji across the cut")
        << QString(198, QLatin1Char('a')) + emoji.repeated(2) << QString(198, QLatin1Char('a')) + ellipsis;
    QTest::addRow("three lines whole") << QStringLiteral("1\n2\n3") << QStringLiteral("1\n2\n3");
    QTest::addRow("four lines cut") << QStringLiteral("1\n2\n3\n4") << QStringLiteral("1\n2\n3") + ellipsis;
    QTest::addRow("CR LF counts once")
        << QStringLiteral("1\r\n2\r\n3\r\n4") << QStringLiteral("1\r\n2\r\n3") + ellipsis;
    QTest::addRow("paragraph separators")
        << QStringLiteral("1\u20292\u20283\u20294") << QStringLiteral("1\u20292\u20283") + ellipsis;
    QTest::addRow("three long lines cut by length")
        << QString(150, QLatin1Char('a')) + QStringLiteral("\n") + QString(150, QLatin1Char('b'))
        << QString(150, QLatin1Char('a')) + QStringLiteral("\n") + QString(48, QLatin1Char('b')) + ellipsis;
    QTest::addRow("8 MiB of lines") << QStringLiteral("line\n").repeated(8 * 1024 * 1024 / 5)
                                    << QStringLiteral("line\nline\nline") + ellipsis;
}

void tst_ShownText::toastIsCutToTwoHundredUnitsAndThreeLines() {
    QFETCH(QString, text);
    QFETCH(QString, shown);

    QCOMPARE(ShownText::toast(text), shown);
}

void tst_ShownText::nameToolTipShowsMarkupAsText_data() {
    QTest::addColumn<QString>("name");

    QTest::addRow("plain") << QStringLiteral("Bob");
    QTest::addRow("table") << QStringLiteral("<table width=100000 height=100000><td>x");
    QTest::addRow("heading") << QStringLiteral("<h1>FAKE ADMIN</h1>");
    QTest::addRow("entity") << QStringLiteral("<b>&amp;</b>");
}

void tst_ShownText::nameToolTipShowsMarkupAsText() {
    QFETCH(QString, name);

    const QString tip = ShownText::nameToolTip(name);
    // A tip that Qt would take as plain text needs no escaping, so it must be the name unchanged.
    if (!Qt::mightBeRichText(tip)) {
        QCOMPARE(tip, name);
        return;
    }
    // Taken as rich text, as a tooltip takes it, it reads back as the name and lays out as one short line.
    QTextDocument document;
    document.setHtml(tip);
    QCOMPARE(document.toPlainText(), name);
    // Had the table row's markup taken effect, its width of 100000 would break this bound.
    QVERIFY(document.size().width() < 1000);
    QVERIFY(document.size().height() < 100);
}

void tst_ShownText::spokenTextHasNoControlsAndIsolatesWhatMayReorder_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");

    // A NUL ended what a screen reader heard; breaks read as spaces. Text that cannot reorder anything stays
    // as it is; right-to-left letters and bidi controls are isolated, with what they open closed inside, and
    // a closer the viewer sent cannot end the isolate early.
    QTest::addRow("ordinary") << QStringLiteral("Bob 名字") << QStringLiteral("Bob 名字");
    QTest::addRow("NUL inside") << QString::fromUtf16(u"na\u0000me", 5) << QStringLiteral("name");
    QTest::addRow("other controls") << QStringLiteral("a\u0001b\u007Fc\u009Fd\u001B")
                                    << QStringLiteral("abcd");
    QTest::addRow("line breaks") << QStringLiteral("one\ntwo\r\nthree\tfour")
                                 << QStringLiteral("one two  three four");
    QTest::addRow("paragraph separator") << QStringLiteral("a\u2029b") << QStringLiteral("a b");
    QTest::addRow("right-to-left name") << QStringLiteral("مرحبا") << FSI + QStringLiteral("مرحبا") + PDI;
    QTest::addRow("override left open") << "ab" + RLO + "cd" << FSI + "ab" + RLO + "cd" + PDF + PDI;
    QTest::addRow("stray PDI before an override")
        << "x" + PDI + RLO + "y" << FSI + "x" + RLO + "y" + PDF + PDI;
    QTest::addRow("stray PDF alone") << "x" + PDF + "y" << QStringLiteral("xy");
    QTest::addRow("isolate closing its embedding")
        << RLI + "a" + RLE + "b" + PDI + "c" << FSI + RLI + "a" + RLE + "b" + PDI + "c" + PDI;
    QTest::addRow("separator between overrides")
        << "a" + RLO + "b\u2028" + RLO << FSI + "a" + RLO + "b " + RLO + PDF + PDF + PDI;
}

void tst_ShownText::spokenTextHasNoControlsAndIsolatesWhatMayReorder() {
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    QCOMPARE(ShownText::spoken(text), spoken);
}

void tst_ShownText::toastTextKeepsItsLineBreaksAndClosesWhatItOpens_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // A toast of several lines stays so; the rest as in an accessible name, without an isolate around it:
    // nothing follows the toast's text.
    QTest::addRow("ordinary") << QStringLiteral("您已开启付费留言") << QStringLiteral("您已开启付费留言");
    QTest::addRow("line breaks kept") << QStringLiteral("a\nb\r\nc\u2028d") << QStringLiteral("a\nb\nc\nd");
    QTest::addRow("NUL and escape") << QString::fromUtf16(u"no\u0000\u001B[31m", 8)
                                    << QStringLiteral("no[31m");
    QTest::addRow("override closed") << "x" + RLO + "y"
                                     << "x" + RLO + "y" + PDF;
    QTest::addRow("stray closers dropped") << "x" + PDI + PDF + "y" << QStringLiteral("xy");
}

void tst_ShownText::toastTextKeepsItsLineBreaksAndClosesWhatItOpens() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ShownText::toastText(text), shown);
}

void tst_ShownText::spokenNameReordersNoWordAfterIt_data() {
    QTest::addColumn<QString>("name");

    QTest::addRow("override") << "Bob" + RLO;
    QTest::addRow("embedding") << "Bob" + RLE;
    QTest::addRow("right-to-left isolate") << "Bob" + RLI;
    QTest::addRow("stray PDI then override") << "Bob" + PDI + RLO;
    QTest::addRow("right-to-left letters") << QStringLiteral("مرحبا");
}

// As the row's accessible name puts it together: the words after the name keep their left-to-right order.
void tst_ShownText::spokenNameReordersNoWordAfterIt() {
    QFETCH(QString, name);
    const QString spoken = ShownText::spoken(name);
    const QString after = QStringLiteral(" 5 coins: hello");
    const QList<qreal> xs = cursorXs(spoken + after, spoken.size());
    for (int i = 1; i < xs.size(); ++i)
        QVERIFY2(xs.at(i) > xs.at(i - 1),
                 qPrintable(QStringLiteral("position %1 of \"%2\"").arg(i).arg(after)));
}

QTEST_MAIN(tst_ShownText)
#include "tst_showntext.moc"
