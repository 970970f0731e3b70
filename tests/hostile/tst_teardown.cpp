#include "coinnote.h"
#include "coinnotedlg.h"
#include "coinnoteitemwdg.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"
#include "kxpicbtn.h"
#include "msgdlg.h"
#include "privatetempdir.h"
#include "sharedtooltip.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString configPath = QStringLiteral("/quenzo/gappserv/paidMessage/getConfig");
const QString listPath = QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage");
constexpr int inFlight = 50;

QString listReply(int entries) {
    QJsonArray list;
    for (int i = 0; i < entries; ++i)
        list.append(
            QJsonObject{{QStringLiteral("msg_id"), QStringLiteral("m-%1").arg(i)},
                        {QStringLiteral("user_id"), 1000 + i},
                        {QStringLiteral("user_name"), QStringLiteral("viewer %1").arg(i)},
                        {QStringLiteral("user_img"), QStringLiteral("https://img.invalid/%1.png").arg(i)},
                        {QStringLiteral("msg"), QStringLiteral("message %1").arg(i)},
                        {QStringLiteral("coins"), i}});
    const QJsonObject reply{{QStringLiteral("code"), 0},
                            {QStringLiteral("body"), QJsonObject{{QStringLiteral("message_list"), list}}}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

int lastRequestTo(const QString& path) {
    const QList<FakeNetrove::RequestCall> calls = FakeNetrove::instance().requests();
    for (int i = calls.size() - 1; i >= 0; --i)
        if (calls.at(i).path == path && calls.at(i).pending)
            return i;
    return -1;
}

bool fading(const KxToolTip* toast) {
    // The first toast stands at 0.8 and every later one at 1.0; the fade runs from 1.0 down to 0.1.
    return toast && toast->isVisible() && toast->windowOpacity() < 0.79;
}

} // namespace

class tst_Teardown : public QObject {
    Q_OBJECT

private slots:
    void pluginDestroyedUnderLoadLeavesNothingBehind();

private:
    PrivateTempDir tempDir;
};

void tst_Teardown::pluginDestroyedUnderLoadLeavesNothingBehind() {
    FakeNetrove& net = FakeNetrove::instance();
    net.reset();
    net.setAccount(QStringLiteral("4242"), QStringLiteral("token-4242"));
    QWidget host;
    host.show();
    auto hub = std::make_shared<FakeLiveEventHub>();
    auto plugin = std::make_unique<CoinNote>();
    plugin->setEventHub(hub);
    PluginInitParam param;
    param.parentWidget = &host;
    QVERIFY(plugin->init(param));
    QPointer<CoinNoteDlg> dlg = host.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg"));
    QVERIFY(dlg);

    // The window open with its rows and their picture downloads still running, and a refresh announced
    // for every one of them that the server has not answered yet.
    plugin->showWindow(QString());
    net.completeRequest(lastRequestTo(configPath), 0, QStringLiteral("{\"code\":0,\"body\":{\"switch\":1}}"));
    net.completeRequest(lastRequestTo(listPath), 0, listReply(inFlight));
    for (int i = 0; i < inFlight; ++i)
        hub->deliverMessage(QStringLiteral("{\"cmd\":\"onRecallMsg\"}"));
    // One list request is out at a time, at the announcements' pace; the others wait as one more refresh.
    QTRY_COMPARE(net.pendingRequests(), 1);
    QCOMPARE(net.pendingDownloads(), inFlight);
    auto* list = dlg->findChild<QListView*>(QStringLiteral("listWidget"));
    QCOMPARE(list->model()->rowCount(), inFlight);

    // The streamer clicks a delete button; once the confirmation runs modally and a toast fades, the host
    // drops the plugin from inside that modal loop.
    QPointer<MsgDlg> confirmation;
    bool destroyedWhileBusy = false;
    int callbacksAtTeardown = -1;
    // On the stack: a test that fails early must not leave it polling its dead locals.
    QTimer poll;
    poll.setInterval(0);
    connect(&poll, &QTimer::timeout, this, [&]() {
        MsgDlg* open = dlg ? dlg->findChild<MsgDlg*>(QStringLiteral("MsgDlg")) : nullptr;
        if (!open || !open->isVisible())
            return;
        KxToolTip* toast = sharedToolTip();
        if (!toast || (!toast->isVisible() && !fading(toast)))
            showToolTip(QStringLiteral("going"), 1);
        if (!fading(sharedToolTip()))
            return;
        poll.stop();
        confirmation = open;
        destroyedWhileBusy =
            confirmation->isVisible() && net.pendingRequests() == 1 && net.pendingDownloads() == inFlight;
        callbacksAtTeardown = net.callbacksRun();
        // The host's own order: unsubscribe, then drop the object.
        plugin->uninit();
        plugin.reset();
    });
    poll.start();
    // A row far down the list has its widget once it is scrolled into view, as the streamer would.
    list->scrollTo(list->model()->index(inFlight / 2, 0));
    QTRY_VERIFY(list->indexWidget(list->model()->index(inFlight / 2, 0)));
    auto* row = qobject_cast<CoinNoteItemWdg*>(list->indexWidget(list->model()->index(inFlight / 2, 0)));
    row->findChild<KxPicBtn*>(QStringLiteral("btnDelete"))->click();

    QTRY_VERIFY_WITH_TIMEOUT(!plugin, 20000);
    QVERIFY(destroyedWhileBusy);
    QTRY_VERIFY(dlg.isNull());
    QVERIFY(confirmation.isNull());
    // The fake refuses to call back into deleted objects, so what is checked is that none is left to call.
    QCOMPARE(net.liveRequesters(), 0);
    QCOMPARE(net.liveDownloaders(), 0);
    QTRY_VERIFY(QApplication::topLevelWidgets().size() <= 2);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        QVERIFY2(window == &host || window == sharedToolTip(), window->metaObject()->className());
    // The toast outlives the plugin and finishes its fade on its own.
    QTRY_VERIFY_WITH_TIMEOUT(!sharedToolTip()->isVisible(), 10000);
    QCOMPARE(net.callbacksRun(), callbacksAtTeardown);
    QCOMPARE(hub->activeBindCount(15000), 0);
}

QTEST_MAIN(tst_Teardown)
#include "tst_teardown.moc"
