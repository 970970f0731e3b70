/*
 * Drives a live room inside one process, firing commands at its event hub and changing its sandbox
 * server directly, with no HTTP involved. Most tests build a RoomFixture, whose bound callback
 * unpacks the JSON of each announcement into a list that the test then reads. Commands take effect
 * before fireEvent returns, but announcements arrive later through the event loop, so a test has
 * to wait before it reads the list. Two tests use a bare hub instead, to pin down how
 * subscriptions are matched. A log capture surrounds each test and serves both the log assertions
 * and the token check in cleanup.
 */
#include "deveventhub.h"
#include "liveroom.h"
#include "livetooleventparamcommon.h"
#include "logcapture.h"
#include "sandboxserver.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

#include <memory>

namespace {

// Shared by the fixture, the recall commands and the search in cleanup, so it has to be a text
// that no log record would contain by chance.
const QString token = QStringLiteral("0123456789abcdef-streamer");

// Two callables of different types, to tell subscriptions apart by type.
struct PluginCallback {
    // Not owned: the list has to outlive every delivery to this callable.
    QList<QJsonObject>* received;
    void operator()(int, LiveToolReplyEventType, const std::shared_ptr<LiveToolEventParamBase>& param) const {
        const auto common = std::dynamic_pointer_cast<LiveToolEventParamCommon>(param);
        // The payload is JSON text held in the "msg" string, hence the second parse. Text that is
        // no object still appends an empty one, so the list's size counts deliveries.
        received->append(QJsonDocument::fromJson(common->json.value("msg").toString().toUtf8()).object());
    }
};
struct OtherCallback {
    void operator()(int, LiveToolReplyEventType, const std::shared_ptr<LiveToolEventParamBase>&) const {}
};

// Packs in the shape that PluginCallback unpacks: the whole command as compact JSON text under
// "msg".
std::shared_ptr<LiveToolEventParamCommon> command(const QJsonObject& json) {
    auto param = std::make_shared<LiveToolEventParamCommon>();
    param->json.insert("msg", QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    return param;
}

} // namespace

// A room around a sandbox that is not listening: recalls and pins act on its state directly.
class RoomFixture {
public:
    RoomFixture() {
        // Recalls carrying this same token are the ones the room accepts.
        server.setStreamer(815, token);
        hub->bindEvent(LiveRoom::liveMessageEvent, PluginCallback{&received}, 0, QString());
    }

    // Everything the room announced before this call has arrived once the marker has.
    bool drain() {
        // Relies on announcements arriving in the order they were made. The marker stays in the
        // list, so counts taken after drain are one higher than the number of real announcements.
        // If it never comes, the wait times out and drain returns false.
        room.announce(QJsonObject{{"cmd", "marker"}});
        return QTest::qWaitFor(
            [this] { return !received.isEmpty() && received.last().value("cmd") == "marker"; });
    }

    // Declaration order matters: the room's initializer uses both the hub and the server, so they
    // come first, and the room is destroyed before either.
    SandboxServer server;
    std::shared_ptr<DevEventHub> hub = std::make_shared<DevEventHub>();
    LiveRoom room{hub, &server};
    QList<QJsonObject> received;
};

class tst_LiveRoom : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void unbindFindsSubscriptionByIdTypeAndText_data();
    void unbindFindsSubscriptionByIdTypeAndText();
    void bindingTheSameSubscriptionTwiceIsRefused();
    void streamerRecallRemovesMessageAndAnnouncesLater();
    void forgedRecallChangesNothing_data();
    void forgedRecallChangesNothing();
    void pinAnnouncesStickyNotification();
    void hostRecordsNameTheirFileFromTheSourceRoot();

private:
    std::unique_ptr<LogCapture> log;
};

void tst_LiveRoom::init() {
    log = std::make_unique<LogCapture>();
}

// Runs after every test and every data row, so each of them also shows that its log records do not
// contain the streamer's token.
void tst_LiveRoom::cleanup() {
    const QStringList texts = log->texts();
    // Released before the checks, because a failing QVERIFY2 returns at once and would leave the
    // capture in place.
    log.reset();
    for (const QString& text : texts)
        QVERIFY2(!text.contains(token), qPrintable(text));
}

// The subscription under test is always event 15000, a PluginCallback and an empty text. The first
// row matches it, and each later row changes exactly one of the three.
void tst_LiveRoom::unbindFindsSubscriptionByIdTypeAndText_data() {
    QTest::addColumn<int>("eventId");
    QTest::addColumn<bool>("sameType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("removed");

    // The host's rule: the callable's type counts, not which object it is bound to; the value is ignored.
    QTest::addRow("same id, type and text") << 15000 << true << QString() << true;
    QTest::addRow("callable of another type") << 15000 << false << QString() << false;
    QTest::addRow("another text") << 15000 << true << QStringLiteral("x") << false;
    QTest::addRow("another event") << 15001 << true << QString() << false;
}

void tst_LiveRoom::unbindFindsSubscriptionByIdTypeAndText() {
    QFETCH(int, eventId);
    QFETCH(bool, sameType);
    QFETCH(QString, text);
    QFETCH(bool, removed);

    DevEventHub hub;
    QList<QJsonObject> first;
    QList<QJsonObject> second;
    QVERIFY(hub.bindEvent(15000, PluginCallback{&first}, 0, QString()));
    const LiveEventCallback candidate =
        sameType ? LiveEventCallback(PluginCallback{&second}) : LiveEventCallback(OtherCallback{});
    // The 7 differs from the 0 given when binding, and the candidate points at another list, so
    // the matching row passes only if both differences are ignored.
    QCOMPARE(hub.unbindEvent(eventId, candidate, 7, text), removed);
    QCOMPARE(hub.bindingCount(15000), removed ? 0 : 1);
}

void tst_LiveRoom::bindingTheSameSubscriptionTwiceIsRefused() {
    DevEventHub hub;
    QList<QJsonObject> received;
    QVERIFY(hub.bindEvent(15000, PluginCallback{&received}, 0, QString()));
    QVERIFY(!hub.bindEvent(15000, PluginCallback{&received}, 0, QString()));
    QVERIFY(hub.bindEvent(15000, OtherCallback{}, 0, QString()));
    // Had the refused duplicate been stored, this single delivery would append twice.
    // OtherCallback appends nothing, so the expected size is 1.
    hub.deliver(15000, command({{"cmd", "onActivity"}}));
    QCOMPARE(received.size(), 1);
}

void tst_LiveRoom::streamerRecallRemovesMessageAndAnnouncesLater() {
    RoomFixture f;
    QSignalSpy recalled(&f.room, &LiveRoom::sglRecalled);
    f.hub->fireEvent(
        0, LiveRoom::hostCommandEvent,
        command({{"accessToken", token}, {"cmd", "recallMsg"}, {"msgId", "m1003"}, {"msgType", 1}}), 2);
    // Shows that the message was there to remove; the loop below would also pass for an id that
    // never existed.
    QCOMPARE(recalled.count(), 1);
    for (const SandboxMessage& message : f.server.messages())
        QVERIFY(message.msgId != QLatin1String("m1003"));
    // Not from inside the plugin's own call.
    QVERIFY(f.received.isEmpty());
    QVERIFY(f.drain());
    // The recall's announcement, then drain's marker.
    QCOMPARE(f.received.size(), 2);
    QCOMPARE(f.received.at(0).value("cmd").toString(), QStringLiteral("onRecallMsg"));
    QCOMPARE(f.received.at(0).value("msg_data").toObject().value("msg_id").toString(),
             QStringLiteral("m1003"));
}

void tst_LiveRoom::forgedRecallChangesNothing_data() {
    QTest::addColumn<QJsonObject>("recall");

    // Every part of the command that the room checks, each wrong on its own.
    QTest::addRow("wrong token") << QJsonObject{
        {"accessToken", "forged"}, {"cmd", "recallMsg"}, {"msgId", "m1001"}, {"msgType", 1}};
    // Catches a comparison that only looks at how the token begins.
    QTest::addRow("token with a suffix") << QJsonObject{
        {"accessToken", token + "x"}, {"cmd", "recallMsg"}, {"msgId", "m1001"}, {"msgType", 1}};
    QTest::addRow("no token") << QJsonObject{{"cmd", "recallMsg"}, {"msgId", "m1001"}, {"msgType", 1}};
    QTest::addRow("empty token") << QJsonObject{
        {"accessToken", ""}, {"cmd", "recallMsg"}, {"msgId", "m1001"}, {"msgType", 1}};
    QTest::addRow("unknown message") << QJsonObject{
        {"accessToken", token}, {"cmd", "recallMsg"}, {"msgId", "m9999"}, {"msgType", 1}};
    QTest::addRow("empty message id")
        << QJsonObject{{"accessToken", token}, {"cmd", "recallMsg"}, {"msgId", ""}, {"msgType", 1}};
    QTest::addRow("other message type")
        << QJsonObject{{"accessToken", token}, {"cmd", "recallMsg"}, {"msgId", "m1001"}, {"msgType", 2}};
}

void tst_LiveRoom::forgedRecallChangesNothing() {
    QFETCH(QJsonObject, recall);

    RoomFixture f;
    QSignalSpy refused(&f.room, &LiveRoom::sglRecallRefused);
    // Taken from the fresh room, so the check does not depend on how many sample messages there
    // are.
    const int before = f.server.messages().size();
    f.hub->fireEvent(0, LiveRoom::hostCommandEvent, command(recall), 2);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(f.server.messages().size(), before);
    QVERIFY(f.drain());
    // Only the marker arrived: a refused recall announces nothing.
    QCOMPARE(f.received.size(), 1);
    QVERIFY(log->texts().filter(QStringLiteral("recall refused")).size() == 1);
}

void tst_LiveRoom::pinAnnouncesStickyNotification() {
    RoomFixture f;
    // No command is fired here: the room learns of the pin from the server itself.
    const SandboxMessage pinned = f.server.pin(3001, QStringLiteral("Bob"), QStringLiteral("hi"), 5);
    QCOMPARE(f.server.messages().last().msgId, pinned.msgId);
    QVERIFY(QTest::qWaitFor([&f] { return !f.received.isEmpty(); }));
    QCOMPARE(f.received.at(0).value("cmd").toString(), QStringLiteral("runCmdNotify"));
    QCOMPARE(f.received.at(0).value("runCmd").toString(), QStringLiteral("sticky_paid_message"));
}

void tst_LiveRoom::hostRecordsNameTheirFileFromTheSourceRoot() {
    // A binding (the hub), a refused recall (the room): records written from two of the host's files.
    RoomFixture f;
    f.hub->fireEvent(
        0, LiveRoom::hostCommandEvent,
        command({{"accessToken", "forged"}, {"cmd", "recallMsg"}, {"msgId", "m1001"}, {"msgType", 1}}), 2);
    const QStringList logFiles = log->files();
    QVERIFY(logFiles.contains(QStringLiteral("platform/devhost/deveventhub.cpp")));
    QVERIFY(logFiles.contains(QStringLiteral("platform/devhost/liveroom.cpp")));
    // Every one the same way as the module's records: from the top of the tree, whatever the build folder.
    const QDir sourceRoot(QStringLiteral(COINNOTE_TEST_SRCDIR "/../.."));
    for (const QString& file : logFiles) {
        // Checked first because QDir::filePath returns an absolute path unchanged, so the
        // existence check alone would accept one.
        QVERIFY2(QFileInfo(file).isRelative(), qPrintable(file));
        QVERIFY2(QFileInfo::exists(sourceRoot.filePath(file)), qPrintable(file));
    }
}

// Creates a QCoreApplication, whose event loop the waits need, without requiring a display.
QTEST_GUILESS_MAIN(tst_LiveRoom)
#include "tst_liveroom.moc"
