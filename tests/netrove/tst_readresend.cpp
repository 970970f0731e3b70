#include "keepaliveloopbackserver.h"
#include "logcapture.h"
#include "netrove.h"
#include "netroveconfig.h"
#include "netroveerror.h"
#include "privateenvironment.h"

#include <QtTest>

#include <memory>
#include <string>
#include <vector>

using namespace Zentrin::Netrove;

namespace {

const QString configPath = QStringLiteral("/quenzo/gappserv/paidMessage/getConfig");
const QString listPath = QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage");
const QString switchPath = QStringLiteral("/quenzo/gappserv/paidMessage/setSwitch");

} // namespace

class tst_ReadResend : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void requestAfterAKeptAliveConnectionWasClosed_data();
    void requestAfterAKeptAliveConnectionWasClosed();
};

void tst_ReadResend::initTestCase() {
    PrivateEnvironment::clearNetroveOverrides();
}

void tst_ReadResend::requestAfterAKeptAliveConnectionWasClosed_data() {
    // A first read leaves its connection open; the second request goes out on it, and the server closes it
    // as the request arrives. A read (the configuration, the list) goes out once more, on a connection of its
    // own, and gets its answer, or fails when that is dropped too. The switch, and a path the library does
    // not know, may change the server's state: they never go out on a kept-alive connection, so the server
    // sees them once, answered.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("dropAll");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("resent");
    QTest::addRow("configuration, answered on its new connection") << configPath << false << 0 << 1;
    QTest::addRow("list, answered on its new connection") << listPath << false << 0 << 1;
    QTest::addRow("configuration, dropped again") << configPath << true << int(ErrorNetwork) << 1;
    QTest::addRow("the switch") << switchPath << false << 0 << 0;
    QTest::addRow("a path the library does not know")
        << QStringLiteral("/quenzo/gappserv/paidMessage/pinMessage") << false << 0 << 0;
}

void tst_ReadResend::requestAfterAKeptAliveConnectionWasClosed() {
    QFETCH(QString, path);
    QFETCH(bool, dropAll);
    QFETCH(int, code);
    QFETCH(int, resent);
    LogCapture log;
    KeepAliveLoopbackServer server(dropAll, [](const std::string&) { return "{\"code\":0,\"body\":{}}"; });
    configure({server.baseUrl(), QStringLiteral("815"), QStringLiteral("主播"), QStringLiteral("tok")});
    // One requester for both: what decides is the path, not the requester it goes through.
    std::unique_ptr<HttpRequester> requester(static_cast<HttpRequester*>(GetDllInstance()->createObject(1)));
    auto results = std::make_shared<std::vector<int>>();
    const auto callback = [results](int result, const QString&, int) { results->push_back(result); };
    requester->request(7, configPath, {{"host_id", "815"}}, callback, 1, 3000);
    QTRY_COMPARE(int(results->size()), 1);
    QCOMPARE(results->at(0), 0);
    requester->request(7, path, {{"switch", 1}}, callback, 1, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(int(results->size()), 2, 6000);
    QCOMPARE(results->at(1), code);
    // The library's own resends, each said in the log (Qt may send a dropped request again by itself too).
    QCOMPARE(log.texts().filter(QStringLiteral("request sent again on a new connection")).size(), resent);
    if (resent == 0)
        QCOMPARE(server.arrivalsOf(path), 1);
    QCOMPARE(server.answered(), code == 0 ? 2 : 1);
}

QTEST_GUILESS_MAIN(tst_ReadResend)

#include "tst_readresend.moc"
