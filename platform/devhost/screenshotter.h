#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class DevSession;
class QWidget;

// Takes the picture of --screenshot: once the plugin's window shows the sandbox's list with every avatar
// file downloaded, the dialog drawn centred over the host window.
class Screenshotter : public QObject {
    Q_OBJECT
public:
    Screenshotter(DevSession* session, QWidget* hostWindow, const QString& path, QObject* parent = nullptr);

    // The avatar file the plugin keeps for a payer.
    static QString avatarCacheFile(int userId);

    void start(int timeoutMs);

signals:
    void sglFinished(bool ok, const QString& error);

private:
    void sltCheck();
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
    bool done = false;
};
