#include "coinnote.h"
#include "keepaliveloopbackserver.h"
#include "loopbackserver.h"
#include "netrove.h"
#include "netroveconfig.h"
#include "plugininitparam.h"
#include "privateenvironment.h"
#include "sharedtooltip.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <string>

using namespace Zentrin::Netrove;

namespace {

const std::string configPath = "/quenzo/gappserv/paidMessage/getConfig";
const std::string listPath = "/quenzo/gappserv/paidMessage/getStickyMessage";
const std::string switchedOn = "{\"code\":0,\"body\":{\"switch\":1}}";

// A list of `count` entries of about 3.5 KB each (a row shows the start of such a text), without pictures.
std::string listAnswer(int count) {
    QJsonArray list;
    const QString text = QStringLiteral("第一次来直播间，看了好久终于忍不住来留言了。加油！🎉 ").repeated(40);
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{QStringLiteral("msg_id"), QStringLiteral("m%1").arg(i)},
                                {QStringLiteral("user_id"), 500 + i},
                                {QStringLiteral("coins"), i + 1},
                                {QStringLiteral("user_name"), QStringLiteral("星河%1").arg(i)},
                                {QStringLiteral("msg"), text + QString::number(i)}});
    const QJsonObject reply{{QStringLiteral("code"), 0},
                            {QStringLiteral("body"), QJsonObject{{QStringLiteral("message_list"), list}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

// The plugin as the host drives it: init in a host window, then the window shown.
struct OpenedPlugin {
    QWidget host;
    std::unique_ptr<CoinNote> plugin = std::make_unique<CoinNote>();

    explicit OpenedPlugin(const QString& baseUrl) {
        configure({baseUrl, QStringLiteral("815"), QStringLiteral("streamer"), QStringLiteral("tok")});
        PluginInitParam param;
        param.parentWidget = &host;
        if (plugin->init(param))
            plugin->showWindow(QString());
    }
    ~OpenedPlugin() {
        plugin->uninit();
        plugin.reset();
    }
    int rows() const {
        const auto* list = host.findChild<QListView*>(QStringLiteral("listWidget"));
        return list ? list->model()->rowCount() : -1;
    }
};

} // namespace

// The module over our HTTP library and a server on loopback, as a streamer has them.
class tst_RealStackList : public QObject {
    Q_OBJECT

private slots:
    void listPastTheOtherAnswersCapShowsEveryRow();
    void listOnAKeptAliveConnectionTheServerClosedShowsWithoutAToast();

private:
    PrivateEnvironment environment;
};

void tst_RealStackList::listPastTheOtherAnswersCapShowsEveryRow() {
    // About 10 MiB: more than any other answer may take.
    constexpr int entries = 3000;
    const std::string list = listAnswer(entries);
    QVERIFY(qint64(list.size()) > Limits::answerBytes);
    LoopbackServer server([&list](httplib::Server& http, LoopbackServer&) {
        http.Post(configPath, [](const httplib::Request&, httplib::Response& res) {
            res.set_content(switchedOn, "application/json");
        });
        http.Post(listPath, [&list](const httplib::Request&, httplib::Response& res) {
            res.set_content(list, "application/json");
        });
    });
    OpenedPlugin opened(server.url(QString()));
    QTRY_COMPARE_WITH_TIMEOUT(opened.rows(), entries, 60000);
    QVERIFY(!sharedToolTip());
}

void tst_RealStackList::listOnAKeptAliveConnectionTheServerClosedShowsWithoutAToast() {
    // The configuration's answer leaves its connection open; the list's request goes out on it as the server
    // closes it, and is sent once more on a connection of its own.
    KeepAliveLoopbackServer server(
        false, [](const std::string& path) { return path == configPath ? switchedOn : listAnswer(3); });
    OpenedPlugin opened(server.baseUrl());
    QTRY_COMPARE(opened.rows(), 3);
    QVERIFY(server.arrivalsOf(QString::fromStdString(listPath)) > 1);
    QVERIFY(!sharedToolTip());
}

QTEST_MAIN(tst_RealStackList)
#include "tst_realstacklist.moc"
