#include "coinnote.h"

#include "coinnotedlg.h"
#include "coinnoteinfo.h"
#include "coinnoteitemwdg.h"
#include "commonparam.h"
#include "contrast.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"
#include "kxstylesheet.h"
#include "livetooleventparamcommon.h"
#include "msgdlg.h"
#include "namedpart.h"
#include "sharedtooltip.h"

#include "coinnotelist.h"
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The plugin object as the host holds it: made by make_shared, with a recording hub and a signed-in user.
class PluginFixture {
public:
    PluginFixture() {
        FakeNetrove::instance().reset();
        FakeNetrove::instance().setAccount(QStringLiteral("815"), QStringLiteral("token-815"));
        plugin->setEventHub(hub);
    }

    bool init() { return plugin->init(PluginInitParam{&window, {}, {}}); }
    int requestsTo(const char* name) const {
        int count = 0;
        for (const FakeNetrove::RequestCall& call : FakeNetrove::instance().requests())
            count += call.path == QLatin1String("/quenzo/gappserv/paidMessage/") + QLatin1String(name);
        return count;
    }
    int listRequests() const { return requestsTo("getStickyMessage"); }
    // The dialog the manager made in the host window, found as the host would.
    CoinNoteDlg* dialog() const { return window.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg")); }
    // Opens the window with the switch on and these entries of "message_list"; true once a row shows.
    bool showList(const QString& entries) {
        FakeNetrove& net = FakeNetrove::instance();
        plugin->showWindow(QString());
        net.completeRequest(net.requests().size() - 1, 0,
                            QStringLiteral(R"({"code":0,"body":{"switch":1}})"));
        net.completeRequest(net.requests().size() - 1, 0,
                            QStringLiteral(R"({"code":0,"body":{"message_list":%1}})").arg(entries));
        CoinNoteList* list = dialog()->findChild<CoinNoteList*>(QStringLiteral("listWidget"));
        return QTest::qWaitFor(
            [list]() { return list->count() > 0 && list->indexWidget(list->model()->index(0, 0)); });
    }
    // The row widget of the list's item at index, once it has one.
    QWidget* row(int index) const {
        CoinNoteList* list = dialog()->findChild<CoinNoteList*>(QStringLiteral("listWidget"));
        return list->indexWidget(list->model()->index(index, 0));
    }
    // Runs act on the confirmation once its modal run shows it, from a timer inside that run.
    void whenConfirming(const std::function<void(MsgDlg*)>& act) {
        auto* poll = new QTimer(dialog());
        poll->setInterval(0);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, act]() {
            auto* confirmation = dialog()->findChild<MsgDlg*>(QStringLiteral("MsgDlg"));
            if (!confirmation || !confirmation->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            act(confirmation);
        });
        poll->start();
    }

    QWidget window;
    std::shared_ptr<FakeLiveEventHub> hub = std::make_shared<FakeLiveEventHub>();
    std::shared_ptr<CoinNote> plugin = std::make_shared<CoinNote>();
};

// The host's language for one test, as a host sets it; the earlier one comes back after it.
class HostLanguage {
public:
    explicit HostLanguage(const QLocale& language)
        : before(QLocale()) {
        QLocale::setDefault(language);
    }
    ~HostLanguage() { QLocale::setDefault(before); }

private:
    QLocale before;
};

QString toastText() {
    return sharedToolTip() ? sharedToolTip()->text() : QString();
}

std::shared_ptr<LiveToolEventParamCommon> commonRecord(const QJsonObject& json) {
    auto record = std::make_shared<LiveToolEventParamCommon>();
    record->json = json;
    return record;
}

} // namespace

class tst_CoinNote : public QObject {
    Q_OBJECT

private slots:
    void lifecycleCallsFollowTheStateTable_data();
    void lifecycleCallsFollowTheStateTable();
    void unbindUsesTheCallableTypeOfTheBind();
    void operationsBeforeInitDoNothing();
    void liveEventsReachTheManagerOnlyAsMessages_data();
    void liveEventsReachTheManagerOnlyAsMessages();
    void liveEventsWithoutUsableRecordAreIgnored();
    void descriptionReplacesOnlyItsOwnKeys();
    void sendLiveMessageFiresHostEvent();
    void sendLiveMessageWithoutHubReturnsFalse();
    void hubMissingNeverCalledThrough();
    void windowClosedSignalReachesEveryHandler();
    void destructionDeletesManagerAndDialog();
    void destructionWithoutUninitDoesNotTouchTheHub();
    void dialogWindowIsTitledLikeItsTitleLabel();
    void confirmationDescribesTheMessageOfItsRow();
    void tabGoesSwitchListCloseAndSpaceOrAScreenReaderFlipsTheSwitch();
    void keyboardReachesTheSwitchWhileItsStateIsUnknown();
    void focusedSwitchAndCloseButtonShowAMarkThatStandsOut_data();
    void focusedSwitchAndCloseButtonShowAMarkThatStandsOut();
    void hostLanguageChoosesTheTexts_data();
    void hostLanguageChoosesTheTexts();
    void countsTakeTheHostLanguagesPluralForms_data();
    void countsTakeTheHostLanguagesPluralForms();
    void rowAvatarLeavesItsCornersToTheRowsBackground();
};

// The host may call init and uninit in any order; each row is a sequence of calls with the results and the
// subscription traffic the hub must see. A second init must never bind again or make a second manager.
void tst_CoinNote::lifecycleCallsFollowTheStateTable_data() {
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QList<bool>>("results");
    QTest::addColumn<int>("binds");
    QTest::addColumn<int>("unbinds");
    QTest::addColumn<bool>("hasManager");

    QTest::addRow("init once") << QStringList{"init"} << QList<bool>{true} << 1 << 0 << true;
    QTest::addRow("init twice") << QStringList{"init", "init"} << QList<bool>{true, false} << 1 << 0 << true;
    QTest::addRow("init after uninit")
        << QStringList{"init", "uninit", "init"} << QList<bool>{true, true, false} << 1 << 1 << true;
    QTest::addRow("uninit before init") << QStringList{"uninit"} << QList<bool>{true} << 0 << 1 << false;
    QTest::addRow("uninit twice") << QStringList{"init", "uninit", "uninit"} << QList<bool>{true, true, true}
                                  << 1 << 2 << true;
}

void tst_CoinNote::lifecycleCallsFollowTheStateTable() {
    QFETCH(QStringList, calls);
    QFETCH(QList<bool>, results);
    PluginFixture f;
    QPointer<CoinNoteDlg> firstDialog;

    for (int i = 0; i < calls.size(); ++i) {
        const bool result = calls.at(i) == QLatin1String("init") ? f.init() : f.plugin->uninit();
        QCOMPARE(result, results.at(i));
        if (!firstDialog)
            firstDialog = f.dialog();
    }

    QTEST(int(f.hub->binds.size()), "binds");
    QTEST(int(f.hub->unbinds.size()), "unbinds");
    // The manager shows in what it makes: one dialog in the host window, made by the first init and kept (a
    // second manager would add a dialog or replace it), and the configuration request of an opening.
    const QList<CoinNoteDlg*> dialogs = f.window.findChildren<CoinNoteDlg*>();
    QTEST(!dialogs.isEmpty(), "hasManager");
    QCOMPARE(dialogs.size(), firstDialog ? 1 : 0);
    if (firstDialog)
        QCOMPARE(dialogs.first(), firstDialog.data());
    QVERIFY(f.plugin->showWindow(QString()));
    QTEST(f.requestsTo("getConfig") == 1, "hasManager");
    for (const FakeLiveEventHub::BindCall& call : f.hub->binds + f.hub->unbinds) {
        QCOMPARE(call.eventId, 15000);
        QCOMPARE(call.value, 0u);
        QCOMPARE(call.text, QString());
    }
}

void tst_CoinNote::unbindUsesTheCallableTypeOfTheBind() {
    PluginFixture f;
    QVERIFY(f.init());
    QVERIFY(f.plugin->uninit());

    // The host finds the subscription by the callable's type; a different one would leave it bound.
    QCOMPARE(f.hub->unbinds.size(), 1);
    QVERIFY(f.hub->unbinds.at(0).callback.target_type() == f.hub->binds.at(0).callback.target_type());
    QCOMPARE(f.hub->activeBindCount(15000), 0);
}

void tst_CoinNote::operationsBeforeInitDoNothing() {
    PluginFixture f;
    int closedSignals = 0;
    f.plugin->addSignalHandler(
        1, [&closedSignals](const std::shared_ptr<CommonParam>&, const QString&) { ++closedSignals; },
        QStringLiteral("host"));

    QVERIFY(f.plugin->showWindow(QString()));
    QVERIFY(f.plugin->closeWindow());
    f.plugin->onLiveEvent(
        0, LiveToolReplyNotify,
        commonRecord({{QStringLiteral("msg"), QStringLiteral(R"({"cmd":"onRecallMsg"})")}}));

    QVERIFY(FakeNetrove::instance().requests().isEmpty());
    QCOMPARE(closedSignals, 0);
    QVERIFY(f.window.findChildren<CoinNoteDlg*>().isEmpty());
}

// A refresh command is the one live message whose arrival can be seen (as a list request); every other row
// must reach the manager as an empty object or not at all, and so send nothing.
void tst_CoinNote::liveEventsReachTheManagerOnlyAsMessages_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<int>("listRequests");

    const QString recall = QStringLiteral(R"({"cmd":"onRecallMsg"})");
    QTest::addRow("refresh command") << 0 << QJsonObject{{"msg", recall}} << 1;
    QTest::addRow("first argument 1") << 1 << QJsonObject{{"msg", recall}} << 0;
    QTest::addRow("msg missing") << 0 << QJsonObject{{"other", recall}} << 0;
    QTest::addRow("msg empty") << 0 << QJsonObject{{"msg", ""}} << 0;
    QTest::addRow("msg a JSON array") << 0 << QJsonObject{{"msg", R"([{"cmd":"onRecallMsg"}])"}} << 0;
    QTest::addRow("msg not JSON") << 0 << QJsonObject{{"msg", R"({"cmd":"onRecallMsg")"}} << 0;
    QTest::addRow("msg an object, not text")
        << 0 << QJsonObject{{"msg", QJsonObject{{"cmd", "onRecallMsg"}}}} << 0;
}

void tst_CoinNote::liveEventsReachTheManagerOnlyAsMessages() {
    QFETCH(int, kind);
    QFETCH(QJsonObject, json);
    PluginFixture f;
    QVERIFY(f.init());

    f.hub->deliver(15000, kind, LiveToolReplyNotify, commonRecord(json));

    QTEST(f.listRequests(), "listRequests");
}

void tst_CoinNote::liveEventsWithoutUsableRecordAreIgnored() {
    PluginFixture f;
    QVERIFY(f.init());

    f.hub->deliver(15000, 0, LiveToolReplyNotify, nullptr);
    f.hub->deliver(15000, 0, LiveToolReplyNotify, std::make_shared<LiveToolEventParamBase>());

    QCOMPARE(f.listRequests(), 0);
}

void tst_CoinNote::descriptionReplacesOnlyItsOwnKeys() {
    PluginFixture f;
    QJsonObject info{{"name", "old"}, {"hostKey", 5}};

    QVERIFY(f.plugin->getPluginInfo(info));

    const QJsonObject expected{{"name", QStringLiteral("付费留言")},
                               {"needLogin", true},
                               {"needBroadcast", false},
                               {"noLoginTip", ""},
                               {"noBroadcastTip", ""},
                               {"hostKey", 5}};
    QCOMPARE(info, expected);
    // The description does not depend on init.
    QVERIFY(f.init());
    QJsonObject again;
    QVERIFY(f.plugin->getPluginInfo(again));
    QCOMPARE(again.value("name").toString(), QStringLiteral("付费留言"));
    QCOMPARE(again.size(), 5);
}

void tst_CoinNote::sendLiveMessageFiresHostEvent() {
    PluginFixture f;
    const QByteArray bytes = QStringLiteral(R"({"cmd":"recallMsg","msgId":"留言"})").toUtf8();

    QVERIFY(f.plugin->sendLiveMessage(bytes));

    QCOMPARE(f.hub->fires.size(), 1);
    const FakeLiveEventHub::FireCall& call = f.hub->fires.at(0);
    QCOMPARE(call.kind, 0);
    QCOMPARE(call.eventId, 15002);
    QCOMPARE(call.mode, 2);
    QVERIFY(std::dynamic_pointer_cast<LiveToolEventParamCommon>(call.param));
    QCOMPARE(f.hub->firedMessage(0), QString::fromUtf8(bytes));
}

void tst_CoinNote::sendLiveMessageWithoutHubReturnsFalse() {
    CoinNote plugin;
    QVERIFY(!plugin.sendLiveMessage("{}"));
}

void tst_CoinNote::hubMissingNeverCalledThrough() {
    FakeNetrove::instance().reset();
    FakeNetrove::instance().setAccount(QStringLiteral("815"), QString());
    QWidget window;
    auto plugin = std::make_shared<CoinNote>();

    QVERIFY(plugin->init(PluginInitParam{&window, {}, {}}));
    auto* dialog = window.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg"));
    QVERIFY(dialog);
    QVERIFY(plugin->uninit());
    QVERIFY(!plugin->init(PluginInitParam{&window, {}, {}}));

    // A recall the streamer confirms reaches sendLiveMessage, which has nowhere to send it.
    FakeNetrove& net = FakeNetrove::instance();
    QVERIFY(plugin->showWindow(QString()));
    net.completeRequest(net.requests().size() - 1, 0, QStringLiteral(R"({"code":0,"body":{"switch":1}})"));
    net.completeRequest(net.requests().size() - 1, 0,
                        QStringLiteral(R"({"code":0,"body":{"message_list":[{"msg_id":"m1"}]}})"));
    auto* list = dialog->findChild<CoinNoteList*>(QStringLiteral("listWidget"));
    QCOMPARE(list->count(), 1);
    QTRY_VERIFY(list->indexWidget(list->model()->index(0, 0)));
    bool confirmed = false;
    // The confirmation runs modally: answered from a timer inside its own event loop.
    QTimer poll;
    poll.setInterval(0);
    connect(&poll, &QTimer::timeout, &poll, [&]() {
        auto* confirmation = dialog->findChild<MsgDlg*>(QStringLiteral("MsgDlg"));
        if (!confirmation || !confirmation->isVisible())
            return;
        poll.stop();
        confirmation->findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
        confirmed = true;
    });
    poll.start();
    list->indexWidget(list->model()->index(0, 0))
        ->findChild<QPushButton*>(QStringLiteral("btnDelete"))
        ->click();
    QTRY_VERIFY(confirmed);
    QTRY_VERIFY(!dialog->findChild<MsgDlg*>(QStringLiteral("MsgDlg"))->isVisible());
}

void tst_CoinNote::windowClosedSignalReachesEveryHandler() {
    PluginFixture f;
    QStringList calls;
    const auto record = [&calls](const std::shared_ptr<CommonParam>& param, const QString& name) {
        QVERIFY(param);
        QVERIFY(param->json.isEmpty());
        calls << name;
    };
    f.plugin->addSignalHandler(1, record, QStringLiteral("frame"));
    f.plugin->addSignalHandler(1, record, QStringLiteral("toolbar"));
    f.plugin->addSignalHandler(2, record, QStringLiteral("other"));
    QVERIFY(f.init());
    QVERIFY(f.plugin->showWindow(QString()));

    QVERIFY(f.plugin->closeWindow());

    QCOMPARE(calls, (QStringList{"frame", "toolbar"}));
}

void tst_CoinNote::destructionDeletesManagerAndDialog() {
    PluginFixture f;
    QVERIFY(f.init());
    QVERIFY(f.plugin->showWindow(QString()));
    QPointer<CoinNoteDlg> dialog = f.dialog();
    QVERIFY(dialog);
    // The manager's end shows in its HTTP objects (two requesters, one downloader), which only it holds.
    QCOMPARE(FakeNetrove::instance().liveRequesters(), 2);
    QCOMPARE(FakeNetrove::instance().liveDownloaders(), 1);
    QVERIFY(f.plugin->uninit());

    f.plugin.reset();

    QVERIFY(dialog.isNull());
    QCOMPARE(FakeNetrove::instance().liveRequesters(), 0);
    QCOMPARE(FakeNetrove::instance().liveDownloaders(), 0);
}

void tst_CoinNote::destructionWithoutUninitDoesNotTouchTheHub() {
    PluginFixture f;
    QVERIFY(f.init());

    f.plugin.reset();

    QCOMPARE(f.hub->unbinds.size(), 0);
    QCOMPARE(f.hub->fires.size(), 0);
}

// Window lists and screen readers name a window by its title; the frameless dialog shows its own label.
void tst_CoinNote::dialogWindowIsTitledLikeItsTitleLabel() {
    PluginFixture f;
    QVERIFY(f.init());
    CoinNoteDlg* dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("留言编辑"));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("labelTitle"))->text(), QStringLiteral("留言编辑"));
}

// The question on screen is the same for every message; what a screen reader hears names the one whose
// delete button was pressed.
void tst_CoinNote::confirmationDescribesTheMessageOfItsRow() {
    PluginFixture f;
    QVERIFY(f.init());
    QVERIFY(f.showList(QStringLiteral(R"([{"msg_id":"a1","user_name":"Ann","msg":"first","coins":100},
                                          {"msg_id":"b2","user_name":"<i>Bo</i>","msg":"second","coins":20}])")));
    QTRY_VERIFY(f.row(1));
    QString heard;
    f.whenConfirming([&heard](MsgDlg* confirmation) {
        heard = QAccessible::queryAccessibleInterface(confirmation)->text(QAccessible::Description);
        confirmation->reject();
    });
    f.row(1)->findChild<QPushButton*>(QStringLiteral("btnDelete"))->click();
    QTRY_VERIFY(!heard.isEmpty());
    QCOMPARE(heard, QStringLiteral("<i>Bo</i>的付费留言：second"));
    QCOMPARE(f.hub->fires.size(), 0);
}

// The window shows before the server has said whether the feature is on: the switch, whose state is unknown
// until then, takes the keyboard at once; Space on it asks the server again rather than flipping it.
void tst_CoinNote::keyboardReachesTheSwitchWhileItsStateIsUnknown() {
    PluginFixture f;
    QVERIFY(f.init());
    FakeNetrove& net = FakeNetrove::instance();
    QVERIFY(f.plugin->showWindow(QString()));
    CoinNoteDlg* dialog = f.dialog();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* sw = dialog->findChild<QPushButton*>(QStringLiteral("btnSwitch"));
    QVERIFY(sw->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), sw);

    const int reads = f.requestsTo("getConfig");
    QTest::keyClick(sw, Qt::Key_Space);
    QCOMPARE(f.requestsTo("setSwitch"), 0);
    QCOMPARE(f.requestsTo("getConfig"), reads + 1);
    QVERIFY(!sw->isChecked());
    QCOMPARE(toastText(), QStringLiteral("状态未知，正在重新获取"));

    net.completeRequest(net.requests().size() - 1, 0, QStringLiteral(R"({"code":0,"body":{"switch":0}})"));
    QCOMPARE(QApplication::focusWidget(), sw);
    QTest::keyClick(sw, Qt::Key_Space);
    QVERIFY(sw->isChecked());
    QCOMPARE(f.requestsTo("setSwitch"), 1);
}

// The window's keyboard path runs top to bottom and wraps; Space on the switch is a click on it: the switch
// flips and the request goes out, as for the mouse; so is a screen reader's toggle.
void tst_CoinNote::tabGoesSwitchListCloseAndSpaceOrAScreenReaderFlipsTheSwitch() {
    PluginFixture f;
    QVERIFY(f.init());
    // The list takes the keyboard as the list of a window does.
    auto* list = f.dialog()->findChild<CoinNoteList*>(QStringLiteral("listWidget"));
    list->setFocusPolicy(Qt::StrongFocus);
    QVERIFY(f.showList(QStringLiteral(R"([{"msg_id":"a1","user_name":"Ann","msg":"first","coins":100}])")));
    CoinNoteDlg* dialog = f.dialog();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* sw = dialog->findChild<QPushButton*>(QStringLiteral("btnSwitch"));
    auto* close = namedPart<QPushButton>(dialog, "btnClose");
    // The window opens with the keyboard at the top; no control is a default that Enter would press.
    QCOMPARE(QApplication::focusWidget(), sw);
    QVERIFY(!sw->isDefault() && !close->isDefault());

    // The header's export and sound buttons lie above the switch: reached after the close button, on the
    // way back to the top.
    auto* exportButton = namedPart<QPushButton>(dialog, "btnExport");
    auto* sound = namedPart<QPushButton>(dialog, "btnSound");
    QList<QWidget*> path{QApplication::focusWidget()};
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        path << QApplication::focusWidget();
    }
    QCOMPARE(path, (QList<QWidget*>{sw, list, close, exportButton, sound, sw}));

    QVERIFY(sw->isChecked());
    const int requests = f.requestsTo("setSwitch");
    QTest::keyClick(sw, Qt::Key_Space);
    QVERIFY(!sw->isChecked());
    QCOMPARE(f.requestsTo("setSwitch"), requests + 1);
    QVERIFY(dialog->isVisible());

    // A screen reader's toggle is a click too: the switch flips and the server is asked.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(sw);
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(sw->isChecked());
    QCOMPARE(f.requestsTo("setSwitch"), requests + 2);
}

// A mark outside the control's own picture (the switch's track fills its whole rectangle), at least 3 : 1
// against what lies beside it: the dark header behind the switch, the title bar behind the close button.
void tst_CoinNote::focusedSwitchAndCloseButtonShowAMarkThatStandsOut_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checked");

    QTest::addRow("switch off") << "btnSwitch" << false;
    QTest::addRow("switch on") << "btnSwitch" << true;
    QTest::addRow("close button") << "btnClose" << false;
    QTest::addRow("a row's delete button") << "btnDelete" << false;
    QTest::addRow("export button") << "btnExport" << false;
    QTest::addRow("sound button") << "btnSound" << false;
}

void tst_CoinNote::focusedSwitchAndCloseButtonShowAMarkThatStandsOut() {
    QFETCH(QString, name);
    QFETCH(bool, checked);
    PluginFixture f;
    QVERIFY(f.init());
    QVERIFY(f.showList(QStringLiteral(R"([{"msg_id":"a1","user_name":"Ann","msg":"first","coins":100}])")));
    CoinNoteDlg* dialog = f.dialog();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* control = namedPart<QPushButton>(dialog, qPrintable(name));
    // The list decides how the keyboard reaches a row's button; here it is given the focus directly.
    control->setFocusPolicy(Qt::TabFocus);
    dialog->findChild<QPushButton*>(QStringLiteral("btnSwitch"))->setChecked(checked);

    const auto besideLeft = [dialog, control](int distance) {
        const QImage shot = dialog->grab().toImage();
        const QPoint middleLeft = control->mapTo(dialog, QPoint(0, control->height() / 2));
        return shot.pixelColor(middleLeft - QPoint(distance, 0));
    };
    control->clearFocus();
    const QColor unfocused = besideLeft(3);
    control->setFocus(Qt::TabFocusReason);
    QVERIFY(control->hasFocus());
    const QColor mark = besideLeft(3);
    const QColor background = besideLeft(7);

    QCOMPARE(unfocused, background);
    QVERIFY2(contrastRatio(mark, background) >= 3.0,
             qPrintable(QString::number(contrastRatio(mark, background))));
    control->clearFocus();
    QCOMPARE(besideLeft(3), background);
}

// English hosts get English everywhere the module writes: forms, rows, the confirmation, toasts and the
// plugin's name (asked before init too). Chinese is the source; a language without a translation (German)
// gets it. The server's texts and the viewers' are shown as they come; digits follow the host's locale.
void tst_CoinNote::hostLanguageChoosesTheTexts_data() {
    QTest::addColumn<QLocale>("language");
    QTest::addColumn<QStringList>("texts"); // name, title, caption, delete, question, confirm, cancel, toast
    QTest::addColumn<QString>("amount");

    const QStringList english{
        "Paid messages", "Edit messages", "Paid messages",        "Delete", "Delete this paid message?",
        "Delete",        "Cancel",        "Paid messages are off"};
    const QStringList chinese{"付费留言", "留言编辑", "付费留言",        "删除", "是否确定删除该付费留言",
                              "确认",     "取消",     "您已关闭付费留言"};
    QTest::addRow("English (United States)")
        << QLocale(QLocale::English, QLocale::UnitedStates) << english << "12,345";
    QTest::addRow("English (United Kingdom)")
        << QLocale(QLocale::English, QLocale::UnitedKingdom) << english << "12,345";
    QTest::addRow("German has no translation")
        << QLocale(QLocale::German, QLocale::Germany) << chinese << "12.345";
    QTest::addRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China) << chinese << "12,345";
}

void tst_CoinNote::hostLanguageChoosesTheTexts() {
    QFETCH(QLocale, language);
    QFETCH(QStringList, texts);
    QFETCH(QString, amount);
    HostLanguage host(language);
    PluginFixture f;
    QJsonObject info;
    QVERIFY(f.plugin->getPluginInfo(info));
    QCOMPARE(info.value("name").toString(), texts.at(0));

    QVERIFY(f.init());
    QVERIFY(f.showList(
        QStringLiteral(R"([{"msg_id":"a1","user_name":"Ann <b>x</b>","msg":"加油 go","coins":12345}])")));
    CoinNoteDlg* dialog = f.dialog();
    QCOMPARE(dialog->windowTitle(), texts.at(1));
    QCOMPARE(namedPart<QLabel>(dialog, "labelTitle")->text(), texts.at(1));
    QCOMPARE(namedPart<QLabel>(dialog, "label")->text(), texts.at(2));
    // Each header label shows its whole text; the Chinese ones keep the form's geometry.
    for (const char* name : {"label", "label_2"}) {
        auto* label = namedPart<QLabel>(dialog, name);
        QVERIFY2(label->width() >= label->sizeHint().width(), name);
    }
    if (texts.at(2) == QStringLiteral("付费留言")) {
        QCOMPARE(namedPart<QLabel>(dialog, "label")->geometry(), QRect(20, 10, 54, 12));
        QCOMPARE(namedPart<QLabel>(dialog, "label_2")->geometry(), QRect(20, 40, 171, 16));
    }
    QWidget* row = f.row(0);
    QCOMPARE(row->findChild<QPushButton*>(QStringLiteral("btnDelete"))->text(), texts.at(3));
    QVERIFY(row->findChild<QLabel*>(QStringLiteral("lbCoin"))->text().contains(amount));
    QCOMPARE(row->findChild<QLabel*>(QStringLiteral("lbMsg"))->text(), QStringLiteral("加油 go"));

    QStringList confirmation;
    f.whenConfirming([&confirmation](MsgDlg* msg) {
        confirmation << namedPart<QLabel>(msg, "lbErrMsg")->text()
                     << namedPart<QPushButton>(msg, "btnConfirm")->text()
                     << namedPart<QPushButton>(msg, "btnCancel")->text();
        msg->reject();
    });
    row->findChild<QPushButton*>(QStringLiteral("btnDelete"))->click();
    QTRY_COMPARE(confirmation, texts.mid(4, 3));

    // A switch turned off: the module's own toast. Then a refusal: the server's text as it came.
    FakeNetrove& net = FakeNetrove::instance();
    dialog->findChild<QPushButton*>(QStringLiteral("btnSwitch"))->click();
    net.completeRequest(net.requests().size() - 1, 0, QStringLiteral(R"({"code":0})"));
    QCOMPARE(toastText(), texts.at(7));
    dialog->findChild<QPushButton*>(QStringLiteral("btnSwitch"))->click();
    net.completeRequest(net.requests().size() - 1, 0,
                        QStringLiteral(R"({"code":3,"message":"服务器: nope"})"));
    QCOMPARE(toastText(), QStringLiteral("服务器: nope"));
}

// Counts read as the host's language counts them: English has "1 message" and "2 messages", "1 coin" and
// "0 coins", Chinese keeps its texts. A coin sum past an int takes its form by its own value, not by what is
// left of it in an int (4 294 967 297 would be 1 there).
void tst_CoinNote::countsTakeTheHostLanguagesPluralForms_data() {
    QTest::addColumn<QLocale>("language");
    QTest::addColumn<QList<int>>("coins"); // one message each
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("firstRow"); // the first row's description, and its accessible name after "Ann"
    QTest::addColumn<QStringList>("newMessages"); // the button's text after one more message, then two

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QTest::addRow("English, one of one coin")
        << english << QList<int>{1} << "1 message · 1 coin"
        << "1 coin: hi" << QStringList{"1 new message", "2 new messages"};
    QTest::addRow("English, two making 1,234 coins")
        << english << QList<int>{1233, 1} << "2 messages · 1,234 coins"
        << "1,233 coins: hi" << QStringList{"1 new message", "2 new messages"};
    QTest::addRow("English, none of no coins")
        << english << QList<int>{0} << "1 message · 0 coins"
        << "0 coins: hi" << QStringList{"1 new message", "2 new messages"};
    QTest::addRow("English, a sum past an int")
        << english << QList<int>{2147483647, 2147483647, 3} << "3 messages · 4,294,967,297 coins"
        << "2,147,483,647 coins: hi" << QStringList{"1 new message", "2 new messages"};
    QTest::addRow("Chinese") << chinese << QList<int>{1} << "共 1 条 · 1 金币"
                             << "1金币：hi" << QStringList{"1条新留言", "2条新留言"};
}

void tst_CoinNote::countsTakeTheHostLanguagesPluralForms() {
    QFETCH(QLocale, language);
    QFETCH(QList<int>, coins);
    QFETCH(QString, firstRow);
    QFETCH(QStringList, newMessages);
    HostLanguage host(language);
    PluginFixture f;
    QVERIFY(f.init());
    QJsonArray entries;
    for (int i = 0; i < coins.size(); ++i)
        entries.append(QJsonObject{{"msg_id", QStringLiteral("c-%1").arg(i)},
                                   {"user_name", QStringLiteral("Ann")},
                                   {"msg", QStringLiteral("hi")},
                                   {"coins", coins.at(i)}});
    QVERIFY(f.showList(QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact))));
    CoinNoteDlg* dialog = f.dialog();
    QTRY_VERIFY(namedPart<QLabel>(dialog, "lbSummary")->isVisible());
    QTEST(namedPart<QLabel>(dialog, "lbSummary")->text(), "summary");
    QCOMPARE(f.row(0)->accessibleDescription(), firstRow);
    auto* list = namedPart<CoinNoteList>(dialog, "listWidget");
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list)->child(0);
    QVERIFY(row);
    QVERIFY2(row->text(QAccessible::Name).endsWith(firstRow), qPrintable(row->text(QAccessible::Name)));

    // The view down a long list, and messages come in after the last: the button counts them.
    QList<CoinNoteInfo> records;
    for (int i = 0; i < 60; ++i) {
        CoinNoteInfo info;
        info.msgId = QStringLiteral("m-%1").arg(i);
        info.userName = QStringLiteral("Ann");
        info.msg = QStringLiteral("hi");
        records.append(info);
    }
    dialog->setMessageList(records);
    QTRY_COMPARE(list->count(), 60);
    list->verticalScrollBar()->setValue(200);
    for (const QString& expected : newMessages) {
        CoinNoteInfo late;
        late.msgId = QStringLiteral("late-%1").arg(records.size());
        records.append(late);
        dialog->setMessageList(records);
        QTRY_COMPARE(list->count(), records.size());
        auto* button = list->findChild<QPushButton*>(QStringLiteral("btnNewMessages"));
        QVERIFY(button);
        QCOMPARE(button->text(), expected);
    }
}

// A row's avatar is cut to its circle, so a row's hover or selection colour shows around it (no square of
// the dialog's colour).
void tst_CoinNote::rowAvatarLeavesItsCornersToTheRowsBackground() {
    QWidget host;
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::blue);
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    host.resize(430, 120);
    applyStyleSheet(&host, QStringLiteral(":/default/CoinNote.qss"), true);
    auto* row = new CoinNoteItemWdg(&host);
    row->setItemData(QStringLiteral(":/default/AvatarBorder.png"), QStringLiteral("Ann"),
                     QStringLiteral("hi"), 5);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    auto* avatar = row->findChild<QLabel*>(QStringLiteral("lbImg"));
    const QImage drawn = host.grab(QRect(avatar->mapTo(&host, QPoint(0, 0)), avatar->size())).toImage();
    QCOMPARE(drawn.pixelColor(1, 1), QColor(Qt::blue));
    QCOMPARE(drawn.pixelColor(30, 30), QColor(Qt::blue));
}

QTEST_MAIN(tst_CoinNote)
#include "tst_coinnote.moc"
