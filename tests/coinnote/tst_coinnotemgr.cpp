#include "managertestfixture.h"

#include "listprobe.h"
#include "rowpool.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QtTest>

class tst_CoinNoteMgr : public QObject {
    Q_OBJECT

private slots:
    void init();

    void requestsCarryPathParametersAndFixedValues_data();
    void requestsCarryPathParametersAndFixedValues();
    void userIdIsReadAnewForEveryRequest();

    void configReplySetsSwitchAndAsksForList_data();
    void configReplySetsSwitchAndAsksForList();
    void listReplyReplacesRows_data();
    void listReplyReplacesRows();
    void switchReplyConfirmsOrRevertsTheClick_data();
    void switchReplyConfirmsOrRevertsTheClick();
    void repliesWithoutDialogStillLogToastAndRefresh_data();
    void repliesWithoutDialogStillLogToastAndRefresh();
    void dialogDestroyedByHostReadsAsNoDialog();
    void configAnswerMovesTheSwitchOnlyWhenAskedAfterTheClick_data();
    void configAnswerMovesTheSwitchOnlyWhenAskedAfterTheClick();
    void earlierOpeningsConfigurationAnswerIsLoggedAndDropped_data();
    void earlierOpeningsConfigurationAnswerIsLoggedAndDropped();
    void switchToastNamesTheStateItsRequestAskedFor_data();
    void switchToastNamesTheStateItsRequestAskedFor();
    void networkFailureIsToldOncePerOpeningAndAtEverySwitch_data();
    void networkFailureIsToldOncePerOpeningAndAtEverySwitch();

    void liveMessagesRefreshOnlyOnTheirCommands_data();
    void liveMessagesRefreshOnlyOnTheirCommands();
    void parseLiveMessageTakesMessageData_data();
    void parseLiveMessageTakesMessageData();

    void switchWithUnknownOutcomeAsksTheServerAtOnce_data();
    void switchWithUnknownOutcomeAsksTheServerAtOnce();
    void switchIsUnknownFromAnOpeningUntilAConfigurationAnswer_data();
    void switchIsUnknownFromAnOpeningUntilAConfigurationAnswer();
    void unknownSwitchReadsTheConfigurationOnABackOff_data();
    void unknownSwitchReadsTheConfigurationOnABackOff();
    void clickOnTheUnknownSwitchAsksAtOnce();
    void closedWindowReadsTheConfigurationNoMore();
    void failedRefreshMarksTheShownListStale_data();
    void failedRefreshMarksTheShownListStale();
    void staleStripMovesNoRowAndLeavesDeleteButtonsClear();
    void pictureLandingAfterItsRowWasPaintedShowsAtOnce();

    void windowClosingNotifiesTheHostOncePerClose_data();
    void windowClosingNotifiesTheHostOncePerClose();
    void showDialogBeforeInitDialogStillAsksForConfig();
    void destructionEndsPendingCallsAndDeletesDialog();
};

void tst_CoinNoteMgr::init() {
    clearToast();
}

// Each request with the id texts that matter: digits, text that is no number (kept as text for the host id,
// 0 for the room id), empty, and a number beyond int that must not wrap.
void tst_CoinNoteMgr::requestsCarryPathParametersAndFixedValues_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("userIdReads");

    QTest::addRow("config") << "config"
                            << "815" << configPath << "host_id" << QVariant(QStringLiteral("815")) << 1;
    QTest::addRow("config, id not digits")
        << "config"
        << "u-1" << configPath << "host_id" << QVariant(QStringLiteral("u-1")) << 1;
    QTest::addRow("list") << "list"
                          << "815" << listPath << "room_id" << QVariant(815) << 1;
    QTest::addRow("list, id not digits") << "list"
                                         << "8a5" << listPath << "room_id" << QVariant(0) << 1;
    QTest::addRow("list, id empty") << "list"
                                    << "" << listPath << "room_id" << QVariant(0) << 1;
    QTest::addRow("list, id beyond int") << "list"
                                         << "99999999999" << listPath << "room_id" << QVariant(0) << 1;
    QTest::addRow("switch on") << "on"
                               << "815" << switchPath << "switch" << QVariant(1) << 0;
    QTest::addRow("switch off") << "off"
                                << "815" << switchPath << "switch" << QVariant(0) << 0;
}

void tst_CoinNoteMgr::requestsCarryPathParametersAndFixedValues() {
    QFETCH(QString, call);
    QFETCH(QString, userId);
    QFETCH(QString, path);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    ManagerFixture f(false);
    net().setAccount(userId, QStringLiteral("token"));

    QString logName;
    if (call == QLatin1String("config")) {
        f.mgr->getConfig();
        logName = QStringLiteral("CoinNoteMgr::getConfig");
    } else if (call == QLatin1String("list")) {
        f.mgr->getAllCoinNote();
        logName = QStringLiteral("CoinNoteMgr::getAllCoinNote");
    } else {
        f.mgr->setCoinNoteSwitch(call == QLatin1String("on"));
        logName = QStringLiteral("CoinNoteMgr::setCoinNoteSwitch");
    }

    QCOMPARE(net().requests().size(), 1);
    const FakeNetrove::RequestCall request = net().requests().at(0);
    // The fixed values, for the streamer's click too: a host's library knows no other method.
    QCOMPARE(request.method, 7);
    QCOMPARE(request.path, path);
    QCOMPARE(request.retries, 1);
    QCOMPARE(request.timeoutMs, 3000);
    QVERIFY(request.pending);
    QCOMPARE(request.params.keys(), QStringList{key});
    // QVariant's == converts between types; the server sees the type, so compare it first.
    QCOMPARE(request.params.value(key).userType(), value.userType());
    QCOMPARE(request.params.value(key), value);
    QTEST(net().userIdReads(), "userIdReads");
    QCOMPARE(net().tokenReads(), 0);
    QCOMPARE(f.log.records().size(), 1);
    verifyRecord(f.log.records().at(0), kx::LoglevelInfo, "function call: " + logName);

    // The switch is the streamer's click and goes through the manager's second requester, which the
    // library serves on connections of its own; the automatic requests share the first.
    f.mgr->getConfig();
    const int automatic = net().requests().at(1).requester;
    QCOMPARE(request.requester != automatic, path.endsWith(QLatin1String("/setSwitch")));
    QCOMPARE(net().liveRequesters(), 2);
}

void tst_CoinNoteMgr::userIdIsReadAnewForEveryRequest() {
    ManagerFixture f(false);
    f.mgr->getConfig();
    net().setAccount(QStringLiteral("900"), QStringLiteral("token-900"));
    f.mgr->getConfig();
    f.mgr->getAllCoinNote();

    const QList<FakeNetrove::RequestCall> calls = net().requests();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(0).params.value("host_id").toString(), QStringLiteral("815"));
    QCOMPARE(calls.at(1).params.value("host_id").toString(), QStringLiteral("900"));
    QCOMPARE(calls.at(2).params.value("room_id").toInt(), 900);
}

// The envelope variants: only the JSON number 0 is success; a failed exchange or an answer that is not JSON
// does nothing beyond the log record. The starting switch state is the opposite of what a success would
// set, or what a refusal must keep, so that both "set" and "left alone" show.
void tst_CoinNoteMgr::configReplySetsSwitchAndAsksForList_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("initialChecked");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("listRequests");
    QTest::addColumn<QString>("toast");

    QTest::addRow("switch on") << 0 << R"({"code":0,"body":{"switch":1}})" << false << true << 1 << "";
    QTest::addRow("switch off") << 0 << R"({"code":0,"body":{"switch":0}})" << true << false << 0 << "";
    QTest::addRow("switch missing") << 0 << R"({"code":0,"body":{}})" << true << false << 0 << "";
    QTest::addRow("switch as a string")
        << 0 << R"({"code":0,"body":{"switch":"1"}})" << true << false << 0 << "";
    QTest::addRow("switch 2") << 0 << R"({"code":0,"body":{"switch":2}})" << true << false << 0 << "";
    QTest::addRow("body missing") << 0 << R"({"code":0})" << true << false << 0 << "";
    QTest::addRow("code 0 as a string")
        << 0 << R"({"code":"0","body":{"switch":1}})" << true << true << 0 << "";
    QTest::addRow("code missing") << 0 << R"({"body":{"switch":0}})" << true << true << 0 << "";
    QTest::addRow("code 3 with message")
        << 0 << R"({"code":3,"message":"配置被拒绝"})" << true << true << 0 << "配置被拒绝";
    // The refusal's own controls are not shown, nor can its override reach past the toast's text.
    QTest::addRow("code 3, message with controls") << 0 << R"({"code":3,"message":"拒\u0000绝\u001b\u202e"})"
                                                   << true << true << 0 << QStringLiteral("拒绝\u202E\u202C");
    QTest::addRow("code 3 without message") << 0 << R"({"code":3})" << true << true << 0 << "";
    QTest::addRow("code 3, message not text") << 0 << R"({"code":3,"message":7})" << true << true << 0 << "";
    // Nothing is known when the exchange fails or its answer is unreadable: the streamer is told.
    QTest::addRow("data not JSON") << 0 << "<html>502</html>" << true << true << 0 << "网络异常，请稍后重试";
    QTest::addRow("data empty") << 0 << "" << true << true << 0 << "网络异常，请稍后重试";
    QTest::addRow("data a JSON array")
        << 0 << R"([{"code":0,"body":{"switch":0}}])" << true << true << 0 << "";
    QTest::addRow("exchange failed") << -1 << R"({"code":0,"body":{"switch":0}})" << true << true << 0
                                     << "网络异常，请稍后重试";
}

void tst_CoinNoteMgr::configReplySetsSwitchAndAsksForList() {
    QFETCH(int, code);
    QFETCH(QString, data);
    QFETCH(bool, initialChecked);
    QFETCH(int, listRequests);
    QFETCH(QString, toast);
    ManagerFixture f;
    f.dialog()->setSwitchChecked(initialChecked);
    f.mgr->getConfig();
    f.log.clear();

    net().completeRequest(0, code, data);

    QTEST(f.switchButton()->isChecked(), "checked");
    QCOMPARE(f.requestsTo(listPath), listRequests);
    QCOMPARE(toastText(), toast);
    if (!toast.isEmpty())
        QVERIFY(sharedToolTip()->isVisible());
    QCOMPARE(f.log.records().size(), 1 + listRequests);
    verifyRecord(f.log.records().at(0), kx::LoglevelInfo,
                 QStringLiteral("[CoinNoteMgr::onGetConfigResult] code: %1, Data: %2").arg(code).arg(data));
    if (listRequests)
        verifyRecord(f.log.records().at(1), kx::LoglevelInfo, "function call: CoinNoteMgr::getAllCoinNote");
}

// The dialog starts with two rows, so that a reply that must leave the rows alone can be told from one that
// empties them. No server refusal of the list shows a toast, not even with a message; a failed exchange or an
// unreadable answer tells the streamer that the network failed.
void tst_CoinNoteMgr::listReplyReplacesRows_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("downloads");
    QTest::addColumn<QString>("toast");

    QTest::addRow("three entries") << 0 << "file:list_three_entries.json" << 3 << 3 << QString();
    QTest::addRow("empty list") << 0 << R"({"code":0,"body":{"message_list":[]}})" << 0 << 0 << QString();
    QTest::addRow("list missing") << 0 << R"({"code":0,"body":{}})" << 0 << 0 << QString();
    QTest::addRow("list not an array")
        << 0 << R"({"code":0,"body":{"message_list":{"msg_id":"x"}}})" << 0 << 0 << QString();
    QTest::addRow("entries not objects")
        << 0 << R"({"code":0,"body":{"message_list":[1,"x",null]}})" << 3 << 3 << QString();
    QTest::addRow("code 0 as a string")
        << 0 << R"({"code":"0","body":{"message_list":[{}]}})" << 2 << 0 << QString();
    QTest::addRow("code missing") << 0 << R"({"body":{"message_list":[{}]}})" << 2 << 0 << QString();
    QTest::addRow("code 3 with message")
        << 0 << R"({"code":3,"message":"列表被拒绝"})" << 2 << 0 << QString();
    QTest::addRow("code 3 without message") << 0 << R"({"code":3})" << 2 << 0 << QString();
    QTest::addRow("data not JSON") << 0 << "{\"code\":0," << 2 << 0 << "网络异常，请稍后重试";
    QTest::addRow("data a JSON array")
        << 0 << R"([{"code":0,"body":{"message_list":[]}}])" << 2 << 0 << QString();
    QTest::addRow("exchange failed") << -1 << R"({"code":0,"body":{"message_list":[]}})" << 2 << 0
                                     << "网络异常，请稍后重试";
}

void tst_CoinNoteMgr::listReplyReplacesRows() {
    QFETCH(int, code);
    QFETCH(QString, data);
    data = replyData(data);
    ManagerFixture f;
    f.dialog()->setMessageList(twoRecords());
    QCOMPARE(f.listWidget()->count(), 2);
    f.mgr->getAllCoinNote();
    f.log.clear();

    net().completeRequest(0, code, data);

    QTEST(f.listWidget()->count(), "rows");
    QTEST(int(net().downloads().size()), "downloads");
    QTEST(toastText(), "toast");
    QCOMPARE(f.log.records().size(), 1);
    verifyRecord(
        f.log.records().at(0), kx::LoglevelInfo,
        QStringLiteral("[CoinNoteMgr::onGetAllCoinNoteResult] code: %1, Data: %2").arg(code).arg(data));
    QCOMPARE(net().requests().size(), 1);
}

// The streamer has just switched the feature on, so the switch shows on. A success confirms it with the
// dialog's text; any refusal (a string code, an array) puts it back, after the server's message if there is
// one; both then fetch the list. A failed exchange or an answer that is not JSON puts it back too, since
// nothing says the server switched, tells the streamer that the network failed, and asks the server at once
// what it has.
void tst_CoinNoteMgr::switchReplyConfirmsOrRevertsTheClick_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("listRequests");
    QTest::addColumn<int>("configRequests");

    QTest::addRow("accepted") << 0 << R"({"code":0,"body":{}})" << true << "您已开启付费留言" << 1 << 0;
    QTest::addRow("code 3 with message")
        << 0 << R"({"code":3,"message":"粉丝不足1000人"})" << false << "粉丝不足1000人" << 1 << 0;
    QTest::addRow("code 3 without message") << 0 << R"({"code":3})" << false << "" << 1 << 0;
    QTest::addRow("code 0 as a string") << 0 << R"({"code":"0"})" << false << "" << 1 << 0;
    QTest::addRow("code missing") << 0 << R"({"message":""})" << false << "" << 1 << 0;
    QTest::addRow("data a JSON array") << 0 << "[]" << false << "" << 1 << 0;
    QTest::addRow("data not JSON") << 0 << "switched" << false << "网络异常，请稍后重试" << 0 << 1;
    QTest::addRow("exchange failed") << -1 << R"({"code":0})" << false << "网络异常，请稍后重试" << 0 << 1;
}

void tst_CoinNoteMgr::switchReplyConfirmsOrRevertsTheClick() {
    QFETCH(int, code);
    QFETCH(QString, data);
    QFETCH(QString, toast);
    QFETCH(int, listRequests);
    ManagerFixture f;
    f.switchButton()->click();
    QVERIFY(f.switchButton()->isChecked());
    QCOMPARE(f.requestsTo(switchPath), 1);
    QCOMPARE(net().requests().at(0).params.value("switch"), QVariant(1));
    f.log.clear();

    net().completeRequest(0, code, data);

    QTEST(f.switchButton()->isChecked(), "checked");
    QCOMPARE(toastText(), toast);
    if (!toast.isEmpty())
        QVERIFY(sharedToolTip()->isVisible());
    QCOMPARE(f.requestsTo(listPath), listRequests);
    QTEST(f.requestsTo(configPath), "configRequests");
    QCOMPARE(f.log.records().size(), 1 + listRequests + f.requestsTo(configPath));
    verifyRecord(
        f.log.records().at(0), kx::LoglevelInfo,
        QStringLiteral("[CoinNoteMgr::onSetCoinNoteSwitchResult] code: %1, Data: %2").arg(code).arg(data));
}

// Without a dialog the handlers still log, toast and follow up; only what would go to the dialog is dropped,
// and the switch handler's list request, which follows the dialog's update, is not sent.
void tst_CoinNoteMgr::repliesWithoutDialogStillLogToastAndRefresh_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("listRequests");
    QTest::addColumn<int>("downloads");

    QTest::addRow("config on") << "config"
                               << R"({"code":0,"body":{"switch":1}})"
                               << "" << 1 << 0;
    QTest::addRow("config refused") << "config"
                                    << R"({"code":5,"message":"无窗口配置"})"
                                    << "无窗口配置" << 0 << 0;
    QTest::addRow("list") << "list"
                          << "file:list_three_entries.json"
                          << "" << 0 << 3;
    QTest::addRow("switch refused") << "switch"
                                    << R"({"code":5,"message":"无窗口开关"})"
                                    << "无窗口开关" << 0 << 0;
    QTest::addRow("switch accepted") << "switch"
                                     << R"({"code":0})"
                                     << "" << 0 << 0;
}

void tst_CoinNoteMgr::repliesWithoutDialogStillLogToastAndRefresh() {
    QFETCH(QString, request);
    QFETCH(QString, data);
    QFETCH(int, listRequests);
    ManagerFixture f(false);
    if (request == QLatin1String("config"))
        f.mgr->getConfig();
    else if (request == QLatin1String("list"))
        f.mgr->getAllCoinNote();
    else
        f.mgr->setCoinNoteSwitch(true);
    f.log.clear();

    net().completeRequest(0, 0, replyData(data));

    QTEST(toastText(), "toast");
    QCOMPARE(f.requestsTo(listPath), listRequests + (request == QLatin1String("list") ? 1 : 0));
    QTEST(int(net().downloads().size()), "downloads");
    QCOMPARE(f.log.records().size(), 1 + listRequests);
    QVERIFY(!f.dialog());
}

void tst_CoinNoteMgr::dialogDestroyedByHostReadsAsNoDialog() {
    ManagerFixture f(false);
    auto* hostWindow = new QWidget;
    f.mgr->initDialog(hostWindow);
    QPointer<CoinNoteDlg> dialog = hostWindow->findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg"));
    QVERIFY(dialog);

    delete hostWindow;

    // The manager must not reach the dialog its host window took with it.
    QVERIFY(dialog.isNull());
    f.mgr->showDialog();
    net().completeRequest(0, 0, QStringLiteral(R"({"code":0,"body":{"switch":1}})"));
    QCOMPARE(f.requestsTo(listPath), 1);
    net().completeRequest(1, 0, readFixture(QStringLiteral("list_three_entries.json")));
    QCOMPARE(net().downloads().size(), 3);
    f.mgr->closeDialog();
    QCOMPARE(f.closedSignals, 1);
    // The destructor must not delete the dialog a second time.
    f.mgr.reset();
}

// A configuration answer tells what the server had when it read the request. One to a request sent before
// the streamer's click is older than the click and must not move the switch back; one to a request sent after
// the click (the window opened again) is newer and does. Either way an answer that says on brings the list.
void tst_CoinNoteMgr::configAnswerMovesTheSwitchOnlyWhenAskedAfterTheClick_data() {
    QTest::addColumn<bool>("askedAfterClick");
    QTest::addColumn<bool>("clickTo");
    QTest::addColumn<bool>("answerOn");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("listRequests");

    QTest::addRow("asked before a click on, answer off") << false << true << false << true << 0;
    QTest::addRow("asked before a click off, answer on") << false << false << true << false << 1;
    QTest::addRow("asked after a click on, answer off") << true << true << false << false << 0;
    QTest::addRow("asked after a click off, answer on") << true << false << true << true << 1;
}

void tst_CoinNoteMgr::configAnswerMovesTheSwitchOnlyWhenAskedAfterTheClick() {
    QFETCH(bool, askedAfterClick);
    QFETCH(bool, clickTo);
    QFETCH(bool, answerOn);
    ManagerFixture f;
    f.dialog()->setSwitchChecked(!clickTo);

    // Asked before the click: as after a switch whose outcome was unknown, with the switch in use. An opening
    // keeps the switch disabled until its own answer.
    if (!askedAfterClick)
        f.mgr->getConfig();
    f.switchButton()->click();
    QCOMPARE(f.switchButton()->isChecked(), clickTo);
    if (askedAfterClick)
        f.mgr->showDialog();
    f.answerLast(configPath, 0, answerOn ? configOn : configOff);

    QTEST(f.switchButton()->isChecked(), "checked");
    QTEST(f.requestsTo(listPath), "listRequests");
    QCOMPARE(net().pendingRequests(), 1 + f.requestsTo(listPath)); // the click still waits for its answer
}

// The window was closed and opened again before the first opening's configuration answer came. Whatever that
// answer says, it is logged and does nothing: no list request, no toast, no switch; the latest opening's
// answer, which says off, then acts. Its rows are the ones the window had.
void tst_CoinNoteMgr::earlierOpeningsConfigurationAnswerIsLoggedAndDropped_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");

    QTest::addRow("switch on") << 0 << configOn;
    QTest::addRow("exchange failed") << -4 << QString();
    QTest::addRow("not JSON") << 0 << "<html>502</html>";
    QTest::addRow("refused with a message") << 0 << R"({"code":3,"message":"旧的配置"})";
}

void tst_CoinNoteMgr::earlierOpeningsConfigurationAnswerIsLoggedAndDropped() {
    QFETCH(int, code);
    QFETCH(QString, data);
    ManagerFixture f;
    f.dialog()->setMessageList(twoRecords());
    f.mgr->showDialog();
    f.mgr->closeDialog();
    f.mgr->showDialog();
    QCOMPARE(f.requestsTo(configPath), 2);
    f.log.clear();
    clearToast();

    net().completeRequest(0, code, data);

    QCOMPARE(f.requestsTo(listPath), 0);
    QCOMPARE(toastText(), QString());
    QVERIFY(!f.switchButton()->isChecked());
    QCOMPARE(f.log.texts(),
             QStringList{
                 QStringLiteral("[CoinNoteMgr::onGetConfigResult] code: %1, Data: %2").arg(code).arg(data)});

    f.switchButton()->setChecked(true);
    net().completeRequest(1, 0, configOff);
    QVERIFY(!f.switchButton()->isChecked());
    QCOMPARE(f.requestsTo(listPath), 0);
    QCOMPARE(f.listWidget()->count(), 2);
}

// The toast after an accepted switch names the state that request asked for, whatever a configuration
// answer arriving between the click and the switch's answer said. Before, the toast read the switch, which
// such an answer had moved.
void tst_CoinNoteMgr::switchToastNamesTheStateItsRequestAskedFor_data() {
    QTest::addColumn<bool>("clickTo");
    QTest::addColumn<bool>("askedAfterClick");
    QTest::addColumn<QString>("toast");

    QTest::addRow("on, an older answer says off in between") << true << false << "您已开启付费留言";
    QTest::addRow("off, an older answer says on in between") << false << false << "您已关闭付费留言";
    // Asked after the click, the answer may still have been read before the switch took effect: one that
    // contradicts an accepted switch was. The accepted switch is the newer word on the state.
    QTest::addRow("on, a newer answer says off in between") << true << true << "您已开启付费留言";
    QTest::addRow("off, a newer answer says on in between") << false << true << "您已关闭付费留言";
}

void tst_CoinNoteMgr::switchToastNamesTheStateItsRequestAskedFor() {
    QFETCH(bool, clickTo);
    QFETCH(bool, askedAfterClick);
    ManagerFixture f;
    f.dialog()->setSwitchChecked(!clickTo);
    // Asked before the click as in the test above.
    if (!askedAfterClick)
        f.mgr->getConfig();
    f.switchButton()->click();
    if (askedAfterClick)
        f.mgr->showDialog();
    // The configuration answer says what the server had before the switch took effect.
    f.answerLast(configPath, 0, clickTo ? configOff : configOn);
    clearToast();

    f.answerLast(switchPath, 0, QStringLiteral(R"({"code":0})"));

    QTEST(toastText(), "toast");
    QCOMPARE(f.switchButton()->isChecked(), clickTo);
}

// Steps of one or more openings of the window, each followed by the toast it must show (empty: none). A
// failed configuration or list exchange says so once per opening: a refresh that fails again, say every few
// seconds while the room is busy, must not keep the toast up. A failed switch answers the streamer's own
// click, so it says so every time, without using up the opening's one.
void tst_CoinNoteMgr::networkFailureIsToldOncePerOpeningAndAtEverySwitch_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("toasts");

    QTest::addRow("configuration, then list fail in one opening")
        << QStringList{"open", "config fails", "list fails"} << QStringList{"", networkTip, ""};
    QTest::addRow("list fails twice in one opening")
        << QStringList{"open", "list fails", "list fails"} << QStringList{"", networkTip, ""};
    QTest::addRow("every opening tells once")
        << QStringList{"open", "config fails", "list fails", "open", "config fails", "list fails"}
        << QStringList{"", networkTip, "", "", networkTip, ""};
    // A configuration answer comes before each click: until then the switch's state is unknown and a click
    // asks for it instead.
    QTest::addRow("every switch failure tells")
        << QStringList{"open",       "config off",   "switch fails", "config off",
                       "list fails", "switch fails", "config off",   "list fails"}
        << QStringList{"", "", networkTip, "", networkTip, networkTip, "", ""};
}

void tst_CoinNoteMgr::networkFailureIsToldOncePerOpeningAndAtEverySwitch() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, toasts);
    QCOMPARE(steps.size(), toasts.size());
    ManagerFixture f;

    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps.at(i);
        clearToast();
        if (step == QLatin1String("open")) {
            f.mgr->showDialog();
        } else if (step == QLatin1String("config fails")) {
            f.answerLast(configPath, -4, QString());
        } else if (step == QLatin1String("config off")) {
            f.answerLast(configPath, 0, configOff);
        } else if (step == QLatin1String("list fails")) {
            f.mgr->onLiveMessage(json(R"({"cmd":"onRecallMsg"})"));
            // An announcement's refresh goes out at its pace.
            f.clock.advance(250);
            f.answerLast(listPath, -2, QString());
        } else {
            f.switchButton()->click();
            f.answerLast(switchPath, -4, QString());
            // Nothing says whether the server switched: the switch shows neither state.
            QVERIFY(!f.switchButton()->isCheckable() && !f.switchButton()->isChecked());
        }
        QVERIFY2(
            toastText() == toasts.at(i),
            qPrintable(QStringLiteral("after step %1 (%2): toast \"%3\"").arg(i).arg(step, toastText())));
    }
}

// The command table, the exactness of the comparisons (case, spaces, where "runCmd" sits) and the warning:
// written for any whole non-zero numeric "ret", with the command as it was read (empty when "cmd" is no
// text), and never stopping the handling.
void tst_CoinNoteMgr::liveMessagesRefreshOnlyOnTheirCommands_data() {
    QTest::addColumn<QJsonValue>("message");
    QTest::addColumn<int>("listRequests");
    QTest::addColumn<QString>("warning");

    QTest::addRow("recall") << json(R"({"cmd":"onRecallMsg"})") << 1 << "";
    QTest::addRow("sticky paid message")
        << json(R"({"cmd":"runCmdNotify","runCmd":"sticky_paid_message"})") << 1 << "";
    QTest::addRow("runCmd in other case")
        << json(R"({"cmd":"runCmdNotify","runCmd":"Sticky_Paid_Message"})") << 0 << "";
    QTest::addRow("runCmd with a space")
        << json(R"({"cmd":"runCmdNotify","runCmd":"sticky_paid_message "})") << 0 << "";
    QTest::addRow("runCmd only inside msg_data")
        << json(R"({"cmd":"runCmdNotify","msg_data":{"runCmd":"sticky_paid_message"}})") << 0 << "";
    QTest::addRow("runCmdNotify without runCmd") << json(R"({"cmd":"runCmdNotify"})") << 0 << "";
    QTest::addRow("runCmd not text") << json(R"({"cmd":"runCmdNotify","runCmd":1})") << 0 << "";
    QTest::addRow("activity") << json(R"({"cmd":"onActivity","runCmd":"sticky_paid_message"})") << 0 << "";
    QTest::addRow("recall with trailing space") << json(R"({"cmd":"onRecallMsg "})") << 0 << "";
    QTest::addRow("recall in other case") << json(R"({"cmd":"onrecallmsg"})") << 0 << "";
    QTest::addRow("unknown command") << json(R"({"cmd":"onGift"})") << 0 << "";
    QTest::addRow("no command") << json(R"({"runCmd":"sticky_paid_message"})") << 0 << "";
    QTest::addRow("cmd a number, ret 4") << json(R"({"cmd":5,"ret":4})") << 0 << " ret :4";
    QTest::addRow("recall, ret 3") << json(R"({"cmd":"onRecallMsg","ret":3})") << 1 << "onRecallMsg ret :3";
    QTest::addRow("recall, negative ret")
        << json(R"({"cmd":"onRecallMsg","ret":-2})") << 1 << "onRecallMsg ret :-2";
    QTest::addRow("activity, ret 7") << json(R"({"cmd":"onActivity","ret":7})") << 0 << "onActivity ret :7";
    QTest::addRow("recall, ret 0") << json(R"({"cmd":"onRecallMsg","ret":0})") << 1 << "";
    QTest::addRow("recall, ret as a string") << json(R"({"cmd":"onRecallMsg","ret":"3"})") << 1 << "";
    QTest::addRow("recall, ret a fraction") << json(R"({"cmd":"onRecallMsg","ret":3.5})") << 1 << "";
    QTest::addRow("an array") << json(R"([{"cmd":"onRecallMsg","ret":3}])") << 0 << "";
    QTest::addRow("a text") << QJsonValue(QStringLiteral("onRecallMsg")) << 0 << "";
    QTest::addRow("empty object") << QJsonValue(QJsonObject()) << 0 << "";
}

void tst_CoinNoteMgr::liveMessagesRefreshOnlyOnTheirCommands() {
    QFETCH(QJsonValue, message);
    QFETCH(int, listRequests);
    QFETCH(QString, warning);
    ManagerFixture f;

    f.mgr->onLiveMessage(message);

    QCOMPARE(f.requestsTo(listPath), listRequests);
    QList<LogRecord> warnings;
    for (const LogRecord& record : f.log.records()) {
        if (record.level != kx::LoglevelInfo)
            warnings << record;
    }
    QCOMPARE(warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        verifyRecord(warnings.at(0), kx::LoglevelWarning, warning);
    QCOMPARE(f.log.records().size(), warnings.size() + listRequests);
}

// "msg_data" is taken as the object itself or the first element of a non-empty array; anything else leaves
// what the caller passed in.
void tst_CoinNoteMgr::parseLiveMessageTakesMessageData_data() {
    QTest::addColumn<QJsonValue>("message");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QJsonObject>("msgData");

    const QJsonObject untouched{{"before", true}};
    QTest::addRow("object") << json(R"({"cmd":"onRecallMsg","msg_data":{"id":1}})") << "onRecallMsg"
                            << QJsonObject{{"id", 1}};
    QTest::addRow("array of objects")
        << json(R"({"cmd":"x","msg_data":[{"id":1},{"id":2}]})") << "x" << QJsonObject{{"id", 1}};
    QTest::addRow("array, first not an object")
        << json(R"({"msg_data":[3,{"id":2}]})") << "" << QJsonObject();
    QTest::addRow("empty array") << json(R"({"msg_data":[]})") << "" << untouched;
    QTest::addRow("text") << json(R"({"msg_data":"id"})") << "" << untouched;
    QTest::addRow("missing") << json(R"({"cmd":"y"})") << "y" << untouched;
}

void tst_CoinNoteMgr::parseLiveMessageTakesMessageData() {
    QFETCH(QJsonValue, message);
    ManagerFixture f(false);
    QJsonObject msgData{{"before", true}};

    const QString command = f.mgr->parseLiveMessage(message.toObject(), msgData);

    QTEST(command, "command");
    QTEST(msgData, "msgData");
}

// The switch showed off (the opening's answer said so) and the streamer switched it on; the exchange ended
// without a readable answer. The switch shows neither state, with today's toast, and the server is asked at
// once what it has; its answer then decides, and on brings the list.
void tst_CoinNoteMgr::switchWithUnknownOutcomeAsksTheServerAtOnce_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("serverSays");

    QTest::addRow("time-out, the server did switch") << -4 << QString() << configOn;
    QTest::addRow("cut transfer, the server did not switch") << -5 << QString() << configOff;
    QTest::addRow("answer not JSON, the server did switch") << 0 << "<html>502</html>" << configOn;
}

void tst_CoinNoteMgr::switchWithUnknownOutcomeAsksTheServerAtOnce() {
    QFETCH(int, code);
    QFETCH(QString, data);
    QFETCH(QString, serverSays);
    ManagerFixture f;
    f.mgr->showDialog();
    f.answerLast(configPath, 0, configOff);
    f.switchButton()->click();
    QVERIFY(f.switchButton()->isChecked());
    clearToast();

    f.answerLast(switchPath, code, data);

    QCOMPARE(f.requestsTo(configPath), 2);
    QCOMPARE(net().requests().last().path, configPath);
    QVERIFY(!f.switchButton()->isCheckable());
    QVERIFY(!f.switchButton()->isChecked());
    QVERIFY(f.switchButton()->isEnabled());
    QCOMPARE(f.switchButton()->accessibleDescription(), QStringLiteral("状态未知"));
    QCOMPARE(toastText(), networkTip);
    QCOMPARE(f.requestsTo(listPath), 0);

    // The read times out as well: still nothing is claimed, and the next read comes on its own.
    f.answerLast(configPath, -4, QString());
    QVERIFY(!f.switchButton()->isCheckable());
    f.clock.advance(ConfigRetry::firstWaitMs);
    QCOMPARE(f.requestsTo(configPath), 3);

    f.answerLast(configPath, 0, serverSays);
    const bool on = serverSays == configOn;
    QVERIFY(f.switchButton()->isCheckable());
    QCOMPARE(f.switchButton()->isChecked(), on);
    QCOMPARE(f.switchButton()->accessibleDescription(),
             on ? QStringLiteral("已开启") : QStringLiteral("已关闭"));
    QCOMPARE(f.requestsTo(listPath), on ? 1 : 0);
}

// From an opening, and after a switch exchange without a readable answer, the switch may show what the
// server no longer has: it says that its state is unknown, beside it and to a screen reader, and stays
// usable by the keyboard. Only an accepted configuration answer, of the latest read, ends that; a state
// known from before does not.
void tst_CoinNoteMgr::switchIsUnknownFromAnOpeningUntilAConfigurationAnswer_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("description");

    const QString unknown = QStringLiteral("状态未知");
    QTest::addRow("never opened") << QStringList{} << true << "已关闭";
    QTest::addRow("opened, no answer yet") << QStringList{"open"} << false << unknown;
    QTest::addRow("answer on") << QStringList{"open", "on"} << true << "已开启";
    QTest::addRow("answer off") << QStringList{"open", "off"} << true << "已关闭";
    QTest::addRow("read failed, nothing known") << QStringList{"open", "fail"} << false << unknown;
    QTest::addRow("read refused, nothing known") << QStringList{"open", "refused"} << false << unknown;
    QTest::addRow("read failed, on known from before")
        << QStringList{"open", "on", "open", "fail"} << false << unknown;
    QTest::addRow("opened again: unknown until its answer")
        << QStringList{"open", "on", "open"} << false << unknown;
    QTest::addRow("an earlier opening's answer does not count")
        << QStringList{"open", "open", "first on"} << false << unknown;
    QTest::addRow("a retry's answer ends it")
        << QStringList{"open", "fail", "wait", "on"} << true << "已开启";
    QTest::addRow("a switch exchange without an answer")
        << QStringList{"open", "off", "click", "switch fails"} << false << unknown;
    QTest::addRow("a refused switch is still known")
        << QStringList{"open", "off", "click", "switch refused"} << true << "已关闭";
}

void tst_CoinNoteMgr::switchIsUnknownFromAnOpeningUntilAConfigurationAnswer() {
    QFETCH(QStringList, steps);
    QFETCH(bool, known);
    ManagerFixture f;

    for (const QString& step : steps) {
        if (step == QLatin1String("open"))
            f.mgr->showDialog();
        else if (step == QLatin1String("on"))
            f.answerLast(configPath, 0, configOn);
        else if (step == QLatin1String("off"))
            f.answerLast(configPath, 0, configOff);
        else if (step == QLatin1String("fail"))
            f.answerLast(configPath, -4, QString());
        else if (step == QLatin1String("refused"))
            f.answerLast(configPath, 0, QStringLiteral(R"({"code":3})"));
        else if (step == QLatin1String("wait"))
            f.clock.advance(ConfigRetry::firstWaitMs);
        else if (step == QLatin1String("click"))
            f.switchButton()->click();
        else if (step == QLatin1String("switch fails"))
            f.answerLast(switchPath, -4, QString());
        else if (step == QLatin1String("switch refused"))
            f.answerLast(switchPath, 0, QStringLiteral(R"({"code":3})"));
        else
            net().completeRequest(0, 0, configOn);
    }

    auto* said = f.dialog()->findChild<QLabel*>(QStringLiteral("lbSwitchState"));
    QVERIFY(said);
    QCOMPARE(said->text(), QStringLiteral("状态未知"));
    QCOMPARE(said->isHidden(), known);
    QCOMPARE(f.switchButton()->isCheckable(), known);
    QVERIFY(known || !f.switchButton()->isChecked());
    QVERIFY(f.switchButton()->isEnabled());
    QTEST(f.switchButton()->accessibleDescription(), "description");
}

// While the state is unknown, each read that ends without an answer is followed by the next after 2, 4, 8,
// 16 and 30 s, then every 30 s, each with the usual time limit, until an answer comes; then no more. Every
// way a read can end without an answer; the streamer hears of the opening's read only, not of each retry.
void tst_CoinNoteMgr::unknownSwitchReadsTheConfigurationOnABackOff_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("firstToast");

    QTest::addRow("time-outs") << -4 << QString() << networkTip;
    QTest::addRow("answers not JSON") << 0 << "<html>502</html>" << networkTip;
    QTest::addRow("refusals with a reason") << 0 << R"({"code":3,"message":"稍后再试"})"
                                            << "稍后再试";
}

void tst_CoinNoteMgr::unknownSwitchReadsTheConfigurationOnABackOff() {
    QFETCH(int, code);
    QFETCH(QString, data);
    ManagerFixture f;
    f.mgr->showDialog();
    QCOMPARE(f.requestsTo(configPath), 1);
    f.answerLast(configPath, code, data);
    QTEST(toastText(), "firstToast");

    const QList<int> waits{2000, 4000, 8000, 16000, 30000, 30000, 30000};
    for (int i = 0; i < waits.size(); ++i) {
        clearToast();
        f.clock.advance(waits.at(i) - 1);
        QVERIFY2(f.requestsTo(configPath) == i + 1,
                 qPrintable(QStringLiteral("early before read %1").arg(i)));
        f.clock.advance(1);
        QVERIFY2(f.requestsTo(configPath) == i + 2, qPrintable(QStringLiteral("no read %1").arg(i)));
        const FakeNetrove::RequestCall read = net().requests().last();
        QCOMPARE(read.path, configPath);
        QCOMPARE(read.timeoutMs, 3000);
        QCOMPARE(read.retries, 1);
        f.answerLast(configPath, code, data);
        QCOMPARE(toastText(), QString());
        QVERIFY(!f.switchButton()->isCheckable());
    }

    f.clock.advance(30000);
    f.answerLast(configPath, 0, configOn);
    QVERIFY(f.switchButton()->isChecked());
    const int reads = f.requestsTo(configPath);
    f.clock.advance(10 * 60 * 1000);
    QCOMPARE(f.requestsTo(configPath), reads);
    QCOMPARE(f.clock.waitingCalls(), 0);
}

// A click while the state is unknown flips nothing and sends no switch request: it asks for the
// configuration at once, says so, and the waits start again from the shortest.
void tst_CoinNoteMgr::clickOnTheUnknownSwitchAsksAtOnce() {
    ManagerFixture f;
    f.mgr->showDialog();
    f.answerLast(configPath, -4, QString());
    f.clock.advance(1000);
    clearToast();

    f.switchButton()->click();

    QCOMPARE(f.requestsTo(switchPath), 0);
    QCOMPARE(f.requestsTo(configPath), 2);
    QVERIFY(!f.switchButton()->isChecked());
    QCOMPARE(toastText(), QStringLiteral("状态未知，正在重新获取"));
    // The read waiting for its time went with the click; the next comes 2 s after this one fails.
    f.clock.advance(1500);
    QCOMPARE(f.requestsTo(configPath), 2);
    f.answerLast(configPath, -4, QString());
    f.clock.advance(ConfigRetry::firstWaitMs - 1);
    QCOMPARE(f.requestsTo(configPath), 2);
    f.clock.advance(1);
    QCOMPARE(f.requestsTo(configPath), 3);

    f.answerLast(configPath, 0, configOff);
    clearToast();
    f.switchButton()->click();
    QCOMPARE(f.requestsTo(switchPath), 1);
    QCOMPARE(toastText(), QString());
}

// Nobody sees the switch of a closed window: its reads stop, and the next opening reads anew.
void tst_CoinNoteMgr::closedWindowReadsTheConfigurationNoMore() {
    ManagerFixture f;
    f.mgr->showDialog();
    f.answerLast(configPath, -4, QString());
    f.mgr->closeDialog();
    f.clock.advance(10 * 60 * 1000);
    QCOMPARE(f.requestsTo(configPath), 1);

    f.mgr->showDialog();
    QCOMPARE(f.requestsTo(configPath), 2);
    f.answerLast(configPath, -4, QString());
    f.clock.advance(ConfigRetry::firstWaitMs);
    QCOMPARE(f.requestsTo(configPath), 3);

    // A click whose answer is lost after the window closed: asked once, not again.
    f.answerLast(configPath, 0, configOff);
    f.switchButton()->click();
    f.mgr->closeDialog();
    f.answerLast(switchPath, -4, QString());
    QCOMPARE(f.requestsTo(configPath), 4);
    f.answerLast(configPath, -4, QString());
    f.clock.advance(10 * 60 * 1000);
    QCOMPARE(f.requestsTo(configPath), 4);
}

// A refresh that fails after a list was shown leaves rows that may be out of date: the button says so and
// asks again when clicked; a successful list hides it. Automatic refreshes toast a failure once an opening;
// the streamer's retry is answered every time.
void tst_CoinNoteMgr::failedRefreshMarksTheShownListStale_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<bool>>("marked"); // after each step
    QTest::addColumn<QStringList>("toasts"); // after each step

    QTest::addRow("no list shown yet: nothing to mark")
        << QStringList{"open", "fails"} << QList<bool>{false, false} << QStringList{"", networkTip};
    QTest::addRow("a refresh fails after a list")
        << QStringList{"open", "answers", "fails", "fails"} << QList<bool>{false, false, true, true}
        << QStringList{"", "", networkTip, ""};
    QTest::addRow("a refresh is refused after a list")
        << QStringList{"open", "answers", "refused"} << QList<bool>{false, false, true}
        << QStringList{"", "", ""};
    QTest::addRow("the next list hides the mark")
        << QStringList{"open", "answers", "fails", "answers"} << QList<bool>{false, false, true, false}
        << QStringList{"", "", networkTip, ""};
    QTest::addRow("the streamer's retry is told every time")
        << QStringList{"open",        "answers",       "fails",        "retry fails",
                       "retry fails", "retry refused", "retry answers"}
        << QList<bool>{false, false, true, true, true, true, false}
        << QStringList{"", "", networkTip, networkTip, networkTip, "列表被拒绝", ""};
}

void tst_CoinNoteMgr::failedRefreshMarksTheShownListStale() {
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, marked);
    QFETCH(QStringList, toasts);
    ManagerFixture f;
    auto* retry = f.dialog()->findChild<QAbstractButton*>(QStringLiteral("btnRetry"));
    QVERIFY(retry);
    QCOMPARE(retry->text(), QStringLiteral("更新失败，点击重试"));

    for (int i = 0; i < steps.size(); ++i) {
        QString step = steps.at(i);
        clearToast();
        if (step == QLatin1String("open")) {
            f.mgr->showDialog();
            f.answerLast(configPath, 0, configOn);
            QCOMPARE(pendingListRequests(), 1);
        } else {
            if (step.startsWith(QLatin1String("retry "))) {
                retry->click();
                step = step.mid(6);
            } else if (pendingListRequests() == 0) {
                f.mgr->onLiveMessage(json(R"({"cmd":"onRecallMsg"})"));
                f.clock.advance(250);
            }
            QCOMPARE(pendingListRequests(), 1);
            if (step == QLatin1String("answers"))
                f.answerLast(listPath, 0, listOf({QStringLiteral("m-1")}));
            else if (step == QLatin1String("fails"))
                f.answerLast(listPath, -5, QString());
            else
                f.answerLast(listPath, 0, QStringLiteral(R"({"code":3,"message":"列表被拒绝"})"));
        }
        const QString where = QStringLiteral("after step %1 (%2)").arg(i).arg(steps.at(i));
        QVERIFY2(!retry->isHidden() == marked.at(i), qPrintable(where));
        QVERIFY2(toastText() == toasts.at(i), qPrintable(where + QStringLiteral(": toast ") + toastText()));
        // The rows stay whatever the refresh did.
        if (i > 1)
            QCOMPARE(f.listWidget()->count(), 1);
    }
}

// The strip lies over the list's top edge: showing and hiding it moves no row, it covers no delete button,
// and the keyboard reaches it after the switch.
void tst_CoinNoteMgr::staleStripMovesNoRowAndLeavesDeleteButtonsClear() {
    ManagerFixture f;
    f.mgr->showDialog();
    QVERIFY(QTest::qWaitForWindowExposed(f.dialog()));
    f.answerLast(configPath, 0, configOn);
    f.answerLast(listPath, 0, listOf({QStringLiteral("m-1"), QStringLiteral("m-2"), QStringLiteral("m-3")}));
    QTRY_VERIFY(f.listWidget()->isVisible());
    const auto inDialog = [&f](QWidget* w) { return QRect(w->mapTo(f.dialog(), QPoint(0, 0)), w->size()); };
    const auto rows = [&f, &inDialog]() {
        QList<QRect> rects;
        for (int i = 0; i < f.listWidget()->count(); ++i) {
            const QRect item = f.listWidget()->visualRect(f.listWidget()->model()->index(i, 0));
            rects << item.translated(inDialog(f.listWidget()->viewport()).topLeft());
        }
        return rects;
    };
    QCoreApplication::processEvents();
    const QList<QRect> before = rows();
    const QRect listBefore = inDialog(f.listWidget());

    f.mgr->retryList();
    f.answerLast(listPath, -4, QString());
    auto* retry = f.dialog()->findChild<QPushButton*>(QStringLiteral("btnRetry"));
    QTRY_VERIFY(retry->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(rows(), before);
    QCOMPARE(inDialog(f.listWidget()), listBefore);
    // Whatever place the strip takes, it covers none of the header's texts and no delete button.
    const auto coversNothing = [&]() {
        for (const char* name : {"label", "label_2", "lbSummary", "lbSwitchState"}) {
            auto* label = f.dialog()->findChild<QLabel*>(QLatin1String(name));
            const QSize size = label->fontMetrics().boundingRect(label->text()).size();
            const QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size,
                                                   label->contentsRect());
            if (label->isVisible() && inDialog(retry).intersects(text.translated(inDialog(label).topLeft())))
                return false;
        }
        for (QPushButton* button : f.listWidget()->findChildren<QPushButton*>(QStringLiteral("btnDelete"))) {
            if (button->isVisible() && inDialog(retry).intersects(inDialog(button)))
                return false;
        }
        return !inDialog(retry).intersects(inDialog(f.switchButton()));
    };
    // In the header, above the list: it covers no row either.
    QVERIFY(inDialog(retry).bottom() < listBefore.top());
    QVERIFY(coversNothing());
    // The strip is drawn over the list, not under it.
    QCOMPARE(f.dialog()->childAt(inDialog(retry).center()), static_cast<QWidget*>(retry));

    f.switchButton()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(f.switchButton(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(retry));

    // A summary that fills the header's line (a long translation, large counts) leaves the strip no room
    // there: it lies over the list's top edge instead, still moving no row.
    f.mgr->retryList();
    f.answerLast(listPath, 0, listOf({QStringLiteral("m-1"), QStringLiteral("m-2"), QStringLiteral("m-3")}));
    QTRY_VERIFY(retry->isHidden());
    f.dialog()->findChild<QLabel*>(QStringLiteral("lbSummary"))->setText(QString(60, QLatin1Char('8')));
    f.mgr->retryList();
    f.answerLast(listPath, -4, QString());
    QTRY_VERIFY(retry->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(inDialog(retry).top() >= listBefore.top());
    QVERIFY(coversNothing());
    QCOMPARE(rows(), before);

    f.mgr->retryList();
    f.answerLast(listPath, 0, listOf({QStringLiteral("m-1"), QStringLiteral("m-2"), QStringLiteral("m-3")}));
    QTRY_VERIFY(retry->isHidden());
    QCoreApplication::processEvents();
    QCOMPARE(rows(), before);
    QCOMPARE(inDialog(f.listWidget()), listBefore);
}

// Every close tells the host once, whatever the dialog's state; only a dialog still visible (the host
// showed it again in between) keeps the host from being told.
void tst_CoinNoteMgr::windowClosingNotifiesTheHostOncePerClose_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("closedSignals");
    QTest::addColumn<bool>("visible");

    QTest::addRow("close before initDialog") << QStringList{"close"} << 1 << false;
    QTest::addRow("close while hidden, twice") << QStringList{"initDialog", "close", "close"} << 2 << false;
    QTest::addRow("show then close") << QStringList{"initDialog", "show", "close"} << 1 << false;
    QTest::addRow("close button") << QStringList{"initDialog", "show", "button"} << 1 << false;
    QTest::addRow("closed report while visible") << QStringList{"initDialog", "show", "closed"} << 0 << true;
    QTest::addRow("closed report while hidden") << QStringList{"initDialog", "closed"} << 1 << false;
    QTest::addRow("show twice") << QStringList{"initDialog", "show", "show"} << 0 << true;
}

void tst_CoinNoteMgr::windowClosingNotifiesTheHostOncePerClose() {
    QFETCH(QStringList, steps);
    ManagerFixture f(false);

    for (const QString& step : steps) {
        if (step == QLatin1String("initDialog"))
            f.mgr->initDialog(&f.window);
        else if (step == QLatin1String("show"))
            f.mgr->showDialog();
        else if (step == QLatin1String("close"))
            f.mgr->closeDialog();
        else if (step == QLatin1String("closed"))
            f.mgr->onDialogClosed();
        else
            f.dialog()->findChild<QAbstractButton*>(QStringLiteral("btnClose"))->click();
    }

    QTEST(f.closedSignals, "closedSignals");
    if (f.dialog())
        QTEST(f.dialog()->isVisible(), "visible");
    QCOMPARE(f.requestsTo(configPath), int(steps.count(QStringLiteral("show"))));
}

void tst_CoinNoteMgr::showDialogBeforeInitDialogStillAsksForConfig() {
    ManagerFixture f(false);

    f.mgr->showDialog();

    QCOMPARE(f.requestsTo(configPath), 1);
    QVERIFY(f.window.findChildren<CoinNoteDlg*>().isEmpty());
    net().completeRequest(0, 0, QStringLiteral(R"({"code":0,"body":{"switch":0}})"));
}

void tst_CoinNoteMgr::destructionEndsPendingCallsAndDeletesDialog() {
    ManagerFixture f;
    f.mgr->showDialog();
    f.mgr->getAllCoinNote();
    net().completeRequest(1, 0, readFixture(QStringLiteral("list_three_entries.json")));
    QPointer<CoinNoteDlg> dialog = f.dialog();
    QCOMPARE(net().pendingRequests(), 1);
    QCOMPARE(net().pendingDownloads(), 3);
    const int callbacks = net().callbacksRun();

    f.mgr.reset();

    QVERIFY(dialog.isNull());
    QCOMPARE(net().liveRequesters(), 0);
    QCOMPARE(net().liveDownloaders(), 0);
    QCOMPARE(net().callbacksRun(), callbacks);
    QCOMPARE(f.closedSignals, 0);
}

namespace {

// The avatar's centre as the screen shows it: what the row last painted, with no repaint of its own (a
// grab() of the row would paint it afresh and read the file whatever the row did).
QColor shownAvatarCentre(const QWidget* avatar) {
    const QPoint centre = avatar->mapTo(avatar->window(), avatar->rect().center());
    QScreen* screen = avatar->window()->windowHandle()->screen();
    const QImage shown =
        screen->grabWindow(avatar->window()->winId(), centre.x(), centre.y(), 1, 1).toImage();
    return shown.isNull() ? QColor() : shown.pixelColor(0, 0);
}

} // namespace

// At the first opening the pictures come after the rows were painted: each must show as its file lands, not
// when the streamer happens to hover its row.
void tst_CoinNoteMgr::pictureLandingAfterItsRowWasPaintedShowsAtOnce() {
    ManagerFixture f;
    const int userId = 700000 + int(QCoreApplication::applicationPid() % 100000);
    QFile::remove(f.mgr->avatarFilePath(userId));
    f.mgr->showDialog();
    QVERIFY(QTest::qWaitForWindowExposed(f.dialog()));
    f.answerLast(configPath, 0, configOn);
    const QJsonObject entry{{QStringLiteral("msg_id"), QStringLiteral("m-1")},
                            {QStringLiteral("msg"), QStringLiteral("hi")},
                            {QStringLiteral("user_id"), userId},
                            {QStringLiteral("user_img"), QStringLiteral("http://img.example/red.png")}};
    const QJsonObject body{{QStringLiteral("message_list"), QJsonArray{entry}}};
    f.answerLast(listPath, 0,
                 QString::fromUtf8(
                     QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("body"), body}})
                         .toJson(QJsonDocument::Compact)));
    QTRY_VERIFY(rowOf(f.listWidget(), 0) && rowOf(f.listWidget(), 0)->isVisible());
    auto* avatar = rowOf(f.listWidget(), 0)->findChild<QWidget*>(QStringLiteral("lbImg"));
    QVERIFY(avatar);
    // The list makes its spare rows over idle turns, each repainting the rows: once it is done, nothing else
    // would paint the row again.
    QTRY_COMPARE(f.listWidget()->viewport()->findChildren<CoinNoteItemWdg*>().size(),
                 1 + RowPool::pooledRows);
    // Painted without its picture: the placeholder (nothing drawn over the row).
    QTRY_VERIFY(shownAvatarCentre(avatar).isValid());
    QVERIFY(shownAvatarCentre(avatar) != QColor(Qt::red));
    QCOMPARE(net().downloads().size(), 1);

    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    net().completeDownload(0, 0, png);
    QTRY_COMPARE(shownAvatarCentre(avatar), QColor(Qt::red));
}

QTEST_MAIN(tst_CoinNoteMgr)
#include "tst_coinnotemgr.moc"
