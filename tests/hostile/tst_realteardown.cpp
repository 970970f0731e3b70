#include "coinnote.h"
#include "loopbackserver.h"
#include "netrove.h"
#include "netroveconfig.h"
#include "privateenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace Zentrin::Netrove;

namespace {

constexpr int inFlight = 20;
const QString configPath = QStringLiteral("/quenzo/gappserv/paidMessage/getConfig");
const QString listPath = QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage");

// A list of inFlight entries whose pictures are on the server at host (name and port).
QString listReply(const QString& host) {
    QJsonArray list;
    for (int i = 0; i < inFlight; ++i)
        list.append(QJsonObject{
            {QStringLiteral("msg_id"), QString::number(i)},
            {QStringLiteral("user_id"), 500 + i},
            {QStringLiteral("user_img"), QStringLiteral("http://%1/avatars/%2.png").arg(host).arg(i)}});
    const QJsonObject reply{{QStringLiteral("code"), 0},
                            {QStringLiteral("body"), QJsonObject{{QStringLiteral("message_list"), list}}}};
    return QString::fromUtf8(QJsonDocument(reply).toJson());
}

} // namespace

class tst_RealTeardown : public QObject {
    Q_OBJECT

private slots:
    void pluginDestroyedWithExchangesInFlightCallsNothingBack();

private:
    PrivateEnvironment environment;
};

void tst_RealTeardown::pluginDestroyedWithExchangesInFlightCallsNothingBack() {
    // A server that answers the opening's first configuration and list requests, so that the list's pictures
    // are asked for, and then takes every request and every picture download and never answers while the
    // test runs.
    LoopbackServer silent([](httplib::Server& http, LoopbackServer& self) {
        http.Post(R"(/.*)", [&self](const httplib::Request& req, httplib::Response& res) {
            if (req.path == configPath.toStdString() && self.arrivalsAt("config") == 0) {
                self.arrive("config");
                res.set_content("{\"code\":0,\"body\":{\"switch\":1}}", "application/json");
                return;
            }
            if (req.path == listPath.toStdString() && self.arrivalsAt("list") == 0) {
                self.arrive("list");
                res.set_content(listReply(QString::fromStdString(req.get_header_value("Host"))).toStdString(),
                                "application/json");
                return;
            }
            self.arrive("request");
            self.waitForGate("never");
            res.set_content("{}", "application/json");
        });
        http.Get(R"(/avatars/.*)", [&self](const httplib::Request&, httplib::Response& res) {
            self.arrive("download");
            self.waitForGate("never");
            res.set_content("late", "image/png");
        });
    });
    LoopbackServer answering([](httplib::Server& http, LoopbackServer&) {
        http.Post(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"code\":0,\"body\":{\"switch\":0}}", "application/json");
        });
    });
    configure(
        {silent.url(QString()), QStringLiteral("815"), QStringLiteral("streamer"), QStringLiteral("tok")});

    QWidget host;
    auto plugin = std::make_unique<CoinNote>();
    PluginInitParam param;
    param.parentWidget = &host;
    QVERIFY(plugin->init(param));
    plugin->showWindow(QString());
    QTRY_VERIFY(silent.arrivalsAt("list") == 1 && silent.arrivalsAt("download") > 0);
    // Every later opening asks for the configuration again, and those requests are held.
    for (int i = 0; i < inFlight; ++i)
        plugin->showWindow(QString());
    QTRY_VERIFY(silent.arrivalsAt("request") > 0);

    plugin->uninit();
    plugin.reset();

    // A later exchange of its own, so that the event loop runs through whatever the torn-down objects
    // might still have queued (aborted replies, timers, deliveries) before the test ends.
    configure(
        {answering.url(QString()), QStringLiteral("815"), QStringLiteral("streamer"), QStringLiteral("tok")});
    std::unique_ptr<HttpRequester> later(static_cast<HttpRequester*>(GetDllInstance()->createObject(1)));
    int laterCode = -100;
    later->request(
        7, configPath, {}, [&laterCode](int code, const QString&, int) { laterCode = code; }, 1, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(laterCode, 0, 10000);
    QCOMPARE(host.findChildren<QWidget*>().size(), 0);
}

QTEST_MAIN(tst_RealTeardown)
#include "tst_realteardown.moc"
