#include "fuzzfixture.h"

#include "coinnote.h"
#include "coinnotedlg.h"
#include "fakeclock.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"
#include "kxlog2.h"
#include "plugininitparam.h"
#include "privatetempdir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QListView>
#include <QStackedWidget>
#include <QWidget>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

// Millions of inputs would otherwise flood the output with Qt's warnings; a fatal message is a finding and
// must still be seen before the abort.
void quietMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg)
        std::fprintf(stderr, "FATAL: %s\n", text.toLocal8Bit().constData());
}

} // namespace

FuzzFixture& FuzzFixture::instance() {
    // Never destroyed: the process ends by exit() from the fuzzing engine, and Qt's objects must not be torn
    // down by static destructors in an unknown order.
    static FuzzFixture* fixture = new FuzzFixture;
    return *fixture;
}

FuzzFixture::FuzzFixture() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The avatar cache lives under the temporary location, which is read once per process: it must be a
    // private folder before anything asks for it. A static, so that the folder goes at exit although the
    // fixture never does.
    static PrivateTempDir tempDir;
    qInstallMessageHandler(quietMessageHandler);
    kx::setLogFile("/dev/null");
    kx::setLogSink({});

    static int argc = 1;
    static char arg0[] = "coinnote_fuzz";
    static char* argv[] = {arg0, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
    clock = std::make_unique<FakeClock>();
    hostWindow = std::make_unique<QWidget>();

    signIn();
    liveHub = std::make_shared<FakeLiveEventHub>();
    coinNote = std::make_shared<CoinNote>();
    coinNote->setEventHub(liveHub);
    PluginInitParam param;
    param.parentWidget = hostWindow.get();
    if (!coinNote->init(param))
        qFatal("FuzzFixture: init failed");
    // Shown once, so that the rows of every list are laid out and polished like in a visible window.
    coinNote->showWindow(QString());
    answerLastRequest(QByteArrayLiteral("{\"code\":0,\"body\":{\"switch\":0}}"));
    finishInput();
}

namespace {

// Found as the host would: the dialog in the host window, its parts by their object names.
template <typename T>
T& dialogPart(QWidget* hostWindow, const char* name) {
    QWidget* dialog = hostWindow->findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg"));
    T* part = dialog ? dialog->template findChild<T*>(QLatin1String(name)) : nullptr;
    if (!part)
        qFatal("FuzzFixture: the dialog has no %s", name);
    return *part;
}

} // namespace

QAbstractButton& FuzzFixture::switchButton() const {
    return dialogPart<QAbstractButton>(hostWindow.get(), "btnSwitch");
}

QListView& FuzzFixture::messageList() const {
    return dialogPart<QListView>(hostWindow.get(), "listWidget");
}

QStackedWidget& FuzzFixture::pages() const {
    return dialogPart<QStackedWidget>(hostWindow.get(), "stackedWidget");
}

bool FuzzFixture::readReply(const QByteArray& body, bool& ok, QJsonObject& reply) {
    QJsonParseError error{};
    // Decoded and encoded again, as the library hands the module a QString.
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(body).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    reply = document.object();
    const QJsonValue code = reply.value(QStringLiteral("code"));
    ok = code.isDouble() && code.toDouble() == 0;
    return true;
}

void FuzzFixture::check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "FuzzFixture: check failed: %s\n", what);
        std::abort();
    }
}

void FuzzFixture::askForList() {
    liveHub->deliverMessage(QStringLiteral("{\"cmd\":\"onRecallMsg\"}"));
    passAnnouncementPace();
}

void FuzzFixture::passAnnouncementPace() {
    clock->advance(250);
}

void FuzzFixture::makeSwitchKnown() {
    if (switchButton().isCheckable())
        return;
    coinNote->showWindow(QString());
    answerLastRequest(QByteArrayLiteral("{\"code\":0,\"body\":{\"switch\":0}}"));
    finishInput();
}

int FuzzFixture::requestCount() const {
    return FakeNetrove::instance().requests().size();
}

void FuzzFixture::answerLastRequest(const QByteArray& body) {
    FakeNetrove& net = FakeNetrove::instance();
    net.completeRequest(net.requests().size() - 1, 0, QString::fromUtf8(body));
}

void FuzzFixture::answerPendingRequests(int from, const QByteArray& body) {
    FakeNetrove& net = FakeNetrove::instance();
    // An answer may cause new requests; those are answered as well, up to the count seen before them, so
    // that a reply that always asks again cannot loop.
    const int end = net.requests().size();
    for (int i = from; i < end; ++i) {
        if (net.requests().at(i).pending)
            net.completeRequest(i, 0, QString::fromUtf8(body));
    }
}

void FuzzFixture::finishInput() {
    FakeNetrove& net = FakeNetrove::instance();
    // A failure may send what waited behind it; a few rounds end that too.
    for (int round = 0; round < 4 && net.pendingRequests() > 0; ++round) {
        const int end = net.requests().size();
        for (int i = 0; i < end; ++i) {
            if (net.requests().at(i).pending)
                net.completeRequest(i, -5, QString());
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // After every input: what an input allocates is then freed within it, and the engine's leak check,
    // which runs a full scan after any input that kept memory, stays quiet.
    FakeNetrove::instance().reset();
    signIn();
}

void FuzzFixture::signIn() {
    FakeNetrove::instance().setAccount(QStringLiteral("815"), QStringLiteral("fuzz-token"));
}

// The engine calls this once before the first input; the replay main does too.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzFixture::instance();
    return 0;
}
