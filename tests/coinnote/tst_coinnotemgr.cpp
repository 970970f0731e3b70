#include "coinnotemgr.h"

#include "coinnote.h"
#include "coinnotedlg.h"
#include "commonparam.h"
#include "fakeclock.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"
#include "httprequester.h"
#include "kxlog2.h"
#include "logcapture.h"
#include "privatetempdir.h"
#include "sharedtooltip.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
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

const char* const managerSource = "live_tool/mainframe/livetoolplugins/coinnote/coinnotemgr.cpp";
const QString configPath = QStringLiteral("/quenzo/gappserv/paidMessage/getConfig");
const QString listPath = QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage");
const QString switchPath = QStringLiteral("/quenzo/gappserv/paidMessage/setSwitch");
const QString networkTip = QStringLiteral("网络异常，请稍后重试");
const QString configOn = QStringLiteral(R"({"code":0,"body":{"switch":1}})");
const QString configOff = QStringLiteral(R"({"code":0,"body":{"switch":0}})");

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
    // The manager's pacing and recall clocks move only when a test says.
    FakeClock clock;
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
    QCOMPARE(QString::fromStdString(record.file), QString::fromLatin1(managerSource));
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

// A successful list answer with one entry per id, in that order.
QString listOf(const QStringList& ids) {
    QJsonArray entries;
    for (const QString& id : ids)
        entries.append(QJsonObject{{QStringLiteral("msg_id"), id}, {QStringLiteral("msg"), id}});
    const QJsonObject body{{QStringLiteral("message_list"), entries}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("body"), body}})
            .toJson(QJsonDocument::Compact));
}

// A list long enough to be handled over several event-loop turns: `count` entries with the ids
// "<prefix>-0" onwards, each payer with a picture of its own.
QString longListOf(const QString& prefix, int count) {
    QJsonArray entries;
    for (int i = 0; i < count; ++i)
        entries.append(
            QJsonObject{{QStringLiteral("msg_id"), QStringLiteral("%1-%2").arg(prefix).arg(i)},
                        {QStringLiteral("msg"), QStringLiteral("message %1").arg(i)},
                        {QStringLiteral("user_id"), i + 1},
                        {QStringLiteral("user_img"), QStringLiteral("http://img.example/%1.png").arg(i)}});
    const QJsonObject body{{QStringLiteral("message_list"), entries}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("body"), body}})
            .toJson(QJsonDocument::Compact));
}
constexpr int longEntries = 3000;
// A long list's handling may take a while under the sanitizers.
constexpr int longWaitMs = 60000;

// List requests still waiting for their answer.
int pendingListRequests() {
    int count = 0;
    for (const FakeNetrove::RequestCall& call : net().requests())
        count += call.path == listPath && call.pending;
    return count;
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
    void pictureIsFetchedOnlyWhenItsFileNeedsIt_data();
    void pictureIsFetchedOnlyWhenItsFileNeedsIt();
    void avatarFoldersRemovedWhileRunningAreMadeAgain_data();
    void avatarFoldersRemovedWhileRunningAreMadeAgain();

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
    void longListConfirmsOnlyTheRecallsSentBeforeIt_data();
    void longListConfirmsOnlyTheRecallsSentBeforeIt();
    void listAskedDuringALongAnswerGoesOutAfterIt();
    void configAnswerMovesTheSwitchOnlyWhenAskedAfterTheClick_data();
    void configAnswerMovesTheSwitchOnlyWhenAskedAfterTheClick();
    void earlierOpeningsConfigurationAnswerIsLoggedAndDropped_data();
    void earlierOpeningsConfigurationAnswerIsLoggedAndDropped();
    void switchToastNamesTheStateItsRequestAskedFor_data();
    void switchToastNamesTheStateItsRequestAskedFor();
    void networkFailureIsToldOncePerOpeningAndAtEverySwitch_data();
    void networkFailureIsToldOncePerOpeningAndAtEverySwitch();
    void replyRecordKeepsAtMost64KiB_data();
    void replyRecordKeepsAtMost64KiB();
    void liveRoomWarningKeepsAtMost64KiB();
    void repeatedListAnswerIsLoggedBySizeAndHash_data();
    void repeatedListAnswerIsLoggedBySizeAndHash();
    void answersAreLoggedInTheOrderTheyCame();

    void liveMessagesRefreshOnlyOnTheirCommands_data();
    void liveMessagesRefreshOnlyOnTheirCommands();
    void parseLiveMessageTakesMessageData_data();
    void parseLiveMessageTakesMessageData();

    void recallSendsTheExactCommand_data();
    void recallSendsTheExactCommand();

    void listRequestsStayOneInFlightAtTheAnnouncementsPace_data();
    void listRequestsStayOneInFlightAtTheAnnouncementsPace();
    void switchWithUnknownOutcomeAsksTheServerAtOnce_data();
    void switchWithUnknownOutcomeAsksTheServerAtOnce();
    void switchIsUnknownUntilTheOpeningsFirstAnswer_data();
    void switchIsUnknownUntilTheOpeningsFirstAnswer();
    void recallIsConfirmedByAListWithoutItOrReported_data();
    void recallIsConfirmedByAListWithoutItOrReported();
    void failedRefreshMarksTheShownListStale_data();
    void failedRefreshMarksTheShownListStale();
    void retryButtonSitsBetweenHeaderAndList();

    void windowClosingNotifiesTheHostOncePerClose_data();
    void windowClosingNotifiesTheHostOncePerClose();
    void showDialogBeforeInitDialogStillAsksForConfig();
    void destructionEndsPendingCallsAndDeletesDialog();
    void destructionDuringALongAnswerDropsIt_data();
    void destructionDuringALongAnswerDropsIt();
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

    // A download's end writes no record and asks for nothing; the rows stay.
    const int records = f.log.records().size();
    net().completeDownload(0, 0, QByteArrayLiteral("not really a png"));
    net().completeDownload(1, -1);
    QCOMPARE(f.log.records().size(), records);
    QCOMPARE(net().requests().size(), 1);
    QCOMPARE(f.listWidget()->count(), 3);
}

// A payer's picture was downloaded from its address into the payer's file (or that went wrong in some way);
// then the next list names the payer again. The picture is fetched again only when its file is missing, came
// from another address, is older than ten minutes, or was not written by this manager (an earlier run's).
void tst_CoinNoteMgr::pictureIsFetchedOnlyWhenItsFileNeedsIt_data() {
    QTest::addColumn<QString>("before"); // what happened to the file after the first list
    QTest::addColumn<QString>("nextUrl");
    QTest::addColumn<bool>("fetched");

    const QString same = QStringLiteral("http://img.example/7.png");
    const QString other = QStringLiteral("http://img.example/7-new.png");
    QTest::addRow("written, recent, same address") << "written" << same << false;
    QTest::addRow("written, another address") << "written" << other << true;
    QTest::addRow("written 11 minutes ago") << "aged 11" << same << true;
    QTest::addRow("written 9 minutes ago") << "aged 9" << same << false;
    QTest::addRow("written, then removed") << "removed" << same << true;
    QTest::addRow("the download failed, an earlier run's file") << "failed" << same << true;
    QTest::addRow("the download still out, the file missing") << "pending" << same << true;
}

void tst_CoinNoteMgr::pictureIsFetchedOnlyWhenItsFileNeedsIt() {
    QFETCH(QString, before);
    QFETCH(QString, nextUrl);
    ManagerFixture f;
    const QString path = f.mgr->avatarFilePath(7);
    QFile::remove(path);
    const auto listWith = [](const QString& url) {
        const QJsonObject entry{{QStringLiteral("msg_id"), QStringLiteral("m")},
                                {QStringLiteral("user_id"), 7},
                                {QStringLiteral("user_img"), url}};
        const QJsonObject body{{QStringLiteral("message_list"), QJsonArray{entry}}};
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("body"), body}}).toJson());
    };
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, listWith(QStringLiteral("http://img.example/7.png")));
    QCOMPARE(net().downloads().size(), 1);
    if (before == QLatin1String("failed")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an earlier run's picture");
        file.close();
        net().completeDownload(0, -4);
    } else if (before != QLatin1String("pending")) {
        net().completeDownload(0, 0, QByteArrayLiteral("picture"));
    }
    if (before.startsWith(QLatin1String("aged "))) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const int minutes = before.mid(5).toInt();
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutes),
                                 QFileDevice::FileModificationTime));
    } else if (before == QLatin1String("removed")) {
        QVERIFY(QFile::remove(path));
    }

    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, listWith(nextUrl));

    QTEST(net().downloads().size() == 2, "fetched");
    if (net().downloads().size() == 2) {
        QCOMPARE(net().downloads().at(1).url, nextUrl);
        QCOMPARE(net().downloads().at(1).localPath, path);
    }
    // Either way the row shows the payer's file.
    QCOMPARE(f.listWidget()->count(), 1);
    QFile::remove(path);
}

// A temporary-folder cleaner may remove either folder while the host runs: the next list makes it again,
// private, and its pictures go there as before.
void tst_CoinNoteMgr::avatarFoldersRemovedWhileRunningAreMadeAgain_data() {
    QTest::addColumn<QString>("removed");

    QTest::addRow("the avatar folder") << "ZentrinTool/lotterData";
    QTest::addRow("the tool's folder") << "ZentrinTool";
}

void tst_CoinNoteMgr::avatarFoldersRemovedWhileRunningAreMadeAgain() {
    QFETCH(QString, removed);
    ManagerFixture f;
    const QString root = QDir(privateTemp.path()).absolutePath();
    const QString dir = root + QStringLiteral("/ZentrinTool/lotterData");
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, readFixture(QStringLiteral("list_three_entries.json")));
    QVERIFY(QFileInfo(dir).isDir());

    QVERIFY(QDir(root + QLatin1Char('/') + removed).removeRecursively());
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, QStringLiteral(R"({"code":0,"body":{"message_list":[{"user_id":44}]}})"));

    QCOMPARE(modeOf(root + QStringLiteral("/ZentrinTool")), 0700);
    QCOMPARE(modeOf(dir), 0700);
    QCOMPARE(net().downloads().size(), 4);
    QCOMPARE(net().downloads().at(3).localPath, dir + QStringLiteral("/44.png"));
    QVERIFY(f.log.texts(kx::LoglevelWarning).isEmpty());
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
    // The switch is the streamer's click, marked for the library's lane of its own; the rest are not.
    QCOMPARE(request.method & ~Zentrin::Netrove::RequestByStreamer, 7);
    QCOMPARE((request.method & Zentrin::Netrove::RequestByStreamer) != 0,
             path.endsWith(QLatin1String("/setSwitch")));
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

// Two list requests in flight, answered in either order (the manager's own triggers keep one in flight; its
// list operation, called twice, sends two). In order, the last answer decides as ever; an older answer that
// arrives after a newer one was shown would bring back a recalled message, so it is dropped, downloads and
// all. A newer answer that failed was never shown, so an older one still counts.
void tst_CoinNoteMgr::olderListAnswerNeverReplacesANewerOne_data() {
    QTest::addColumn<bool>("newerFirst");
    QTest::addColumn<int>("newerCode");
    // The older answer is long enough to be handled over several turns.
    QTest::addColumn<bool>("olderLong");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("downloads");

    QTest::addRow("in order") << false << 0 << false << 1 << 4;
    QTest::addRow("newer answered first") << true << 0 << false << 1 << 1;
    QTest::addRow("newer failed first") << true << -4 << false << 3 << 3;
    QTest::addRow("in order, the older long") << false << 0 << true << 1 << longEntries + 1;
    QTest::addRow("newer answered first, the older long") << true << 0 << true << 1 << 1;
    QTest::addRow("newer failed first, the older long") << true << -4 << true << longEntries << longEntries;
}

void tst_CoinNoteMgr::olderListAnswerNeverReplacesANewerOne() {
    QFETCH(bool, newerFirst);
    QFETCH(int, newerCode);
    QFETCH(bool, olderLong);
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.mgr->getAllCoinNote();
    QCOMPARE(f.requestsTo(listPath), 2);
    const QString newer = QStringLiteral(R"({"code":0,"body":{"message_list":[{"msg_id":"new"}]}})");
    const QString older = olderLong ? longListOf(QStringLiteral("old"), longEntries)
                                    : readFixture(QStringLiteral("list_three_entries.json"));

    if (newerFirst) {
        net().completeRequest(1, newerCode, newer);
        net().completeRequest(0, 0, older);
    } else {
        net().completeRequest(0, 0, older);
        net().completeRequest(1, newerCode, newer);
    }

    QFETCH(int, rows);
    QFETCH(int, downloads);
    QTRY_COMPARE_WITH_TIMEOUT(int(net().downloads().size()), downloads, longWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(f.listWidget()->count(), rows, longWaitMs);
}

// A recall is confirmed only by a list that came after it: a long answer still being handled when the
// streamer recalls was read before the recall, even if it lacks the message.
void tst_CoinNoteMgr::longListConfirmsOnlyTheRecallsSentBeforeIt_data() {
    QTest::addColumn<bool>("recallFirst");
    QTest::addColumn<QString>("toast");

    QTest::addRow("recalled before the answer came") << true << QString();
    QTest::addRow("recalled while the answer is handled") << false << QStringLiteral("删除失败，请稍后重试");
}

void tst_CoinNoteMgr::longListConfirmsOnlyTheRecallsSentBeforeIt() {
    QFETCH(bool, recallFirst);
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, listOf({QStringLiteral("m-1"), QStringLiteral("m-2")}));
    f.mgr->getAllCoinNote();
    if (recallFirst)
        f.mgr->recallMessage(QStringLiteral("m-1"));
    f.answerLast(listPath, 0, longListOf(QStringLiteral("x"), longEntries));
    if (!recallFirst)
        f.mgr->recallMessage(QStringLiteral("m-1"));
    QTRY_COMPARE_WITH_TIMEOUT(f.listWidget()->count(), longEntries, longWaitMs);
    clearToast();

    f.clock.advance(5000);

    QTEST(toastText(), "toast");
}

// The list asked for while a long answer is handled goes out once that answer is shown, under the
// one-request rule.
void tst_CoinNoteMgr::listAskedDuringALongAnswerGoesOutAfterIt() {
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.mgr->retryList();
    QCOMPARE(f.requestsTo(listPath), 1);

    f.answerLast(listPath, 0, longListOf(QStringLiteral("x"), longEntries));

    QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(listPath), 2, longWaitMs);
    QCOMPARE(pendingListRequests(), 1);
    QCOMPARE(int(net().downloads().size()), longEntries);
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
    // The opening's answer comes first: until then the switch cannot be clicked.
    QTest::addRow("every switch failure tells")
        << QStringList{"open", "config off", "switch fails", "list fails", "switch fails", "list fails"}
        << QStringList{"", "", networkTip, networkTip, networkTip, ""};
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
            const bool before = f.switchButton()->isChecked();
            f.switchButton()->click();
            f.answerLast(switchPath, -4, QString());
            // Nothing says the server switched: the switch goes back.
            QCOMPARE(f.switchButton()->isChecked(), before);
        }
        QVERIFY2(
            toastText() == toasts.at(i),
            qPrintable(QStringLiteral("after step %1 (%2): toast \"%3\"").arg(i).arg(step, toastText())));
    }
}

// A reply record keeps at most 64 KiB in UTF-8: the answer is cut between characters where the record would
// pass that, and the record then says how long the answer was; a record within 64 KiB holds the answer whole
// as ever. The big answers are as big as the HTTP library lets through (8 MiB), go through each handler, and
// are made of characters of one, two, three and four bytes (a surrogate pair), so that the cut falls inside
// one.
void tst_CoinNoteMgr::replyRecordKeepsAtMost64KiB_data() {
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("data");

    const int big = 8 * 1024 * 1024;
    const int configHeadBytes = QByteArray("[CoinNoteMgr::onGetConfigResult] code: 0, Data: ").size();
    const QString configHead = QStringLiteral(R"({"code":0,"body":{"switch":0},"pad":")");
    const QString refusedHead = QStringLiteral(R"({"code":5,"message":")");
    const QString acceptedHead = QStringLiteral(R"({"code":0,"body":{"pad":")");
    QTest::addRow("short, with placeholders and CJK")
        << "config" << QStringLiteral(R"({"code":0,"body":{"switch":0},"note":"%1 %2 付费 🎉"})");
    QTest::addRow("ASCII, the record exactly 64 KiB")
        << "config" << paddedAnswer(configHead, "a", 65536 - configHeadBytes);
    QTest::addRow("ASCII, the record one byte over 64 KiB")
        << "config" << paddedAnswer(configHead, "a", 65537 - configHeadBytes);
    QTest::addRow("ASCII, 8 MiB") << "config" << paddedAnswer(configHead, "a", big);
    QTest::addRow("CJK, 8 MiB") << "config" << paddedAnswer(configHead, "留", big);
    QTest::addRow("CJK, 8 MiB, refused list") << "list" << paddedAnswer(refusedHead, "留", big);
    QTest::addRow("two-byte characters, 8 MiB") << "list" << paddedAnswer(refusedHead, "é", big);
    QTest::addRow("surrogate pairs, 8 MiB") << "switch" << paddedAnswer(acceptedHead, "🎉", big);
}

void tst_CoinNoteMgr::replyRecordKeepsAtMost64KiB() {
    QFETCH(QString, handler);
    QFETCH(QString, data);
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

    // A long list answer is logged once its hash is made, off the GUI thread.
    QTRY_VERIFY_WITH_TIMEOUT(!f.log.records().isEmpty(), longWaitMs);
    const QByteArray head = QStringLiteral("[%1] code: 0, Data: ").arg(logName).toUtf8();
    const QByteArray answer = data.toUtf8();
    QByteArray expected = head + answer;
    if (expected.size() > cap) {
        const QByteArray note =
            QStringLiteral(" [answer cut here: %1 characters in all]").arg(data.size()).toUtf8();
        // The longest prefix of the answer's bytes that fits and ends between two characters: the next byte
        // is not a continuation byte (10xxxxxx).
        int kept = cap - head.size() - note.size();
        while ((answer.at(kept) & 0xC0) == 0x80)
            --kept;
        expected = head + answer.left(kept) + note;
    }
    const LogRecord record = f.log.records().at(0);
    const QByteArray bytes = QByteArray::fromStdString(record.text);
    QCOMPARE(record.level, kx::LoglevelInfo);
    QVERIFY(bytes.size() <= cap);
    QCOMPARE(bytes.size(), expected.size());
    QVERIFY(bytes == expected);
}

// The live room's warning carries the command as the room sent it: capped like a reply, the result code kept
// at the end.
void tst_CoinNoteMgr::liveRoomWarningKeepsAtMost64KiB() {
    ManagerFixture f;
    const QString command = QStringLiteral("留").repeated(3 * 1024 * 1024);
    QJsonObject message{{QStringLiteral("cmd"), command}, {QStringLiteral("ret"), 3}};

    f.mgr->onLiveMessage(message);

    const QStringList warnings = f.log.texts(kx::LoglevelWarning);
    QCOMPARE(warnings.size(), 1);
    const QString note =
        QStringLiteral(" [command cut here: %1 characters in all] ret :3").arg(command.size());
    QVERIFY(warnings.at(0).endsWith(note));
    QVERIFY(warnings.at(0).toUtf8().size() <= 64 * 1024);
    QVERIFY(warnings.at(0).toUtf8().size() > 64 * 1024 - 3);
    QCOMPARE(warnings.at(0).left(warnings.at(0).size() - note.size()),
             command.left(warnings.at(0).size() - note.size()));
    QCOMPARE(f.requestsTo(listPath), 0);
}

// The same list again (a refresh storm in a quiet room) is logged by its size and a short hash; a different
// one, and the first one after it, in full. The rows follow every answer as ever. A long answer is compared
// by its hash, made off the GUI thread, and is not kept.
void tst_CoinNoteMgr::repeatedListAnswerIsLoggedBySizeAndHash_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("rows");

    QTest::addRow("short answers, handled at once")
        << readFixture(QStringLiteral("list_three_entries.json"))
        << QStringLiteral(R"({"code":0,"body":{"message_list":[{"msg_id":"new"}]}})") << 3;
    QTest::addRow("long answers, handled over several turns")
        << longListOf(QStringLiteral("x"), longEntries) << longListOf(QStringLiteral("y"), longEntries)
        << longEntries;
}

void tst_CoinNoteMgr::repeatedListAnswerIsLoggedBySizeAndHash() {
    QFETCH(QString, answer);
    QFETCH(QString, other);
    QFETCH(int, rows);
    ManagerFixture f;
    const QString head = QStringLiteral("[CoinNoteMgr::onGetAllCoinNoteResult] code: 0, Data: ");
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(answer.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    const QString repeated =
        head +
        QStringLiteral("same as the previous answer: %1 characters, SHA-1 %2").arg(answer.size()).arg(hash);

    const QStringList answers{answer, answer, answer, other, answer};
    const QList<bool> repeats{false, true, true, false, false};
    for (int i = 0; i < answers.size(); ++i) {
        f.log.clear();
        f.mgr->getAllCoinNote();
        f.answerLast(listPath, 0, answers.at(i));
        QTRY_VERIFY_WITH_TIMEOUT(!f.log.texts().filter(head).isEmpty(), longWaitMs);
        const QString record = f.log.texts().filter(head).value(0);
        if (repeats.at(i))
            QCOMPARE(record, repeated);
        else
            QVERIFY2(record.startsWith(head + answers.at(i).left(2000)), qPrintable(record.left(200)));
    }

    QTRY_COMPARE_WITH_TIMEOUT(f.listWidget()->count(), rows, longWaitMs);
}

// An answer that comes while a long one is still handled is logged after it, so "the previous answer" is
// the one above it in the log.
void tst_CoinNoteMgr::answersAreLoggedInTheOrderTheyCame() {
    ManagerFixture f;
    const QString head = QStringLiteral("[CoinNoteMgr::onGetAllCoinNoteResult] code: 0, Data: ");
    const QString longAnswer = longListOf(QStringLiteral("x"), longEntries);
    const QString shortAnswer = listOf({QStringLiteral("m-1")});

    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, longAnswer);
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, shortAnswer);
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, shortAnswer);

    QTRY_COMPARE_WITH_TIMEOUT(f.log.texts().filter(head).size(), 3, longWaitMs);
    const QStringList records = f.log.texts().filter(head);
    QVERIFY(records.at(0).startsWith(head + longAnswer.left(2000)));
    QCOMPARE(records.at(1), head + shortAnswer);
    QVERIFY(records.at(2).startsWith(head + QStringLiteral("same as the previous answer: ")));
    QTRY_COMPARE_WITH_TIMEOUT(f.listWidget()->count(), 1, longWaitMs);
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

// Steps of a busy room, each followed by the number of list requests sent so far. Whatever asks while a list
// request is out makes one refresh wait; the answer (or failure) sends it. A refresh the room announced goes
// out no sooner than 250 ms after the request before it; the opening's, a switch's and the streamer's retry
// go at once. Each answer is a list as long as its request's number, so the rows show whose answer came last.
void tst_CoinNoteMgr::listRequestsStayOneInFlightAtTheAnnouncementsPace_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("sent");

    QTest::addRow("many announcements during one exchange: one more request, at the pace")
        << QStringList{"notify",   "notify", "notify", "notify",   "answer",
                       "wait 249", "wait 1", "answer", "wait 1000"}
        << QList<int>{1, 1, 1, 1, 1, 1, 2, 2, 2};
    QTest::addRow("an announcement soon after a request waits out the rest of the pace")
        << QStringList{"notify", "answer", "wait 100", "notify", "wait 149", "wait 1", "answer"}
        << QList<int>{1, 1, 1, 1, 1, 2, 2};
    QTest::addRow("an announcement after the pace goes at once")
        << QStringList{"notify", "answer", "wait 250", "notify", "answer"} << QList<int>{1, 1, 1, 2, 2};
    QTest::addRow("a failed exchange sends the waiting one too")
        << QStringList{"notify", "notify", "fail", "wait 250", "answer"} << QList<int>{1, 1, 1, 2, 2};
    QTest::addRow("the streamer's retry goes at once")
        << QStringList{"notify", "answer", "retry", "answer"} << QList<int>{1, 1, 2, 2};
    QTest::addRow("a retry during an exchange goes right after it")
        << QStringList{"notify", "notify", "retry", "answer", "answer"} << QList<int>{1, 1, 1, 2, 2};
    QTest::addRow("a retry while an announcement waits for the pace goes at once")
        << QStringList{"notify", "answer", "notify", "retry", "wait 250", "answer"}
        << QList<int>{1, 1, 1, 2, 2, 2};
    QTest::addRow("the opening's list goes at once")
        << QStringList{"notify", "answer", "open", "answer"} << QList<int>{1, 1, 2, 2};
    QTest::addRow("an accepted switch's list goes at once")
        << QStringList{"notify", "answer", "switch", "answer"} << QList<int>{1, 1, 2, 2};
}

void tst_CoinNoteMgr::listRequestsStayOneInFlightAtTheAnnouncementsPace() {
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, sent);
    QCOMPARE(steps.size(), sent.size());
    ManagerFixture f;
    int lastAnswered = 0;

    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps.at(i);
        if (step == QLatin1String("notify")) {
            f.mgr->onLiveMessage(json(R"({"cmd":"onRecallMsg"})"));
        } else if (step.startsWith(QLatin1String("wait "))) {
            f.clock.advance(step.mid(5).toInt());
        } else if (step == QLatin1String("answer") || step == QLatin1String("fail")) {
            QCOMPARE(pendingListRequests(), 1);
            const int ordinal = f.requestsTo(listPath);
            QStringList ids;
            for (int id = 0; id < ordinal; ++id)
                ids << QString::number(id);
            if (step == QLatin1String("fail")) {
                f.answerLast(listPath, -4, QString());
            } else {
                f.answerLast(listPath, 0, listOf(ids));
                lastAnswered = ordinal;
            }
        } else if (step == QLatin1String("retry")) {
            f.mgr->retryList();
        } else if (step == QLatin1String("open")) {
            f.mgr->showDialog();
            f.answerLast(configPath, 0, configOn);
        } else {
            f.mgr->setCoinNoteSwitch(true);
            f.answerLast(switchPath, 0, QStringLiteral(R"({"code":0})"));
        }
        QVERIFY2(f.requestsTo(listPath) == sent.at(i),
                 qPrintable(QStringLiteral("after step %1 (%2): %3 list requests")
                                .arg(i)
                                .arg(step)
                                .arg(f.requestsTo(listPath))));
        QVERIFY(pendingListRequests() <= 1);
    }
    // The rows are the latest list the server gave.
    QCOMPARE(f.listWidget()->count(), lastAnswered);
}

// The switch showed off (the opening's answer said so) and the streamer switched it on; the exchange ended
// without a readable answer. The switch goes back to off with today's toast, and the server is asked at once
// what it has; its answer then decides, and on brings the list.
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
    QVERIFY(!f.switchButton()->isChecked());
    QVERIFY(f.switchButton()->isEnabled());
    QCOMPARE(toastText(), networkTip);
    QCOMPARE(f.requestsTo(listPath), 0);

    f.answerLast(configPath, 0, serverSays);
    const bool on = serverSays == configOn;
    QCOMPARE(f.switchButton()->isChecked(), on);
    QCOMPARE(f.requestsTo(listPath), on ? 1 : 0);
}

// From an opening until its first configuration answer the switch may show what the server no longer has:
// it is disabled and tells a screen reader that its state is unknown. An answer makes it usable; a failed or
// refused read leaves it unknown unless a state is known from before.
void tst_CoinNoteMgr::switchIsUnknownUntilTheOpeningsFirstAnswer_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("description");

    const QString unknown = QStringLiteral("状态未知");
    QTest::addRow("never opened") << QStringList{} << true << "已关闭";
    QTest::addRow("opened, no answer yet") << QStringList{"open"} << false << unknown;
    QTest::addRow("answer on") << QStringList{"open", "on"} << true << "已开启";
    QTest::addRow("answer off") << QStringList{"open", "off"} << true << "已关闭";
    QTest::addRow("read failed, nothing known") << QStringList{"open", "fail"} << false << unknown;
    QTest::addRow("read refused, nothing known") << QStringList{"open", "refused"} << false << unknown;
    QTest::addRow("read failed, on known from before")
        << QStringList{"open", "on", "open", "fail"} << true << "已开启";
    QTest::addRow("opened again: unknown until its answer")
        << QStringList{"open", "on", "open"} << false << unknown;
    QTest::addRow("an earlier opening's answer does not count")
        << QStringList{"open", "open", "first on"} << false << unknown;
}

void tst_CoinNoteMgr::switchIsUnknownUntilTheOpeningsFirstAnswer() {
    QFETCH(QStringList, steps);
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
        else
            net().completeRequest(0, 0, configOn);
    }

    QTEST(f.switchButton()->isEnabled(), "enabled");
    QTEST(f.switchButton()->accessibleDescription(), "description");
}

// The window shows m-1 and m-2 and the streamer recalls (steps with "recall"). A recall is done when a list
// without its message comes; a list that still holds it, even after the room announced the recall, is no
// proof. Five seconds after its command went out without that, the streamer is told and the list asked for
// again; each recall keeps its own five seconds.
void tst_CoinNoteMgr::recallIsConfirmedByAListWithoutItOrReported_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("toasts"); // after each step; "" for none

    const QString failed = QStringLiteral("删除失败，请稍后重试");
    QTest::addRow("a list without it in time")
        << QStringList{"recall m-1", "list m-2", "wait 5000"} << QStringList{"", "", ""};
    QTest::addRow("no list within five seconds")
        << QStringList{"recall m-1", "wait 4999", "wait 1", "wait 10000"} << QStringList{"", "", failed, ""};
    QTest::addRow("the room announced it, but the list still holds it")
        << QStringList{"recall m-1", "announced", "list m-1 m-2", "wait 5000"}
        << QStringList{"", "", "", failed};
    QTest::addRow("each recall its own clock")
        << QStringList{"recall m-1", "wait 3000", "recall m-2", "list m-2", "wait 2000", "wait 3000"}
        << QStringList{"", "", "", "", "", failed};
    QTest::addRow("the same message twice, both confirmed")
        << QStringList{"recall m-1", "recall m-1", "list m-2", "wait 5000"} << QStringList{"", "", "", ""};
}

void tst_CoinNoteMgr::recallIsConfirmedByAListWithoutItOrReported() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, toasts);
    QCOMPARE(steps.size(), toasts.size());
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, listOf({QStringLiteral("m-1"), QStringLiteral("m-2")}));

    int listRequests = f.requestsTo(listPath);
    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps.at(i);
        clearToast();
        if (step.startsWith(QLatin1String("recall "))) {
            f.mgr->recallMessage(step.mid(7));
        } else if (step.startsWith(QLatin1String("wait "))) {
            f.clock.advance(step.mid(5).toInt());
        } else if (step == QLatin1String("announced")) {
            f.mgr->onLiveMessage(json(R"({"cmd":"onRecallMsg"})"));
            f.clock.advance(250);
        } else {
            if (pendingListRequests() == 0)
                f.mgr->getAllCoinNote();
            f.answerLast(listPath, 0, listOf(step.mid(5).split(QLatin1Char(' '))));
        }
        const bool reported = !toasts.at(i).isEmpty();
        QVERIFY2(
            toastText() == toasts.at(i),
            qPrintable(QStringLiteral("after step %1 (%2): toast \"%3\"").arg(i).arg(step, toastText())));
        // A report asks for the list again; the row stays until a list without it.
        if (reported) {
            QCOMPARE(f.requestsTo(listPath), listRequests + 1);
            QCOMPARE(pendingListRequests(), 1);
            QVERIFY(f.listWidget()->count() >= 1);
        }
        listRequests = f.requestsTo(listPath);
    }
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

// Shown, the button takes its place between the header and the list: the list's page gives up the height,
// so no row or its delete button lies under it.
void tst_CoinNoteMgr::retryButtonSitsBetweenHeaderAndList() {
    ManagerFixture f;
    f.mgr->showDialog();
    QVERIFY(QTest::qWaitForWindowExposed(f.dialog()));
    f.answerLast(configPath, 0, configOn);
    f.answerLast(listPath, 0, listOf({QStringLiteral("m-1"), QStringLiteral("m-2")}));
    f.mgr->retryList();
    f.answerLast(listPath, -4, QString());

    auto* retry = f.dialog()->findChild<QWidget*>(QStringLiteral("btnRetry"));
    auto* header = f.dialog()->findChild<QWidget*>(QStringLiteral("widget_2"));
    auto* pages = f.dialog()->findChild<QWidget*>(QStringLiteral("stackedWidget"));
    QTRY_VERIFY(retry->isVisible());
    const auto inDialog = [&f](QWidget* w) { return QRect(w->mapTo(f.dialog(), QPoint(0, 0)), w->size()); };
    QTRY_VERIFY(inDialog(pages).top() >= inDialog(retry).bottom());
    QVERIFY(inDialog(retry).top() >= inDialog(header).bottom());
    QVERIFY(inDialog(retry).height() > 0);
    QVERIFY(!inDialog(retry).intersects(inDialog(pages)));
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

// The manager deleted while a long answer is parsed on its thread or while its records are made: the
// result is dropped, nothing runs on the deleted manager, and no download is left.
void tst_CoinNoteMgr::destructionDuringALongAnswerDropsIt_data() {
    QTest::addColumn<bool>("recordsStarted");

    QTest::addRow("while it is parsed") << false;
    QTest::addRow("while its records are made") << true;
}

void tst_CoinNoteMgr::destructionDuringALongAnswerDropsIt() {
    QFETCH(bool, recordsStarted);
    constexpr int entries = 50000;
    ManagerFixture f;
    f.mgr->getAllCoinNote();
    f.answerLast(listPath, 0, longListOf(QStringLiteral("x"), entries));
    if (recordsStarted) {
        QDeadlineTimer limit(longWaitMs);
        while (net().downloads().isEmpty() && !limit.hasExpired())
            QCoreApplication::processEvents();
        QVERIFY(!net().downloads().isEmpty());
        QVERIFY(net().downloads().size() < entries);
    }
    QPointer<CoinNoteDlg> dialog = f.dialog();
    const int downloads = int(net().downloads().size());

    f.mgr.reset();
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();

    QVERIFY(dialog.isNull());
    QCOMPARE(net().liveDownloaders(), 0);
    QCOMPARE(int(net().downloads().size()), downloads);
}

QTEST_MAIN(tst_CoinNoteMgr)
#include "tst_coinnotemgr.moc"
