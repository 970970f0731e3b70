#include "avatarpainter.h"
#include "deveventhub.h"
#include "devhostwindow.h"
#include "devsession.h"
#include "kxlog2.h"
#include "liveroom.h"
#include "livetooleventparamcommon.h"
#include "logcapture.h"
#include "netrove.h"
#include "pluginhost.h"
#include "privateenvironment.h"
#include "sandboxserver.h"
#include "screenshotter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <mutex>

namespace {

// Set up before the application object, since the module fixes its avatar cache folder once per process:
// a private temporary folder, and no sign-in values from the environment overriding the sandbox's.
PrivateEnvironment privateEnvironment;

bool near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24 &&
           qAbs(a.blue() - b.blue()) <= 24;
}

// Records every text the toast shows. A slow run (the sanitizer build) may only look after a toast has
// already faded, so the tests ask whether a text was shown, not whether it is on screen right now.
class ToastWatcher : public QObject {
public:
    bool shown(const QString& text) const { return texts.contains(text); }
    bool anyContains(const QString& part) const { return !texts.filter(part).isEmpty(); }
    void clear() { texts.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Paint || type == QEvent::Resize) &&
            watched->isWidgetType() && qstrcmp(watched->metaObject()->className(), "KxToolTip") == 0) {
            const QString text = static_cast<QLabel*>(watched)->text();
            if (!text.isEmpty() && !texts.contains(text))
                texts.append(text);
        }
        return false;
    }

private:
    QStringList texts;
};
ToastWatcher toasts;

// The plugin's exchanges with the server, as its log records them: "function call: CoinNoteMgr::<request>"
// when a request goes out, "[CoinNoteMgr::<handler>] code: N, Data: ..." when its answer (or failure) has
// been handled. The HTTP library calls each request's callback once, so every request gets exactly one
// answer record. A test names the request it is about to cause (next) and waits for that request's
// answer, never for "some answer": one left over from an earlier test must not pass for it. Requests of
// one kind are paired with answers of that kind in order, which holds while a test has at most one
// request of a kind on the way when it waits on one; between tests none is (see cleanup).
class ExchangeLedger {
public:
    struct Exchange {
        QString request;
        int ordinal = -1; // the request's place among the run's requests of its kind
    };
    struct Answer {
        int code = 0;
        QJsonObject reply; // the server's envelope; empty when the exchange failed
    };

    // From the log sink, on any thread.
    void record(const QString& text) {
        static const QRegularExpression call(QStringLiteral(R"(^function call: CoinNoteMgr::(\w+)$)"));
        static const QRegularExpression answer(
            QStringLiteral(R"(^\[CoinNoteMgr::(\w+)\] code: (-?\d+), Data: )"));
        std::lock_guard<std::mutex> lock(mutex);
        const QRegularExpressionMatch sent = call.match(text);
        if (sent.hasMatch()) {
            ++requests[sent.captured(1)];
            return;
        }
        const QRegularExpressionMatch handled = answer.match(text);
        if (handled.hasMatch() && handlers.contains(handled.captured(1))) {
            const QString data = text.mid(handled.capturedEnd());
            answers[handlers.value(handled.captured(1))].append(
                Answer{handled.captured(2).toInt(), QJsonDocument::fromJson(data.toUtf8()).object()});
        }
    }

    // The request of this kind that the plugin sends next; taken just before the action that sends it.
    Exchange next(const QString& request) const {
        std::lock_guard<std::mutex> lock(mutex);
        return Exchange{request, requests.value(request)};
    }

    bool answered(const Exchange& exchange) const {
        std::lock_guard<std::mutex> lock(mutex);
        return requests.value(exchange.request) > exchange.ordinal &&
               answers.value(exchange.request).size() > exchange.ordinal;
    }

    Answer answer(const Exchange& exchange) const {
        std::lock_guard<std::mutex> lock(mutex);
        return answers.value(exchange.request).value(exchange.ordinal);
    }

    // The kinds whose requests have not all been answered, for a failure message; empty when all have.
    QString unanswered() const {
        std::lock_guard<std::mutex> lock(mutex);
        QStringList open;
        for (auto it = requests.cbegin(); it != requests.cend(); ++it) {
            if (answers.value(it.key()).size() < it.value())
                open.append(QStringLiteral("%1 (%2 of %3 answered)")
                                .arg(it.key())
                                .arg(answers.value(it.key()).size())
                                .arg(it.value()));
        }
        return open.join(QStringLiteral(", "));
    }

private:
    const QHash<QString, QString> handlers{{"onGetConfigResult", "getConfig"},
                                           {"onGetAllCoinNoteResult", "getAllCoinNote"},
                                           {"onSetCoinNoteSwitchResult", "setCoinNoteSwitch"}};
    mutable std::mutex mutex;
    QHash<QString, int> requests;
    QHash<QString, QList<Answer>> answers;
};
ExchangeLedger exchanges;

const QString configRequest = QStringLiteral("getConfig");
const QString listRequest = QStringLiteral("getAllCoinNote");
const QString switchRequest = QStringLiteral("setCoinNoteSwitch");

} // namespace

class tst_E2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void openingWindowShowsSeededRowsWithTheirAvatars();
    void switchingOffAndOnChangesRoomAndConfirms();
    void switchingOnWithoutEnoughFansIsRefusedAndSwitchGoesBack();
    void confirmedDeleteRecallsMessageAndRowGoes();
    void forgedRecallRemovesNothing_data();
    void forgedRecallRemovesNothing();
    void viewerPinShowsNewRowWithoutClick();
    void resetRoomBringsTheSampleListBackWithoutAClick();
    void refusedBodyLeavesWarningAndWindowWorking_data();
    void refusedBodyLeavesWarningAndWindowWorking();
    void serverTroubleLeavesWindowUsableAndRows_data();
    void serverTroubleLeavesWindowUsableAndRows();
    void screenshotOptionSavesPictureOfHostWindow();
    void moduleThatCannotServeEndsHostWithError_data();
    void moduleThatCannotServeEndsHostWithError();

private:
    QStringList rowNames() const;
    QStringList serverNames() const;
    QWidget* row(int index) const;
    void confirmWhenAsked();
    bool drainRoom();
    int warningsWith(const QString& part);

    DevHostWindow* hostWindow = nullptr;
    DevSession* session = nullptr;
    SandboxServer* server = nullptr;
    QWidget* dialog = nullptr;
    QListView* list = nullptr;
    QAbstractButton* btnSwitch = nullptr;
    std::unique_ptr<LogCapture> log;
};

void tst_E2e::initTestCase() {
    qApp->installEventFilter(&toasts);
    log = std::make_unique<LogCapture>(
        [](const LogCapture::Record& record) { exchanges.record(QString::fromStdString(record.text)); });
    session = new DevSession;
    QString error;
    QVERIFY2(session->start(DevSession::Options{}, &error), qPrintable(error));
    server = session->server();
    QVERIFY(server);
    QCOMPARE(session->pluginHost()->pluginName(), QStringLiteral("付费留言"));
    // The host's own window, which initialises the plugin with itself as the parent.
    hostWindow = new DevHostWindow(session);
    hostWindow->show();
    dialog = hostWindow->findChild<QWidget*>(QStringLiteral("CoinNoteDlg"));
    QVERIFY(dialog);
    list = dialog->findChild<QListView*>(QStringLiteral("listWidget"));
    btnSwitch = dialog->findChild<QAbstractButton*>(QStringLiteral("btnSwitch"));
    QVERIFY(list && btnSwitch);
}

void tst_E2e::cleanupTestCase() {
    // The plugin deletes its dialog, a child of the host window, so it goes first.
    session->shutdown();
    delete hostWindow;
    delete session;
    log.reset();
}

void tst_E2e::init() {
    server->resetRoom();
    if (!server->isRunning())
        QVERIFY(server->start());
    log->clear();
    toasts.clear();
    // The rows of the previous opening are still there: this opening's own answers have to have arrived.
    const auto config = exchanges.next(configRequest);
    const auto rows = exchanges.next(listRequest);
    QVERIFY(session->pluginHost()->showWindow());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTRY_VERIFY(exchanges.answered(config));
    QCOMPARE(exchanges.answer(config).reply.value("body").toObject().value("switch").toInt(), 1);
    QTRY_VERIFY(exchanges.answered(rows));
    QCOMPARE(exchanges.answer(rows).code, 0);
    QTRY_COMPARE(rowNames(), serverNames());
    QVERIFY(btnSwitch->isChecked());
}

void tst_E2e::cleanup() {
    // Nothing of this test may reach the next one: what the room still had to announce has reached the
    // plugin, and every request the plugin sent has its answer.
    QVERIFY(drainRoom());
    QTRY_VERIFY2_WITH_TIMEOUT(exchanges.unanswered().isEmpty(), qPrintable(exchanges.unanswered()), 15000);
    session->pluginHost()->closeWindow();
    QTRY_VERIFY(!dialog->isVisible());
    QVERIFY(!session->pluginHost()->isWindowOpen());
    // The session's token, as the module reads it; it must appear in no log record and no toast.
    const auto* account = static_cast<Zentrin::Netrove::AccountInfo*>(
        Zentrin::Netrove::GetDllInstance()->createObject(Zentrin::Netrove::KindAccountInfo));
    QVERIFY(account);
    const QString token = account->getAccessToken();
    QVERIFY(token.size() >= 32);
    QVERIFY(!toasts.anyContains(token));
    for (const QString& text : log->texts()) {
        QVERIFY2(!text.contains(QLatin1String("Bearer")), qPrintable(text));
        QVERIFY2(!text.contains(token), "a log record carries the access token");
    }
}

QStringList tst_E2e::rowNames() const {
    // Read while the list may still be filling: a row without its widget yet reads as empty.
    QStringList names;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        const QWidget* rowWidget = list->indexWidget(list->model()->index(i, 0));
        const auto* name = rowWidget ? rowWidget->findChild<QLabel*>(QStringLiteral("lbUserName")) : nullptr;
        names.append(name ? name->text() : QString());
    }
    return names;
}

QStringList tst_E2e::serverNames() const {
    QStringList names;
    for (const SandboxMessage& message : server->messages())
        names.append(message.userName);
    return names;
}

QWidget* tst_E2e::row(int index) const {
    // As a person would: a row is reached once it is in view.
    list->scrollTo(list->model()->index(index, 0));
    return list->indexWidget(list->model()->index(index, 0));
}

void tst_E2e::confirmWhenAsked() {
    // The confirmation runs its own event loop, so it is answered from a timer inside that loop.
    auto* poll = new QTimer(this);
    poll->setInterval(20);
    connect(poll, &QTimer::timeout, this, [poll] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* confirm = window->findChild<QAbstractButton*>(QStringLiteral("btnConfirm"));
            if (window->isVisible() && confirm && confirm->isVisible()) {
                poll->stop();
                poll->deleteLater();
                confirm->click();
                return;
            }
        }
    });
    poll->start();
}

// Everything the room had queued for the plugin has been delivered once a marker sent now has arrived.
// A pin reaches the room through two queued steps (the sandbox's signal, then the announcement), hence two.
bool tst_E2e::drainRoom() {
    for (int round = 0; round < 2; ++round) {
        QSignalSpy announced(session->room(), &LiveRoom::sglAnnounced);
        session->room()->announce(QJsonObject{{"cmd", "onActivity"}});
        if (!QTest::qWaitFor([&announced] {
                return !announced.isEmpty() &&
                       announced.last().at(0).toJsonObject().value("cmd") == QLatin1String("onActivity");
            }))
            return false;
    }
    return true;
}

void tst_E2e::openingWindowShowsSeededRowsWithTheirAvatars() {
    QVERIFY(btnSwitch->isChecked());
    QCOMPARE(dialog->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->currentIndex(), 1);
    const QList<SandboxMessage> messages = server->messages();
    for (const SandboxMessage& message : messages)
        QTRY_VERIFY(QFileInfo(Screenshotter::avatarCacheFile(message.userId)).size() > 0);

    for (int i = 0; i < messages.size(); ++i) {
        auto* avatar = row(i)->findChild<QLabel*>(QStringLiteral("lbImg"));
        QVERIFY(avatar);
        const QColor expected = AvatarPainter::discColor(messages.at(i).userId);
        // Inside the disc and above the initial.
        QTRY_VERIFY2(
            near(avatar->grab().toImage().pixelColor(avatar->width() / 2, avatar->height() / 6), expected),
            qPrintable(messages.at(i).userName));
    }
}

void tst_E2e::switchingOffAndOnChangesRoomAndConfirms() {
    const auto off = exchanges.next(switchRequest);
    btnSwitch->click();
    QTRY_VERIFY(exchanges.answered(off));
    QCOMPARE(exchanges.answer(off).reply.value("code").toInt(-1), 0);
    QVERIFY(!server->switchOn());
    QTRY_VERIFY(toasts.shown(QStringLiteral("您已关闭付费留言")));
    QVERIFY(!btnSwitch->isChecked());

    const auto on = exchanges.next(switchRequest);
    btnSwitch->click();
    QTRY_VERIFY(exchanges.answered(on));
    QCOMPARE(exchanges.answer(on).reply.value("code").toInt(-1), 0);
    QVERIFY(server->switchOn());
    QTRY_VERIFY(toasts.shown(QStringLiteral("您已开启付费留言")));
    QVERIFY(btnSwitch->isChecked());
}

void tst_E2e::switchingOnWithoutEnoughFansIsRefusedAndSwitchGoesBack() {
    const auto off = exchanges.next(switchRequest);
    btnSwitch->click();
    QTRY_VERIFY(exchanges.answered(off));
    QCOMPARE(exchanges.answer(off).reply.value("code").toInt(-1), 0);
    QVERIFY(!server->switchOn());
    QTRY_VERIFY(toasts.shown(QStringLiteral("您已关闭付费留言")));
    QVERIFY(!btnSwitch->isChecked());

    server->setFanCount(SandboxServer::fanThreshold - 1);
    toasts.clear();
    const auto on = exchanges.next(switchRequest);
    btnSwitch->click();
    QTRY_VERIFY(exchanges.answered(on));
    QCOMPARE(exchanges.answer(on).reply.value("code").toInt(-1), 1001);
    QTRY_VERIFY(toasts.shown(QStringLiteral("粉丝数达到1000人才可以开启付费留言")));
    QTRY_VERIFY(!btnSwitch->isChecked());
    QVERIFY(!server->switchOn());
}

void tst_E2e::confirmedDeleteRecallsMessageAndRowGoes() {
    QSignalSpy recalled(session->room(), &LiveRoom::sglRecalled);
    const SandboxMessage target = server->messages().at(1);
    const auto rows = exchanges.next(listRequest);
    confirmWhenAsked();
    row(1)->findChild<QAbstractButton*>(QStringLiteral("btnDelete"))->click();
    QTRY_COMPARE(recalled.count(), 1);
    QCOMPARE(recalled.at(0).at(0).toString(), target.msgId);
    // The room announces the recall and the plugin asks for the list again.
    QTRY_VERIFY(exchanges.answered(rows));
    QCOMPARE(exchanges.answer(rows).code, 0);
    QTRY_COMPARE(rowNames(), serverNames());
    QCOMPARE(list->model()->rowCount(), 4);
    QVERIFY(!rowNames().contains(target.userName));
}

void tst_E2e::forgedRecallRemovesNothing_data() {
    QTest::addColumn<QJsonObject>("recall");

    // Anyone who can fire into the room but does not hold the streamer's token.
    QTest::addRow("wrong token") << QJsonObject{
        {"accessToken", "forged"}, {"cmd", "recallMsg"}, {"msgId", "m1001"}, {"msgType", 1}};
    QTest::addRow("no token") << QJsonObject{{"cmd", "recallMsg"}, {"msgId", "m1001"}, {"msgType", 1}};
}

void tst_E2e::forgedRecallRemovesNothing() {
    QFETCH(QJsonObject, recall);

    QSignalSpy refused(session->room(), &LiveRoom::sglRecallRefused);
    QSignalSpy announced(session->room(), &LiveRoom::sglAnnounced);
    auto param = std::make_shared<LiveToolEventParamCommon>();
    param->json.insert("msg", QString::fromUtf8(QJsonDocument(recall).toJson(QJsonDocument::Compact)));
    session->hub()->fireEvent(0, LiveRoom::hostCommandEvent, param, 2);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(server->messages().size(), 5);

    // Whatever the room would have announced arrives before this; nothing was, and nothing was asked.
    const auto rows = exchanges.next(listRequest);
    session->room()->announce(QJsonObject{{"cmd", "onActivity"}});
    QTRY_COMPARE(announced.count(), 1);
    QCOMPARE(exchanges.next(listRequest).ordinal, rows.ordinal);
    QCOMPARE(list->model()->rowCount(), 5);
    QCOMPARE(rowNames(), serverNames());
}

void tst_E2e::viewerPinShowsNewRowWithoutClick() {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server->baseUrl() + "/sandbox/pin"));
    request.setRawHeader("X-Sandbox-Client", "tst_e2e");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    const QJsonObject pin{
        {"user_id", 3001}, {"user_name", QStringLiteral("路人甲")}, {"msg", "hi"}, {"coins", 99}};
    const auto rows = exchanges.next(listRequest);
    QNetworkReply* reply = network.post(request, QJsonDocument(pin).toJson(QJsonDocument::Compact));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait());
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();

    QTRY_VERIFY(exchanges.answered(rows));
    QCOMPARE(exchanges.answer(rows).code, 0);
    QTRY_COMPARE(rowNames(), serverNames());
    QCOMPARE(list->model()->rowCount(), 6);
    QCOMPARE(rowNames().last(), QStringLiteral("路人甲"));
    QTRY_VERIFY(QFileInfo(Screenshotter::avatarCacheFile(3001)).size() > 0);
}

void tst_E2e::resetRoomBringsTheSampleListBackWithoutAClick() {
    const auto pinned = exchanges.next(listRequest);
    server->pin(3003, QStringLiteral("Dave"), QStringLiteral("soon gone"), 7);
    QTRY_VERIFY(exchanges.answered(pinned));
    QTRY_COMPARE(rowNames(), serverNames());
    QCOMPARE(list->model()->rowCount(), 6);

    auto* reset = hostWindow->findChild<QAbstractButton*>(QStringLiteral("btnResetRoom"));
    QVERIFY(reset);
    const auto afterReset = exchanges.next(listRequest);
    reset->click();
    QCOMPARE(server->messages().size(), 5);
    // The room announces the change, and the plugin's list follows it.
    QTRY_VERIFY(exchanges.answered(afterReset));
    QCOMPARE(exchanges.answer(afterReset).code, 0);
    QTRY_COMPARE(rowNames(), serverNames());
    QCOMPARE(list->model()->rowCount(), 5);
}

int tst_E2e::warningsWith(const QString& part) {
    return log->texts(kx::LoglevelWarning).filter(part).size();
}

void tst_E2e::refusedBodyLeavesWarningAndWindowWorking_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    // What a person may throw at the pin endpoint while the window is open: too much, the wrong type,
    // no JSON, a number past the coins' range.
    const QByteArray json = "application/json";
    QTest::addRow("body past the size limit")
        << json << QByteArray(4 * SandboxServer::maxBodyBytes, '{') << 413;
    QTest::addRow("plain text") << QByteArray("text/plain")
                                << QByteArray(R"({"user_id":7,"user_name":"a","msg":"b","coins":5})") << 415;
    QTest::addRow("not JSON") << json << QByteArray("user_id=7&coins=5") << 400;
    QTest::addRow("coins past the int range")
        << json << QByteArray(R"({"user_id":7,"user_name":"a","msg":"b","coins":4294967296})") << 400;
}

void tst_E2e::refusedBodyLeavesWarningAndWindowWorking() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    const QStringList before = rowNames();
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server->baseUrl() + "/sandbox/pin"));
    request.setRawHeader("X-Sandbox-Client", "tst_e2e");
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply* reply = network.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    QCOMPARE(answer.value("code").toInt(), status);
    QVERIFY(!answer.value("message").toString().isEmpty());
    QTRY_COMPARE(warningsWith(QStringLiteral("POST /sandbox/pin refused: HTTP %1").arg(status)), 1);
    QCOMPARE(rowNames(), before);

    // The window keeps working: a good pin after it becomes a row.
    const auto rows = exchanges.next(listRequest);
    server->pin(3004, QStringLiteral("Erin"), QStringLiteral("after the noise"), 3);
    QTRY_VERIFY(exchanges.answered(rows));
    QTRY_COMPARE(rowNames(), serverNames());
    QCOMPARE(rowNames().last(), QStringLiteral("Erin"));
    QCOMPARE(warningsWith(QStringLiteral("refused")), 1);
}

void tst_E2e::serverTroubleLeavesWindowUsableAndRows_data() {
    QTest::addColumn<QString>("trouble");

    // No answer at all, an answer after the module's 3000 ms limit, and an answer that is an error.
    QTest::addRow("server stopped") << QStringLiteral("stop");
    QTest::addRow("answer after the time limit") << QStringLiteral("slow");
    QTest::addRow("HTTP 500") << QStringLiteral("fail");
}

void tst_E2e::serverTroubleLeavesWindowUsableAndRows() {
    QFETCH(QString, trouble);

    const QStringList before = rowNames();
    if (trouble == QLatin1String("stop"))
        server->stop();
    else if (trouble == QLatin1String("slow"))
        server->setDelayMs(3500);
    else
        server->setFailing(true);

    // The pin is announced in the room, and the list the module then asks for does not come.
    const auto rows = exchanges.next(listRequest);
    server->pin(3002, QStringLiteral("Carol"), QStringLiteral("are you there?"), 5);
    QTRY_VERIFY_WITH_TIMEOUT(exchanges.answered(rows), 15000);
    QVERIFY(exchanges.answer(rows).code != 0);
    QCOMPARE(rowNames(), before);
    QVERIFY(dialog->isVisible());

    // Still usable: the switch moves; with no answer nothing says what the server did, and the switch says
    // so, on neither side, until a configuration answer (the next opening's here).
    const auto flip = exchanges.next(switchRequest);
    btnSwitch->click();
    QVERIFY(!btnSwitch->isChecked());
    QCOMPARE(rowNames(), before);
    // The switch request ends before the next test restores the server, which it could reach otherwise;
    // a slow server still carries the switch out late, so that is waited for too.
    QTRY_VERIFY_WITH_TIMEOUT(exchanges.answered(flip), 15000);
    QVERIFY(exchanges.answer(flip).code != 0);
    QVERIFY(!btnSwitch->isCheckable() && !btnSwitch->isChecked());
    QCOMPARE(btnSwitch->accessibleDescription(), QStringLiteral("状态未知"));
    if (trouble == QLatin1String("slow"))
        QTRY_VERIFY_WITH_TIMEOUT(!server->switchOn(), 10000);
}

void tst_E2e::screenshotOptionSavesPictureOfHostWindow() {
    const QString picture = privateEnvironment.tempDir().filePath(QStringLiteral("shot.png"));
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(DEVHOST_EXECUTABLE), {QStringLiteral("--screenshot"), picture});
    QVERIFY(host.waitForFinished(60000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);

    const QImage image(picture);
    QCOMPARE(image.size(), DevHostWindow::defaultSize);
    // The dark dialog lies over the middle of the light host window.
    QVERIFY(qGray(image.pixel(image.width() / 2, image.height() / 2)) <
            qGray(image.pixel(2, image.height() - 2)));
}

void tst_E2e::moduleThatCannotServeEndsHostWithError_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("message");

    QTest::addRow("no such file") << privateEnvironment.tempDir().filePath(QStringLiteral("missing.so"))
                                  << QStringLiteral("cannot load the plugin module");
    // Named as given, not as one of the other names the loader would try.
    QTest::addRow("no such file, relative to the working folder")
        << QStringLiteral("missing.so")
        << QStringLiteral("cannot load the plugin module missing.so: no such file");
    // A real shared library, but not a plugin module.
    QTest::addRow("no factory") << QStringLiteral(KXLOG2_LIBRARY)
                                << QStringLiteral("exports neither CreateInstance nor DllCreateInstance");
}

void tst_E2e::moduleThatCannotServeEndsHostWithError() {
    QFETCH(QString, module);
    QFETCH(QString, message);

    QProcess host;
    host.setWorkingDirectory(privateEnvironment.tempDir().path());
    host.start(QStringLiteral(DEVHOST_EXECUTABLE),
               {QStringLiteral("--module"), module, QStringLiteral("--screenshot"),
                privateEnvironment.tempDir().filePath(QStringLiteral("never.png"))});
    QVERIFY(host.waitForFinished(60000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QVERIFY(host.exitCode() != 0);
    const QString errors = QString::fromLocal8Bit(host.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("lib") + QFileInfo(module).fileName()), qPrintable(errors));
}

QTEST_MAIN(tst_E2e)
#include "tst_e2e.moc"
