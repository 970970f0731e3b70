/*
 * Tests that a window taller than the screen stays usable, driving the real plugin against fakes
 * for its network and events. Each test builds its own host and plugin, opens the window with
 * twelve messages, waits until it is exposed and then compares global rectangles with the primary
 * screen's available area. One test measures the opened layout, one drags the title bar with
 * synthetic mouse events, and one catches the delete confirmation while it is up.
 */
#include "coinnote.h"
#include "coinnotedlg.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"
#include "msgdlg.h"
#include "namedpart.h"

#include "coinnotelist.h"
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// The plugin in a host window, its window open with a list of messages.
class OpenWindow {
public:
    OpenWindow() {
        FakeNetrove::instance().reset();
        FakeNetrove::instance().setAccount(QStringLiteral("815"), QStringLiteral("token-815"));
        plugin->setEventHub(hub);
        host.resize(500, 380);
        host.show();
    }

    CoinNoteDlg* open() {
        // A failed init gives a null dialog, as does a window not found below; each test checks
        // the pointer before using it.
        if (!plugin->init(PluginInitParam{&host, {}, {}}))
            return nullptr;
        FakeNetrove& net = FakeNetrove::instance();
        plugin->showWindow(QString());
        // The newest request is the one answered, so the index is taken afresh for the second
        // answer further down.
        net.completeRequest(net.requests().size() - 1, 0,
                            QStringLiteral(R"({"code":0,"body":{"switch":1}})"));
        QString entries;
        // The first entry gets no leading comma; for i = 3 the text is
        // ,{"msg_id":"m3","user_name":"V3","msg":"message 3","coins":3}.
        for (int i = 0; i < 12; ++i)
            entries += QStringLiteral(R"(%1{"msg_id":"m%2","user_name":"V%2","msg":"message %2","coins":%2})")
                           .arg(i ? "," : "")
                           .arg(i);
        net.completeRequest(net.requests().size() - 1, 0,
                            QStringLiteral(R"({"code":0,"body":{"message_list":[%1]}})").arg(entries));
        return host.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg"));
    }

    // Members die in reverse order, so the host, declared first, outlives the plugin.
    QWidget host;
    std::shared_ptr<FakeLiveEventHub> hub = std::make_shared<FakeLiveEventHub>();
    std::shared_ptr<CoinNote> plugin = std::make_shared<CoinNote>();
};

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    // Mapped anew for every event: once a drag has moved the window, the same global point has
    // another local position.
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, local, QPointF(global), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// A child's geometry() is relative to its parent, so both corners are put in screen coordinates
// before comparing.
QRect globalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

// Run at QT_SCALE_FACTOR=1.5 on the offscreen platform's 800 x 600 screen: 533 x 400 device-independent
// pixels, less than the window's 500 px height.
class tst_SmallScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowTallerThanTheScreenLiesInsideWithAShorterList();
    void draggingNeverTakesTheTitleBarOffTheScreen_data();
    void draggingNeverTakesTheTitleBarOffTheScreen();
    void confirmationOpensInsideTheScreen();
};

void tst_SmallScreen::initTestCase() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A failure here skips every test. Unscaled, the 600 px screen would hold the whole window and
    // prove nothing.
    QVERIFY2(area.height() < 500, "meant for a screen lower than the window (QT_SCALE_FACTOR=1.5 offscreen)");
}

void tst_SmallScreen::windowTallerThanTheScreenLiesInsideWithAShorterList() {
    OpenWindow f;
    CoinNoteDlg* dialog = f.open();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    QVERIFY2(area.contains(dialog->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(dialog->x())
                                                                    .arg(dialog->y())
                                                                    .arg(dialog->width())
                                                                    .arg(dialog->height())));
    QCOMPARE(dialog->width(), 430);
    QCOMPARE(dialog->height(), area.height());
    // Only the list gives up height: the title bar, the header and the search row (shown, since the list
    // does not fit) keep theirs.
    QCOMPARE(namedPart<QWidget>(dialog, "widgetTitle")->height(), 35);
    QCOMPARE(namedPart<QWidget>(dialog, "widget_2")->height(), 83);
    auto* search = namedPart<QWidget>(dialog, "wdgSearch");
    // A hidden row counts as 0, so it fails the next check instead of passing with a leftover
    // height.
    const int searchHeight = search->isVisible() ? search->height() : 0;
    QCOMPARE(searchHeight, 36);
    auto* list = namedPart<CoinNoteList>(dialog, "listWidget");
    // With all 400 px available this is 400 - 2 - 35 - 83 - 1 - 36 = 243.
    QCOMPARE(list->height(), area.height() - 2 - 35 - 83 - 1 - searchHeight);
    QCOMPARE(globalRect(list).bottom(), dialog->geometry().bottom() - 1);
}

void tst_SmallScreen::draggingNeverTakesTheTitleBarOffTheScreen_data() {
    QTest::addColumn<QPoint>("step");

    // Far past each edge, and past a corner.
    QTest::addRow("up") << QPoint(0, -900);
    QTest::addRow("down") << QPoint(0, 900);
    QTest::addRow("left") << QPoint(-900, 0);
    QTest::addRow("right") << QPoint(900, 0);
    QTest::addRow("down and right") << QPoint(700, 700);
}

void tst_SmallScreen::draggingNeverTakesTheTitleBarOffTheScreen() {
    QFETCH(QPoint, step);
    OpenWindow f;
    CoinNoteDlg* dialog = f.open();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* title = namedPart<QWidget>(dialog, "widgetTitle");
    // Taken once, before the drag: all later positions are offsets from it, so the window's own
    // movement does not alter the step.
    const QPoint grab = title->mapToGlobal(QPoint(100, 15));

    sendMouse(title, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    // For "up" this is already 450 px, beyond the edge, so the next move pushes on against it.
    sendMouse(title, QEvent::MouseMove, grab + step / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(title, QEvent::MouseMove, grab + step, Qt::NoButton, Qt::LeftButton);
    sendMouse(title, QEvent::MouseButtonRelease, grab + step, Qt::LeftButton, Qt::NoButton);

    QTRY_VERIFY2(area.contains(globalRect(title)),
                 qPrintable(QStringLiteral("%1,%2").arg(dialog->x()).arg(dialog->y())));
    // It went as far as it could.
    const QRect bar = globalRect(title);
    // Being inside is not enough, since a window that never moved would pass too. An axis with a
    // step of 0 is not checked.
    if (step.y() < 0)
        QCOMPARE(bar.top(), area.top());
    if (step.y() > 0)
        QCOMPARE(bar.bottom(), area.bottom());
    if (step.x() < 0)
        QCOMPARE(bar.left(), area.left());
    if (step.x() > 0)
        QCOMPARE(bar.right(), area.right());
}

void tst_SmallScreen::confirmationOpensInsideTheScreen() {
    OpenWindow f;
    CoinNoteDlg* dialog = f.open();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* list = namedPart<CoinNoteList>(dialog, "listWidget");
    QTRY_VERIFY(list->indexWidget(list->model()->index(0, 0)));
    // At 430 px wide on a 533 px screen, a window moved 300 px right from inside reaches past the
    // right edge, where a confirmation placed by it could follow.
    dialog->move(dialog->x() + 300, dialog->y());

    QRect shown;
    QTimer poll;
    poll.setInterval(0);
    // Started before the click, so it also fires from a nested event loop if the click does not
    // return until the confirmation closes.
    connect(&poll, &QTimer::timeout, &poll, [&]() {
        auto* confirmation = dialog->findChild<MsgDlg*>(QStringLiteral("MsgDlg"));
        if (!confirmation || !confirmation->isVisible())
            return;
        poll.stop();
        // Read while the confirmation is still visible; rejecting it then lets the test go on
        // without deleting.
        shown = confirmation->frameGeometry();
        confirmation->reject();
    });
    poll.start();
    list->indexWidget(list->model()->index(0, 0))
        ->findChild<QPushButton*>(QStringLiteral("btnDelete"))
        ->click();
    // The rectangle stays null until the timer has seen a visible confirmation, so one that never
    // opens fails here.
    QTRY_VERIFY(!shown.isNull());
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(shown));
}

QTEST_MAIN(tst_SmallScreen)
#include "tst_smallscreen.moc"
