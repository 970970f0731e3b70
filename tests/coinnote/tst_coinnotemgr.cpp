#include "coinnotemgr.h"

#include "coinnote.h"
#include "coinnotedlg.h"
#include "commonparam.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"
#include "kxlog2.h"
#include "logcapture.h"
#include "privatetempdir.h"
#include "sharedtooltip.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

// tempDataDir is computed once per process, so the private temporary folder must be the temporary location
// before anything can ask for it: set before main runs, and so before the application object exists.
PrivateTempDir privateTemp;

const char* const ManagerSource = "live_tool/mainframe/livetoolplugins/coinnote/coinnotemgr.cpp";
const QString ConfigPath = QStringLiteral("/quenzo/gappserv/paidMessage/getConfig");
const QString ListPath = QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage");
const QString SwitchPath = QStringLiteral("/quenzo/gappserv/paidMessage/setSwitch");
const QString NetworkTip = QStringLiteral("网络异常，请稍后重试");
const QString ConfigOn = QStringLiteral(R"({"code":0,"body":{"switch":1}})");
const QString ConfigOff = QStringLiteral(R"({"code":0,"body":{"switch":0}})");

FakeNetrove& net() {
    return FakeNetrove::instance();
}

using LogRecord = LogCapture::Record;

// A manager with the plugin object behind it (for the closed signal and recalls), a recording hub, a host
// window and a signed-in user. The dialog is made only when a test asks for it.
class ManagerFixture {
public:
    explicit ManagerFixture(bool withDialog = true) {
        net().reset();
        net().setAccount(QStringLiteral("815"), QStringLiteral("token-815"));
        plugin->setEventHub(hub);
        plugin->addSignalHandler(
            1, [this](std::shared_ptr<CommonParam>, const QString&) { ++closedSignals; },
            QStringLiteral("host"));
        mgr = std::make_unique<CoinNoteMgr>(plugin.get());
        if (withDialog)
            mgr->initDialog(&window);
    }

    int requestsTo(const QString& path) const {
        int count = 0;
        for (const FakeNetrove::RequestCall& call : net().requests())
            count += call.path == path;
        return count;
    }
    // Answers the latest request sent to path.
    void answerLast(const QString& path, int code, const QString& data) {
        const QList<FakeNetrove::RequestCall> calls = net().requests();
        for (int i = calls.size() - 1; i >= 0; --i) {
            if (calls.at(i).path == path) {
                net().completeRequest(i, code, data);
                return;
            }
        }
        QFAIL(qPrintable("no request to " + path));
    }
    // The dialog the manager made in the host window, found as the host would; null without one.
    CoinNoteDlg* dialog() const { return window.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg")); }
    QListWidget* listWidget() const {
        return dialog()->findChild<QListWidget*>(QStringLiteral("listWidget"));
    }
    QAbstractButton* switchButton() const {
        return dialog()->findChild<QAbstractButton*>(QStringLiteral("btnSwitch"));
    }

    QWidget window;
    std::shared_ptr<FakeLiveEventHub> hub = std::make_shared<FakeLiveEventHub>();
    std::shared_ptr<CoinNote> plugin = std::make_shared<CoinNote>();
    int closedSignals = 0;
    LogCapture log;
    std::unique_ptr<CoinNoteMgr> mgr;
};

QString toastText() {
    return sharedToolTip() ? sharedToolTip()->text() : QString();
}

QString readFixture(const QString& name) {
    QFile file(QStringLiteral(COINNOTE_TEST_SRCDIR "/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// A row's data is either the reply text itself or "file:" and the name of a fixture.
QString replyData(const QString& data) {
    return data.startsWith(QLatin1String("file:")) ? readFixture(data.mid(5)) : data;
}

QJsonValue json(const char* text) {
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

void verifyRecord(const LogRecord& record, int level, const QString& text) {
    QCOMPARE(QString::fromStdString(record.text), text);
    QCOMPARE(record.level, level);
    QCOMPARE(QString::fromStdString(record.file), QString::fromLatin1(ManagerSource));
    QCOMPARE(QString::fromStdString(record.function), QString());
    QVERIFY(record.line > 0);
}

// The permission bits of a folder itself (a link is not followed).
int modeOf(const QString& path) {
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

void clearToast() {
    if (KxToolTip* tip = sharedToolTip())
        tip->setText(QString());
}

// An answer of about `bytes` bytes in UTF-8: `head`, then `unit` as often as fits, then the closing `"}`.
QString paddedAnswer(const QString& head, const QString& unit, int bytes) {
    const int count = (bytes - head.toUtf8().size() - 2) / unit.toUtf8().size();
    return head + unit.repeated(count) + QStringLiteral("\"}");
}

QList<CoinNoteInfo> twoRecords() {
    CoinNoteInfo first;
    first.msgId = QStringLiteral("old-1");
    CoinNoteInfo second;
    second.msgId = QStringLiteral("old-2");
    return {first, second};
}

} // namespace

class tst_CoinNoteMgr : public QObject {
    Q_OBJECT

private slots:
    // Must run first: the cache folders are made on the process's first use.
    void firstAvatarPathCreatesBothFolders();
    void init();

    void avatarPathIsNamedAfterThePayer_data();
    void avatarPathIsNamedAfterThePayer();
    void everyRecordDownloadsItsPictureIntoThePayersFile();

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
    void olderListAnswerNeverReplacesANewerOne_data();
    void olderListAnswerNeverReplacesANewerOne();
    void configAnswerMovesTheSwitchOnlyWhenAskedAfterTheClick_data();
    void configAnswerMovesTheSwitchOnlyWhenAskedAfterTheClick();
    void switchToastNamesTheStateItsRequestAskedFor_data();
    void switchToastNamesTheStateItsRequestAskedFor();
    void networkFailureIsToldOncePerOpeningAndAtEverySwitch_data();
    void networkFailureIsToldOncePerOpeningAndAtEverySwitch();
    void replyRecordKeepsAtMost64KiBOfTheAnswer_data();
    void replyRecordKeepsAtMost64KiBOfTheAnswer();

    void liveMessagesRefreshOnlyOnTheirCommands_data();
    void liveMessagesRefreshOnlyOnTheirCommands();
    void parseLiveMessageTakesMessageData_data();
    void parseLiveMessageTakesMessageData();

    void recallSendsTheExactCommand_data();
    void recallSendsTheExactCommand();

    void windowClosingNotifiesTheHostOncePerClose_data();
    void windowClosingNotifiesTheHostOncePerClose();
    void showDialogBeforeInitDialogStillAsksForConfig();
    void destructionEndsPendingCallsAndDeletesDialog();
};

void tst_CoinNoteMgr::firstAvatarPathCreatesBothFolders() {
    const QString root = QDir(privateTemp.path()).absolutePath();
    QVERIFY(!QFileInfo::exists(root + "/ZentrinTool"));

    ManagerFixture f(false);
    const QString path = f.mgr->avatarFilePath(815);

    QCOMPARE(path, root + "/ZentrinTool/lotterData/815.png");
    QVERIFY(QFileInfo(root + "/ZentrinTool").isDir());
    QVERIFY(QFileInfo(root + "/ZentrinTool/lotterData").isDir());
    // The temporary location may be shared with other users: both folders are the streamer's alone.
    QCOMPARE(modeOf(root + "/ZentrinTool"), 0700);
    QCOMPARE(modeOf(root + "/ZentrinTool/lotterData"), 0700);
    QCOMPARE(tempDataDir(), root + "/ZentrinTool/");
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(f.log.records().isEmpty());
}

void tst_CoinNoteMgr::init() {
    // Each test reads the toast from a blank text, so that "no toast" and a repeated text both show.
    if (KxToolTip* tip = sharedToolTip())
        tip->setText(QString());
}

// Decimal without grouping or padding, the sign kept: the id is the whole file name.
void tst_CoinNoteMgr::avatarPathIsNamedAfterThePayer_data() {
    QTest::addColumn<int>("userId");
    QTest::addColumn<QString>("fileName");

    QTest::addRow("815") << 815 << "815.png";
    QTest::addRow("zero") << 0 << "0.png";
    QTest::addRow("negative") << -7 << "-7.png";
    QTest::addRow("large, no grouping") << 2147483647 << "2147483647.png";
}

void tst_CoinNoteMgr::avatarPathIsNamedAfterThePayer() {
    QFETCH(int, userId);
    QFETCH(QString, fileName);
    ManagerFixture f(false);

    QCOMPARE(f.mgr->avatarFilePath(userId), tempDataDir() + "lotterData/" + fileName);
}

void tst_CoinNoteMgr::everyRecordDownloadsItsPictureIntoThePayersFile() {
    ManagerFixture f;
    f.mgr->getAllCoinNote();

    net().completeRequest(0, 0, readFixture(QStringLiteral("list_three_entries.json")));

    const QList<FakeNetrove::DownloadCall> downloads = net().downloads();
    QCOMPARE(downloads.size(), 3);
    const QString dir = tempDataDir() + "lotterData/";
    QCOMPARE(downloads.at(0).url, QStringLiteral("http://img.example/815.png"));
    QCOMPARE(downloads.at(0).localPath, dir + "815.png");
    // An empty address is still handed to the downloader; its failure shows only as a missing picture.
    QCOMPARE(downloads.at(1).url, QString());
    QCOMPARE(downloads.at(1).localPath, dir + "9.png");
    // Two records of one payer share the file and each starts its own download.
    QCOMPARE(downloads.at(2).url, QStringLiteral("http://img.example/815-new.png"));
    QCOMPARE(downloads.at(2).localPath, downloads.at(0).localPath);
    for (const FakeNetrove::DownloadCall& call : downloads) {
        QCOMPARE(call.retries, 1);
        QCOMPARE(call.timeoutMs, 6000);
        QCOMPARE(call.flags, 0);
    }

    // The download's callback does nothing: no record, no request, the rows stay.
    const int records = f.log.records().size();
    net().completeDownload(0, 0, QByteArrayLiteral("not really a png"));
    net().completeDownload(1, -1);
    QCOMPARE(f.log.records().size(), records);
    QCOMPARE(net().requests().size(), 1);
    QCOMPARE(f.listWidget()->count(), 3);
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
                            << "815" << ConfigPath << "host_id" << QVariant(QStringLiteral("815")) << 1;
    QTest::addRow("config, id not digits")
        << "config"
        << "u-1" << ConfigPath << "host_id" << QVariant(QStringLiteral("u-1")) << 1;
    QTest::addRow("list") << "list"
                          << "815" << ListPath << "room_id" << QVariant(815) << 1;
    QTest::addRow("list, id not digits") << "list"
                                         << "8a5" << ListPath << "room_id" << QVariant(0) << 1;
    QTest::addRow("list, id empty") << "list"
                                    << "" << ListPath << "room_id" << QVariant(0) << 1;
    QTest::addRow("list, id beyond int") << "list"
                                         << "99999999999" << ListPath << "room_id" << QVariant(0) << 1;
    QTest::addRow("switch on") << "on"
                               << "815" << SwitchPath << "switch" << QVariant(1) << 0;
    QTest::addRow("switch off") << "off"
                                << "815" << SwitchPath << "switch" << QVariant(0) << 0;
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
    QCOMPARE(f.requestsTo(ListPath), listRequests);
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
// nothing says the server switched, and tells the streamer that the network failed.
void tst_CoinNoteMgr::switchReplyConfirmsOrRevertsTheClick_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("listRequests");

    QTest::addRow("accepted") << 0 << R"({"code":0,"body":{}})" << true << "您已开启付费留言" << 1;
    QTest::addRow("code 3 with message")
        << 0 << R"({"code":3,"message":"粉丝不足1000人"})" << false << "粉丝不足1000人" << 1;
    QTest::addRow("code 3 without message") << 0 << R"({"code":3})" << false << "" << 1;
    QTest::addRow("code 0 as a string") << 0 << R"({"code":"0"})" << false << "" << 1;
    QTest::addRow("code missing") << 0 << R"({"message":""})" << false << "" << 1;
    QTest::addRow("data a JSON array") << 0 << "[]" << false << "" << 1;
    QTest::addRow("data not JSON") << 0 << "switched" << false << "网络异常，请稍后重试" << 0;
    QTest::addRow("exchange failed") << -1 << R"({"code":0})" << false << "网络异常，请稍后重试" << 0;
}

void tst_CoinNoteMgr::switchReplyConfirmsOrRevertsTheClick() {
    QFETCH(int, code);
    QFETCH(QString, data);
    QFETCH(QString, toast);
    QFETCH(int, listRequests);
    ManagerFixture f;
    f.switchButton()->click();
    QVERIFY(f.switchButton()->isChecked());
    QCOMPARE(f.requestsTo(SwitchPath), 1);
    QCOMPARE(net().requests().at(0).params.value("switch"), QVariant(1));
    f.log.clear();

    net().completeRequest(0, code, data);

    QTEST(f.switchButton()->isChecked(), "checked");
    QCOMPARE(toastText(), toast);
    if (!toast.isEmpty())
        QVERIFY(sharedToolTip()->isVisible());
    QCOMPARE(f.requestsTo(ListPath), listRequests);
    QCOMPARE(f.log.records().size(), 1 + listRequests);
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
    QCOMPARE(f.requestsTo(ListPath), listRequests + (request == QLatin1String("list") ? 1 : 0));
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
    QCOMPARE(f.requestsTo(ListPath), 1);
    net().completeRequest(1, 0, readFixture(QStringLiteral("list_three_entries.json")));
    QCOMPARE(net().downloads().size(), 3);
    f.mgr->closeDialog();
    QCOMPARE(f.closedSignals, 1);
    // The destructor must not delete the dialog a second time.
    f.mgr.reset();
}

// Two list requests in flight, answered in either order. In order, the last answer decides as ever; an older
// answer that arrives after a newer one was shown would bring back a recalled message, so it is dropped,
// downloads and all. A newer answer that failed was never shown, so an older one still counts.
void tst_CoinNoteMgr::olderListAnswerNeverReplacesANewerOne_data() {
    QTest::addColumn<bool>("newerFirst");
    QTest::addColumn<int>("newerCode");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("downloads");

    QTest::addRow("in order") << false << 0 << 1 << 4;
    QTest::addRow("newer answered first") << true << 0 << 1 << 1;
    QTest::addRow("newer failed first") << true << -4 << 3 << 3;
}

void tst_CoinNoteMgr::olderListAnswerNeverReplacesANewerOne() {
    QFETCH(bool, newerFirst);
    QFETCH(int, newerCode);
    ManagerFixture f;
    f.mgr->onLiveMessage(json(R"({"cmd":"onRecallMsg"})"));
    f.mgr->onLiveMessage(json(R"({"cmd":"onRecallMsg"})"));
    QCOMPARE(f.requestsTo(ListPath), 2);
    const QString newer = QStringLiteral(R"({"code":0,"body":{"message_list":[{"msg_id":"new"}]}})");
    const QString older = readFixture(QStringLiteral("list_three_entries.json"));

    if (newerFirst) {
        net().completeRequest(1, newerCode, newer);
        net().completeRequest(0, 0, older);
    } else {
        net().completeRequest(0, 0, older);
        net().completeRequest(1, newerCode, newer);
    }

    QTEST(f.listWidget()->count(), "rows");
    QTEST(int(net().downloads().size()), "downloads");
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

    if (!askedAfterClick)
        f.mgr->showDialog();
    f.switchButton()->click();
    QCOMPARE(f.switchButton()->isChecked(), clickTo);
    if (askedAfterClick)
        f.mgr->showDialog();
    f.answerLast(ConfigPath, 0, answerOn ? ConfigOn : ConfigOff);

    QTEST(f.switchButton()->isChecked(), "checked");
    QTEST(f.requestsTo(ListPath), "listRequests");
    QCOMPARE(net().pendingRequests(), 1 + f.requestsTo(ListPath)); // the click still waits for its answer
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
    if (!askedAfterClick)
        f.mgr->showDialog();
    f.switchButton()->click();
    if (askedAfterClick)
        f.mgr->showDialog();
    // The configuration answer says what the server had before the switch took effect.
    f.answerLast(ConfigPath, 0, clickTo ? ConfigOff : ConfigOn);
    clearToast();

    f.answerLast(SwitchPath, 0, QStringLiteral(R"({"code":0})"));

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
        << QStringList{"open", "config fails", "list fails"} << QStringList{"", NetworkTip, ""};
    QTest::addRow("list fails twice in one opening")
        << QStringList{"open", "list fails", "list fails"} << QStringList{"", NetworkTip, ""};
    QTest::addRow("every opening tells once")
        << QStringList{"open", "config fails", "list fails", "open", "config fails", "list fails"}
        << QStringList{"", NetworkTip, "", "", NetworkTip, ""};
    QTest::addRow("every switch failure tells")
        << QStringList{"open", "switch fails", "list fails", "switch fails", "list fails"}
        << QStringList{"", NetworkTip, NetworkTip, NetworkTip, ""};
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
            f.answerLast(ConfigPath, -4, QString());
        } else if (step == QLatin1String("list fails")) {
            f.mgr->onLiveMessage(json(R"({"cmd":"onRecallMsg"})"));
            f.answerLast(ListPath, -2, QString());
        } else {
            const bool before = f.switchButton()->isChecked();
            f.switchButton()->click();
            f.answerLast(SwitchPath, -4, QString());
            // Nothing says the server switched: the switch goes back.
            QCOMPARE(f.switchButton()->isChecked(), before);
        }
        QVERIFY2(
            toastText() == toasts.at(i),
            qPrintable(QStringLiteral("after step %1 (%2): toast \"%3\"").arg(i).arg(step, toastText())));
    }
}

// The reply record keeps at most 64 KiB of the answer in UTF-8, cut between characters, and then says how
// long the answer was; an answer up to 64 KiB is logged whole as ever. The big answers are as big as the HTTP
// library lets through (8 MiB), go through each handler, and are built so that 64 KiB falls inside a
// character of one, two, three and four bytes (a surrogate pair), or right after one.
void tst_CoinNoteMgr::replyRecordKeepsAtMost64KiBOfTheAnswer_data() {
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("cutInsideACharacter");

    const int big = 8 * 1024 * 1024;
    const QString configHead = QStringLiteral(R"({"code":0,"body":{"switch":0},"pad":")");
    const QString refusedHead = QStringLiteral(R"({"code":5,"message":")");
    const QString acceptedHead = QStringLiteral(R"({"code":0,"body":{"pad":")");
    QTest::addRow("short, with placeholders and CJK")
        << "config" << QStringLiteral(R"({"code":0,"body":{"switch":0},"note":"%1 %2 付费 🎉"})") << false;
    QTest::addRow("ASCII, exactly 64 KiB") << "config" << paddedAnswer(configHead, "a", 65536) << false;
    QTest::addRow("ASCII, one byte over 64 KiB") << "config" << paddedAnswer(configHead, "a", 65537) << false;
    QTest::addRow("ASCII, 8 MiB") << "config" << paddedAnswer(configHead, "a", big) << false;
    QTest::addRow("CJK, 8 MiB, a character ends at 64 KiB")
        << "config" << paddedAnswer(configHead, "留", big) << false;
    QTest::addRow("CJK, 8 MiB, cut inside a character")
        << "list" << paddedAnswer(refusedHead, "留", big) << true;
    QTest::addRow("two-byte characters, 8 MiB") << "list" << paddedAnswer(refusedHead, "é", big) << true;
    QTest::addRow("surrogate pairs, 8 MiB") << "switch" << paddedAnswer(acceptedHead, "🎉", big) << true;
}

void tst_CoinNoteMgr::replyRecordKeepsAtMost64KiBOfTheAnswer() {
    QFETCH(QString, handler);
    QFETCH(QString, data);
    QFETCH(bool, cutInsideACharacter);
    constexpr int cap = 64 * 1024;
    ManagerFixture f;
    QString logName;
    if (handler == QLatin1String("config")) {
        f.mgr->getConfig();
        logName = QStringLiteral("CoinNoteMgr::onGetConfigResult");
    } else if (handler == QLatin1String("list")) {
        f.mgr->getAllCoinNote();
        logName = QStringLiteral("CoinNoteMgr::onGetAllCoinNoteResult");
    } else {
        f.mgr->setCoinNoteSwitch(true);
        logName = QStringLiteral("CoinNoteMgr::onSetCoinNoteSwitchResult");
    }
    f.log.clear();

    net().completeRequest(0, 0, data);

    QVERIFY(!f.log.records().isEmpty());
    const QByteArray head = QStringLiteral("[%1] code: 0, Data: ").arg(logName).toUtf8();
    const QByteArray answer = data.toUtf8();
    QByteArray expected = head + answer;
    if (answer.size() > cap) {
        // The longest prefix of the answer's bytes that ends between two characters: the next byte is not a
        // continuation byte (10xxxxxx).
        int kept = cap;
        QCOMPARE((answer.at(kept) & 0xC0) == 0x80, cutInsideACharacter);
        while ((answer.at(kept) & 0xC0) == 0x80)
            --kept;
        expected = head + answer.left(kept) +
                   QStringLiteral(" [answer cut here: %1 characters in all]").arg(data.size()).toUtf8();
    }
    const LogRecord record = f.log.records().at(0);
    const QByteArray bytes = QByteArray::fromStdString(record.text);
    QCOMPARE(record.level, kx::LoglevelInfo);
    QCOMPARE(bytes.size(), expected.size());
    QVERIFY(bytes == expected);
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

    QCOMPARE(f.requestsTo(ListPath), listRequests);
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

// The exact bytes: keys in this order, compact, the texts escaped as JSON so that an id cannot add members.
void tst_CoinNoteMgr::recallSendsTheExactCommand_data() {
    QTest::addColumn<QString>("msgId");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("bytes");

    QTest::addRow("plain") << "a1"
                           << "tk-1"
                           << QByteArray(
                                  R"({"accessToken":"tk-1","cmd":"recallMsg","msgId":"a1","msgType":1})");
    QTest::addRow("empty id") << ""
                              << "tk-1"
                              << QByteArray(
                                     R"({"accessToken":"tk-1","cmd":"recallMsg","msgId":"","msgType":1})");
    QTest::addRow("empty token") << "a1"
                                 << ""
                                 << QByteArray(
                                        R"({"accessToken":"","cmd":"recallMsg","msgId":"a1","msgType":1})");
    QTest::addRow("id with quote and Chinese")
        << QStringLiteral("a\",\"msgType\":2,\"x\":\"留") << "tk-1"
        << QStringLiteral(
               R"({"accessToken":"tk-1","cmd":"recallMsg","msgId":"a\",\"msgType\":2,\"x\":\"留","msgType":1})")
               .toUtf8();
}

void tst_CoinNoteMgr::recallSendsTheExactCommand() {
    QFETCH(QString, msgId);
    QFETCH(QString, token);
    QFETCH(QByteArray, bytes);
    ManagerFixture f;
    net().setAccount(QStringLiteral("815"), token);
    f.dialog()->setMessageList(twoRecords());

    f.mgr->recallMessage(msgId);

    QCOMPARE(f.hub->fires.size(), 1);
    QCOMPARE(f.hub->fires.at(0).kind, 0);
    QCOMPARE(f.hub->fires.at(0).eventId, 15002);
    QCOMPARE(f.hub->fires.at(0).mode, 2);
    QCOMPARE(f.hub->firedMessage(0).toUtf8(), bytes);
    QCOMPARE(net().tokenReads(), 1);
    // Nothing else: no request, no row change, and above all no log record that could carry the token.
    QVERIFY(net().requests().isEmpty());
    QVERIFY(f.log.records().isEmpty());
    QCOMPARE(f.listWidget()->count(), 2);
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
    QCOMPARE(f.requestsTo(ConfigPath), int(steps.count(QStringLiteral("show"))));
}

void tst_CoinNoteMgr::showDialogBeforeInitDialogStillAsksForConfig() {
    ManagerFixture f(false);

    f.mgr->showDialog();

    QCOMPARE(f.requestsTo(ConfigPath), 1);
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

QTEST_MAIN(tst_CoinNoteMgr)
#include "tst_coinnotemgr.moc"
