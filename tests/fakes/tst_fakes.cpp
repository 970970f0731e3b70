#include "fakeclock.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"

#include "livetooleventparamcommon.h"
#include "netrove.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Zentrin::Netrove;

namespace {

// Two distinct callable types, so that the hub's type rule can be seen.
struct CountingCallback {
    int* count;
    void operator()(int, LiveToolReplyEventType, const std::shared_ptr<LiveToolEventParamBase>&) const {
        ++*count;
    }
};
struct OtherCallback {
    void operator()(int, LiveToolReplyEventType, const std::shared_ptr<LiveToolEventParamBase>&) const {}
};

// createObject() hands out a void* made from an HttpRequester*, so the cast must name exactly that
// type. The caller has to delete the result.
HttpRequester* newRequester() {
    return static_cast<HttpRequester*>(GetDllInstance()->createObject(KindRequester));
}

} // namespace

// The doubles other tests rely on; only the behaviour those tests would silently depend on is checked here.
class tst_Fakes : public QObject {
    Q_OBJECT

private slots:
    void init() { FakeNetrove::instance().reset(); }

    void unbindWithAnotherCallableTypeLeavesTheBindInPlace() {
        FakeLiveEventHub hub;
        int count = 0;
        hub.bindEvent(15000, CountingCallback{&count}, 0, QString());
        // Neither of these two unbinds may match: the first differs from the bind in callable
        // type, the second in text alone. The delivery after them therefore still raises count to
        // 1.
        hub.unbindEvent(15000, OtherCallback{}, 0, QString());
        hub.unbindEvent(15000, CountingCallback{&count}, 0, QStringLiteral("other text"));
        hub.deliverMessage(QStringLiteral("{}"));
        QCOMPARE(count, 1);

        // Matches although its pointer and its value 7 differ from the bind, as neither is
        // compared. This callable is never run, so the null pointer in it is not followed.
        hub.unbindEvent(15000, CountingCallback{nullptr}, 7, QString());
        QCOMPARE(hub.activeBindCount(15000), 0);
        hub.bindEvent(15000, CountingCallback{&count}, 0, QString());
        hub.deliverMessage(QStringLiteral("{}"));
        // Had the first bind survived the unbind, this delivery would have run two callbacks and
        // count would be 3.
        QCOMPARE(count, 2);
    }

    void deliveredMessageCarriesTheTextUnderMsg() {
        FakeLiveEventHub hub;
        QString seen;
        hub.bindEvent(
            15000,
            [&seen](int, LiveToolReplyEventType, const std::shared_ptr<LiveToolEventParamBase>& param) {
                seen = std::dynamic_pointer_cast<LiveToolEventParamCommon>(param)
                           ->json.value(QStringLiteral("msg"))
                           .toString();
            },
            0, QString());
        hub.deliverMessage(QStringLiteral("{\"cmd\":\"x\"}"));
        QCOMPARE(seen, QStringLiteral("{\"cmd\":\"x\"}"));
    }

    void deletedRequesterNeverCallsBack() {
        FakeNetrove& fake = FakeNetrove::instance();
        HttpRequester* requester = newRequester();
        int calls = 0;
        requester->request(
            7, QStringLiteral("/a"), {}, [&calls](int, const QString&, int) { ++calls; }, 1, 3000);
        QCOMPARE(fake.liveRequesters(), 1);
        delete requester;
        QCOMPARE(fake.liveRequesters(), 0);
        QCOMPARE(fake.requests().at(0).pending, false);
        QCOMPARE(fake.pendingRequests(), 0);
        QCOMPARE(calls, 0);
        QCOMPARE(fake.callbacksRun(), 0);
    }

    void callbackMayRequestAgainAndDeleteItsRequester() {
        FakeNetrove& fake = FakeNetrove::instance();
        HttpRequester* requester = newRequester();
        QString seen;
        requester->request(
            7, QStringLiteral("/first"), {{QStringLiteral("k"), 1}},
            [&seen, requester](int code, const QString& data, int) {
                seen = QString::number(code) + data;
                requester->request(
                    7, QStringLiteral("/second"), {}, [](int, const QString&, int) {}, 1, 3000);
                delete requester;
            },
            1, 3000);
        fake.completeRequest(0, 0, QStringLiteral("body"));
        QCOMPARE(seen, QStringLiteral("0body"));
        QCOMPARE(fake.requests().size(), 2);
        QCOMPARE(fake.requests().at(1).pending, false);
        QCOMPARE(fake.liveRequesters(), 0);
        QCOMPARE(fake.callbacksRun(), 1);
    }

    void successfulDownloadWritesTheFileBeforeCallingBack() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("a.png"));
        std::unique_ptr<HttpDownloader> downloader(
            static_cast<HttpDownloader*>(GetDllInstance()->createObject(KindDownloader)));
        QByteArray seenContent;
        downloader->download(
            QStringLiteral("http://x/a.png"), path,
            [&seenContent, path](int, const QString&, int) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    seenContent = file.readAll();
            },
            1, 6000, 0);
        FakeNetrove::instance().completeDownload(0, 0, QByteArrayLiteral("PNG"));
        QCOMPARE(seenContent, QByteArrayLiteral("PNG"));
    }

    void accountReadsAreCounted() {
        FakeNetrove& fake = FakeNetrove::instance();
        fake.setAccount(QStringLiteral("42"), QStringLiteral("token"));
        // Not deleted here, since the fake returns a static object.
        auto* account = static_cast<AccountInfo*>(GetDllInstance()->createObject(KindAccountInfo));
        QCOMPARE(account->getUserId(), QStringLiteral("42"));
        QCOMPARE(account->getAccessToken(), QStringLiteral("token"));
        QCOMPARE(fake.userIdReads(), 1);
        QCOMPARE(fake.tokenReads(), 1);
        QCOMPARE(fake.accountObjectsRequested(), 1);
        // Expects 3 to reach the default case of createObject(), which returns null.
        QVERIFY(!GetDllInstance()->createObject(3));
    }

    // Calls run at their own time and in that order, those made by a running call too when they fall due in
    // the same stretch, and none whose context has gone; the module's clock is the fake's only while it
    // lives.
    void clockRunsDueCallsInTimeOrderAndSkipsGoneContexts() {
        QStringList ran;
        auto gone = std::make_unique<QObject>();
        QObject context;
        {
            FakeClock clock;
            QCOMPARE(&CoinNoteClock::current(), static_cast<CoinNoteClock*>(&clock));
            const qint64 start = clock.nowMs();
            clock.callAfter(300, &context, [&] { ran << QStringLiteral("300"); });
            clock.callAfter(100, &context, [&] {
                ran << QStringLiteral("100 at %1").arg(clock.nowMs() - start);
                clock.callAfter(50, &context, [&] { ran << QStringLiteral("150"); });
            });
            clock.callAfter(200, gone.get(), [&] { ran << QStringLiteral("gone"); });
            gone.reset();

            // Stops 1 ms short of the first call. On the way the call at 100 runs and asks for 50
            // ms more, counted from 100, so it runs at 150 in the same stretch. The call at 200 is
            // taken out without running, as its context is gone, which leaves only the one at 300
            // waiting.
            clock.advance(299);
            QCOMPARE(ran, (QStringList{"100 at 100", "150"}));
            QCOMPARE(clock.nowMs() - start, qint64(299));
            QCOMPARE(clock.waitingCalls(), 1);
            // A call due exactly at the end of the stretch runs: 299 + 1 reaches 300.
            clock.advance(1);
            QCOMPARE(ran, (QStringList{"100 at 100", "150", "300"}));
        }
        // The block has closed, so the clock's destructor has already withdrawn it from
        // CoinNoteClock.
        QVERIFY(dynamic_cast<FakeClock*>(&CoinNoteClock::current()) == nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_Fakes)
#include "tst_fakes.moc"
