#include "coinnote.h"
#include "coinnotedlg.h"
#include "coinnoteitemwdg.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"
#include "logcapture.h"
#include "privatetempdir.h"
#include "sharedtooltip.h"
#include "showntext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QtTest>

namespace {

const QString listPath = QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage");
constexpr int maxShown = 400;

QByteArray entryJson(const QByteArray& msgJson) {
    return "{\"msg_id\":\"m\",\"user_id\":7,\"user_name\":\"viewer\",\"user_img\":\"\",\"coins\":5,\"msg\":" +
           msgJson + "}";
}

// A JSON string literal holding text, escaped by Qt's own writer.
QByteArray jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

class tst_HostileText : public QObject {
    Q_OBJECT

private slots:
    void hostileMessageGivesACappedRow_data();
    void hostileMessageGivesACappedRow();
    void hugeRefusalGivesABoundedToastAndACappedLog_data();
    void hugeRefusalGivesABoundedToastAndACappedLog();

private:
    PrivateTempDir tempDir;
};

void tst_HostileText::hostileMessageGivesACappedRow_data() {
    QTest::addColumn<QByteArray>("msgJson");

    // Texts a server could hand on from a viewer: too long to lay out, full of pairs to split at the cut,
    // invisible or reordering characters, and bytes that are no UTF-8 at all (the HTTP library decodes
    // the body as UTF-8, so they arrive as replacement characters).
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QString controls;
    for (ushort c = 1; c < 0x20; ++c)
        controls += QChar(c);
    controls += QString(QChar(0x202E)) + QChar(0x200B) + QChar(0xFEFF) + QChar(0xFFFF);

    QTest::addRow("a megabyte without spaces") << jsonString(QString(1 << 20, QLatin1Char('x')));
    QTest::addRow("thousands of emoji") << jsonString(emoji.repeated(5000));
    QTest::addRow("emoji across the cut") << jsonString(QString(396, QLatin1Char('a')) + emoji.repeated(10));
    QTest::addRow("control characters") << jsonString(controls.repeated(40));
    QTest::addRow("escaped control and null characters")
        << QByteArray("\"") + QByteArray("\\u0000\\u0007\\b\\u001b[31m\\u2028").repeated(100) + "\"";
    QTest::addRow("invalid UTF-8 in a string") << QByteArray("\"\xC3\x28\xFF\xFE\xED\xA0\x80\xF8\x88\"");
    QTest::addRow("invalid UTF-8 repeated past the cap")
        << QByteArray("\"") + QByteArray("\xC3\x28\xFF\xE2\x82").repeated(300) + "\"";
}

void tst_HostileText::hostileMessageGivesACappedRow() {
    QFETCH(QByteArray, msgJson);

    FakeNetrove::instance().reset();
    FakeNetrove::instance().setAccount(QStringLiteral("4242"), QStringLiteral("token-4242"));
    QWidget host;
    auto hub = std::make_shared<FakeLiveEventHub>();
    CoinNote plugin;
    plugin.setEventHub(hub);
    PluginInitParam param;
    param.parentWidget = &host;
    QVERIFY(plugin.init(param));
    auto* dlg = host.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg"));
    QVERIFY(dlg);
    plugin.showWindow(QString());
    FakeNetrove& net = FakeNetrove::instance();
    net.completeRequest(net.requests().size() - 1, 0, QStringLiteral("{\"code\":0,\"body\":{\"switch\":1}}"));
    QCOMPARE(net.requests().last().path, listPath);

    // Two rows of the same message, so that a row that grows into its neighbour would show.
    const QByteArray reply =
        "{\"code\":0,\"body\":{\"message_list\":[" + entryJson(msgJson) + "," + entryJson(msgJson) + "]}}";
    net.completeRequest(net.requests().size() - 1, 0, QString::fromUtf8(reply));

    auto* list = dlg->findChild<QListView*>(QStringLiteral("listWidget"));
    QVERIFY(list);
    // Measuring a text this long may take longer than the dialog's slice on a loaded machine; the fill then
    // ends on a later event-loop turn.
    QTRY_COMPARE(list->model()->rowCount(), 2);
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        auto* row = qobject_cast<CoinNoteItemWdg*>(list->indexWidget(list->model()->index(i, 0)));
        QVERIFY(row);
        const QString shown = row->findChild<QLabel*>(QStringLiteral("lbMsg"))->text();
        QVERIFY2(shown.size() <= maxShown, qPrintable(QString::number(shown.size())));
        const QString kept = shown.endsWith(QLatin1String("...")) ? shown.chopped(3) : shown;
        QVERIFY(kept.isEmpty() || !kept.back().isHighSurrogate());
        QVERIFY(row->height() >= 70);
    }
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QVERIFY(!dlg->grab().isNull());
    plugin.uninit();
}

void tst_HostileText::hugeRefusalGivesABoundedToastAndACappedLog_data() {
    QTest::addColumn<QString>("message");

    // A refusal as long as the answer can be, on one line and on hundreds.
    QTest::addRow("8 MiB on one line") << QString(8 * 1024 * 1024, QLatin1Char('x'));
    QTest::addRow("400 lines") << QStringLiteral("请稍后重试\n").repeated(400);
}

void tst_HostileText::hugeRefusalGivesABoundedToastAndACappedLog() {
    QFETCH(QString, message);

    FakeNetrove::instance().reset();
    FakeNetrove::instance().setAccount(QStringLiteral("4242"), QStringLiteral("token-4242"));
    LogCapture log;
    QWidget host;
    CoinNote plugin;
    plugin.setEventHub(std::make_shared<FakeLiveEventHub>());
    PluginInitParam param;
    param.parentWidget = &host;
    QVERIFY(plugin.init(param));
    plugin.showWindow(QString());
    FakeNetrove& net = FakeNetrove::instance();
    const QByteArray refusal = "{\"code\":1,\"message\":" + jsonString(message) + "}";
    net.completeRequest(net.requests().size() - 1, 0, QString::fromUtf8(refusal));

    QVERIFY(sharedToolTip());
    const QString toast = sharedToolTip()->text();
    QVERIFY2(toast.size() <= ShownText::maxToastLength, qPrintable(QString::number(toast.size())));
    QVERIFY(toast.count(QLatin1Char('\n')) < ShownText::maxToastLines);
    QVERIFY(toast.endsWith(QStringLiteral("…")));
    QVERIFY(message.startsWith(toast.chopped(1)));
    // Three lines of text at most, not hundreds.
    QVERIFY2(sharedToolTip()->height() < 120, qPrintable(QString::number(sharedToolTip()->height())));

    // The log has the answer as long as a record may be.
    const QString head = message.left(1000);
    bool logged = false;
    for (const QString& text : log.texts()) {
        QVERIFY(text.toUtf8().size() <= 2 * 64 * 1024);
        logged = logged || text.contains(jsonString(head).chopped(1));
    }
    QVERIFY(logged);
    plugin.uninit();
}

QTEST_MAIN(tst_HostileText)
#include "tst_hostiletext.moc"
