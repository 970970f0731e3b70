#include "screenshotter.h"

#include "devsession.h"
#include "sandboxserver.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QWidget>

Screenshotter::Screenshotter(DevSession* devSession, QWidget* host, const QString& file, QObject* parent)
    : QObject(parent)
    , session(devSession)
    , hostWindow(host)
    , path(file) {
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, &Screenshotter::sltCheck);
}

QString Screenshotter::avatarCacheFile(int userId) {
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation) +
           QStringLiteral("/ZentrinTool/lotterData/%1.png").arg(userId);
}

void Screenshotter::start(int timeoutMs) {
    timeout = timeoutMs;
    clock.start();
    poll.start();
}

void Screenshotter::sltCheck() {
    if (done)
        return;
    QWidget* dialog = pluginDialog();
    if (dialog && isReady(dialog)) {
        poll.stop();
        // A couple of event-loop turns, so that the rows have laid out and repainted with their pictures.
        QTimer::singleShot(0, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (QWidget* shown = pluginDialog())
                    shoot(shown);
                else
                    finish(false, QStringLiteral("the plugin's window closed before the picture was taken"));
            });
        });
        return;
    }
    if (clock.elapsed() > timeout)
        finish(false, QStringLiteral("the plugin's window did not show the list and its avatars within %1 s")
                          .arg(timeout / 1000));
}

QWidget* Screenshotter::pluginDialog() const {
    const auto children = hostWindow->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child->isWindow() && child->isVisible() &&
            child->findChild<QListWidget*>(QStringLiteral("listWidget")))
            return child;
    }
    return nullptr;
}

bool Screenshotter::isReady(QWidget* dialog) const {
    const auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listWidget"));
    const auto* pages = dialog->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    if (!list || !pages)
        return false;
    SandboxServer* server = session->server();
    if (!server)
        return list->count() > 0 && pages->currentIndex() == 1;
    const QList<SandboxMessage> messages = server->messages();
    if (list->count() != messages.size() || pages->currentIndex() != (messages.isEmpty() ? 0 : 1))
        return false;
    for (const SandboxMessage& message : messages) {
        if (QFileInfo(avatarCacheFile(message.userId)).size() <= 0)
            return false;
    }
    return true;
}

void Screenshotter::shoot(QWidget* dialog) {
    QPixmap canvas = hostWindow->grab();
    const QPixmap window = dialog->grab();
    {
        QPainter painter(&canvas);
        const QSize canvasSize = canvas.size() / canvas.devicePixelRatio();
        const QSize windowSize = window.size() / window.devicePixelRatio();
        painter.drawPixmap((canvasSize.width() - windowSize.width()) / 2,
                           (canvasSize.height() - windowSize.height()) / 2, window);
    }
    if (!canvas.save(path, "PNG")) {
        finish(false, QStringLiteral("cannot write %1").arg(path));
        return;
    }
    finish(true, QString());
}

void Screenshotter::finish(bool ok, const QString& error) {
    if (done)
        return;
    done = true;
    poll.stop();
    emit sglFinished(ok, error);
}
