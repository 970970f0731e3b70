#pragma once

#include <QMainWindow>
#include <QSize>

class DevSession;
class QCloseEvent;
class QFormLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The development host's main window: parents the plugin's dialog, opens it from a button named after the
// plugin, and lets a developer change the sandbox room and pin a viewer's paid message.
class DevHostWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{900, 640};

    // Initialises the session's plugin with this window as its parent.
    explicit DevHostWindow(DevSession* session, QWidget* parent = nullptr);
    ~DevHostWindow() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildSandboxControls(QWidget* parent);
    // The sandbox's rows of the server box; returns its reset button.
    QPushButton* addSandboxRows(QWidget* box, QFormLayout* form);
    void connectSandboxControls(QPushButton* btnReset);
    QWidget* buildPinControls(QWidget* parent);
    void sltPluginButtonClicked();
    void sltWindowOpenChanged(bool open);
    void sltRoomChanged();
    void sltPin();

    DevSession* session = nullptr;
    QPushButton* btnPlugin = nullptr;
    QLabel* lbWindowState = nullptr;
    QLabel* lbServer = nullptr;
    QCheckBox* chkRunning = nullptr;
    QSpinBox* spinFans = nullptr;
    QLabel* lbEligible = nullptr;
    QSpinBox* spinDelay = nullptr;
    QCheckBox* chkFailing = nullptr;
    QLabel* lbSwitch = nullptr;
    QSpinBox* spinViewerId = nullptr;
    QLineEdit* editViewerName = nullptr;
    QLineEdit* editViewerMsg = nullptr;
    QSpinBox* spinViewerCoins = nullptr;
    QPlainTextEdit* roomLog = nullptr;
};
