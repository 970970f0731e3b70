/*
 * Builds the window from the session's parts and keeps its controls in step with them. A control's
 * change goes to the sandbox server, and the server's change signal leads back to one slot that
 * rewrites the controls from the server's state. The plugin button works the same way through the
 * plugin host. The session must have been started before the window is made, and must outlive it,
 * since the destructor still calls it.
 */
#include "devhostwindow.h"

#include "devsession.h"
#include "liveroom.h"
#include "pluginhost.h"
#include "sandboxserver.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

DevHostWindow::DevHostWindow(DevSession* devSession, QWidget* parent)
    : QMainWindow(parent)
    , session(devSession) {
    setWindowTitle(QStringLiteral("Live tool development host"));
    resize(defaultSize);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* pluginRow = new QHBoxLayout;
    btnPlugin = new QPushButton(session->pluginHost()->pluginName(), central);
    btnPlugin->setObjectName(QStringLiteral("btnPlugin"));
    // Checkable so that the pressed look can show whether the plugin's window is open.
    btnPlugin->setCheckable(true);
    btnPlugin->setMinimumWidth(160);
    lbWindowState = new QLabel(central);
    pluginRow->addWidget(btnPlugin);
    pluginRow->addWidget(lbWindowState, 1);
    layout->addLayout(pluginRow);

    auto* controls = new QHBoxLayout;
    controls->addWidget(buildSandboxControls(central), 1);
    controls->addWidget(buildPinControls(central), 1);
    layout->addLayout(controls);

    roomLog = new QPlainTextEdit(central);
    roomLog->setObjectName(QStringLiteral("roomLog"));
    roomLog->setReadOnly(true);
    // Beyond 500 lines the oldest are dropped, which bounds the memory of a long run.
    roomLog->setMaximumBlockCount(500);
    roomLog->setPlaceholderText(QStringLiteral("Live room traffic"));
    layout->addWidget(roomLog, 1);
    setCentralWidget(central);

    // Connected to clicked, not toggled: setChecked() in sltWindowOpenChanged() emits toggled,
    // which would open or close the window again.
    connect(btnPlugin, &QPushButton::clicked, this, &DevHostWindow::sltPluginButtonClicked);
    connect(session->pluginHost(), &PluginHost::sglWindowOpenChanged, this,
            &DevHostWindow::sltWindowOpenChanged);
    connect(session->room(), &LiveRoom::sglLog, roomLog, &QPlainTextEdit::appendPlainText);
    // With another server in use there is no sandbox to watch, so the slot runs only once, from
    // the end of this constructor.
    if (SandboxServer* server = session->server())
        connect(server, &SandboxServer::sglRoomChanged, this, &DevHostWindow::sltRoomChanged);

    // The signals are connected before the plugin is initialised, so a window change during init()
    // is not missed. The two calls after it fill in the starting state.
    session->pluginHost()->init(this);
    sltWindowOpenChanged(session->pluginHost()->isWindowOpen());
    sltRoomChanged();
}

DevHostWindow::~DevHostWindow() {
    // The plugin deletes its dialog itself; it must do so while this window, the dialog's parent, lives.
    session->shutdown();
}

void DevHostWindow::closeEvent(QCloseEvent* event) {
    // The plugin's dialog is a window of its own and would keep the application running.
    QMainWindow::closeEvent(event);
    // main() turns off quitting on the last closed window, so closing this one has to end the
    // event loop explicitly.
    QCoreApplication::quit();
}

QWidget* DevHostWindow::buildSandboxControls(QWidget* parent) {
    auto* box = new QGroupBox(QStringLiteral("Server"), parent);
    auto* form = new QFormLayout(box);
    // Made in both cases, because sltRoomChanged() writes the address even without a sandbox.
    lbServer = new QLabel(box);
    lbServer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Address"), lbServer);

    SandboxServer* server = session->server();
    // The sandbox widgets stay null on this path, so code that uses them must check the server
    // first.
    if (!server) {
        form->addRow(
            new QLabel(QStringLiteral("Another server is in use; the live room only reports what the "
                                      "plugin fires."),
                       box));
        return box;
    }
    // The rows must exist before they are connected, since connect() needs the widgets that
    // addSandboxRows() stores in the members.
    connectSandboxControls(addSandboxRows(box, form));
    return box;
}

QPushButton* DevHostWindow::addSandboxRows(QWidget* box, QFormLayout* form) {
    chkRunning = new QCheckBox(QStringLiteral("Running"), box);
    chkRunning->setObjectName(QStringLiteral("chkRunning"));
    form->addRow(QStringLiteral("Sandbox"), chkRunning);

    auto* fansRow = new QHBoxLayout;
    spinFans = new QSpinBox(box);
    spinFans->setObjectName(QStringLiteral("spinFans"));
    spinFans->setRange(0, 100000000);
    lbEligible = new QLabel(box);
    fansRow->addWidget(spinFans);
    fansRow->addWidget(lbEligible, 1);
    form->addRow(QStringLiteral("Fans"), fansRow);

    spinDelay = new QSpinBox(box);
    spinDelay->setObjectName(QStringLiteral("spinDelay"));
    spinDelay->setRange(0, 60000);
    spinDelay->setSingleStep(500);
    spinDelay->setSuffix(QStringLiteral(" ms"));
    form->addRow(QStringLiteral("Answer delay"), spinDelay);

    chkFailing = new QCheckBox(QStringLiteral("Answer HTTP 500"), box);
    chkFailing->setObjectName(QStringLiteral("chkFailing"));
    form->addRow(QStringLiteral("Failing"), chkFailing);

    lbSwitch = new QLabel(box);
    form->addRow(QStringLiteral("Paid messages"), lbSwitch);

    auto* btnReset = new QPushButton(QStringLiteral("Reset room"), box);
    btnReset->setObjectName(QStringLiteral("btnResetRoom"));
    form->addRow(QString(), btnReset);
    return btnReset;
}

// Called only when the session has a sandbox, so the lambdas use the server without a null check.
// They ask the session for it on each signal instead of keeping a pointer.
void DevHostWindow::connectSandboxControls(QPushButton* btnReset) {
    connect(chkRunning, &QCheckBox::toggled, this, [this](bool on) {
        SandboxServer* sandbox = session->server();
        if (on)
            sandbox->start();
        else
            sandbox->stop();
    });
    connect(spinFans, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int fans) { session->server()->setFanCount(fans); });
    connect(spinDelay, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int ms) { session->server()->setDelayMs(ms); });
    connect(chkFailing, &QCheckBox::toggled, this, [this](bool on) { session->server()->setFailing(on); });
    connect(btnReset, &QPushButton::clicked, this, [this] { session->resetRoom(); });
}

QWidget* DevHostWindow::buildPinControls(QWidget* parent) {
    auto* box = new QGroupBox(QStringLiteral("A viewer pins a paid message"), parent);
    auto* form = new QFormLayout(box);
    spinViewerId = new QSpinBox(box);
    // The upper bound is the largest int, which is the most a QSpinBox can hold.
    spinViewerId->setRange(1, 2147483647);
    // The range has to be set first: a spin box starts with a maximum of 99 and would cut 3001
    // down to that. The 100 coins below depend on the same order.
    spinViewerId->setValue(3001);
    editViewerName = new QLineEdit(QStringLiteral("路过的观众"), box);
    editViewerMsg = new QLineEdit(QStringLiteral("主播辛苦了，来杯奶茶 🧋"), box);
    spinViewerCoins = new QSpinBox(box);
    spinViewerCoins->setRange(1, 2147483647);
    spinViewerCoins->setValue(100);
    auto* btnPin = new QPushButton(QStringLiteral("Pin"), box);
    btnPin->setObjectName(QStringLiteral("btnPin"));
    form->addRow(QStringLiteral("User id"), spinViewerId);
    form->addRow(QStringLiteral("Name"), editViewerName);
    form->addRow(QStringLiteral("Message"), editViewerMsg);
    form->addRow(QStringLiteral("Coins"), spinViewerCoins);
    form->addRow(QString(), btnPin);
    // Disabling the box disables every field in it and the button, as there is no sandbox room to
    // pin to.
    box->setEnabled(session->server() != nullptr);
    connect(btnPin, &QPushButton::clicked, this, &DevHostWindow::sltPin);
    return box;
}

void DevHostWindow::sltPluginButtonClicked() {
    PluginHost* host = session->pluginHost();
    if (host->isWindowOpen())
        host->closeWindow();
    else
        host->showWindow();
    // The click has already flipped the checked state. Reading the real state back corrects it
    // when the window did not open or close: after a failed showWindow() the button goes from
    // checked to unchecked again.
    sltWindowOpenChanged(host->isWindowOpen());
}

void DevHostWindow::sltWindowOpenChanged(bool open) {
    btnPlugin->setChecked(open);
    lbWindowState->setText(open ? QStringLiteral("window open") : QStringLiteral("window closed"));
}

void DevHostWindow::sltRoomChanged() {
    // Runs on each room change and once from the constructor, and rewrites every sandbox control,
    // not just the one that changed.
    SandboxServer* server = session->server();
    lbServer->setText(session->serverUrl());
    if (!server)
        return;
    // The blockers last until the function returns. Without them setValue() and setChecked() would
    // emit, and the connected lambdas would write the values back to the server. That matters when
    // a value is outside a control's range: a fan count of 200000000 is shown as 100000000, and
    // must not be stored as that.
    const QSignalBlocker blockRunning(chkRunning);
    const QSignalBlocker blockFans(spinFans);
    const QSignalBlocker blockDelay(spinDelay);
    const QSignalBlocker blockFailing(chkFailing);
    chkRunning->setChecked(server->isRunning());
    spinFans->setValue(server->fanCount());
    // The threshold itself is enough: a count equal to it already reads as eligible.
    lbEligible->setText(server->fanCount() >= SandboxServer::fanThreshold
                            ? QStringLiteral("may switch on")
                            : QStringLiteral("may not switch on"));
    spinDelay->setValue(server->delayMs());
    chkFailing->setChecked(server->isFailing());
    lbSwitch->setText(server->switchOn() ? QStringLiteral("switched on") : QStringLiteral("switched off"));
}

void DevHostWindow::sltPin() {
    // Nothing in the form is reset afterwards, so another click pins the same values again.
    if (SandboxServer* server = session->server())
        server->pin(spinViewerId->value(), editViewerName->text(), editViewerMsg->text(),
                    spinViewerCoins->value());
}
