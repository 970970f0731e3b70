#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class DevSession;
class QWidget;

// Takes the picture of --screenshot: once the plugin's window shows the sandbox's list with every avatar
// file downloaded, the dialog drawn centred over the host window. A reply of the plugin's that means the
// list will not come (as its log records it) ends the wait at once, with the reason.
class Screenshotter : public QObject {
    Q_OBJECT
public:
    Screenshotter(DevSession* devSession, QWidget* host, const QString& file, QObject* parent = nullptr);
    ~Screenshotter() override;

    // The avatar file the plugin keeps for a payer.
    static QString avatarCacheFile(int userId);
    static QString avatarCacheFile(const QString& folder, int userId);

    // Starts watching; call it before the plugin's window opens, so that its first reply is seen.
    void start(int timeoutMs);

signals:
    void sglFinished(bool ok, const QString& error);

private:
    void sltCheck();
    void sltPluginReply(const QString& handler, int code, const QString& data);
    QWidget* pluginDialog() const;
    bool isReady(QWidget* dialog) const;
    void shoot(QWidget* dialog);
    void finish(bool ok, const QString& error);

    DevSession* session = nullptr;
    QWidget* hostWindow = nullptr;
    QString path;
    QTimer poll;
    QElapsedTimer clock;
    int timeout = 20000;
    bool watching = false;
    bool done = false;
};
