/*
 * Waits on two sources at once and turns whichever settles first into one result signal. A 50 ms
 * timer looks for the plugin's dialog among the host window's children and, once its rows and
 * avatar files are complete, leads to the picture. A log sink picks the plugin's replies out of
 * its records and queues them to this object's thread, where a failed one ends the wait early.
 * Success, failure and timeout all pass through finish(), which lets just the first outcome out
 * and removes the sink.
 */
#include "screenshotter.h"

#include "avatarfolder.h"
#include "devsession.h"
#include "kxlog2.h"
#include "sandboxserver.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QWidget>

Screenshotter::Screenshotter(DevSession* devSession, QWidget* host, const QString& file, QObject* parent)
    : QObject(parent)
    , session(devSession)
    , hostWindow(host)
    , path(file) {
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, &Screenshotter::sltCheck);
}

namespace {

// The codes the HTTP library gives an exchange that got no answer, and what they mean here.
QString exchangeFailure(int code) {
    // Zero never gets here, as the caller takes it for an answered exchange. Positive codes are
    // HTTP statuses: 500 gives "HTTP 500", while an unlisted -9 gives "code -9".
    switch (code) {
    case -1:
        return QStringLiteral("the address is not a valid http(s) address");
    case -2:
        return QStringLiteral("connection refused (nothing listens there)");
    case -3:
        return QStringLiteral("host not found");
    case -4:
        return QStringLiteral("no answer within the plugin's time limit");
    case -5:
        return QStringLiteral("network error");
    default:
        return code > 0 ? QStringLiteral("HTTP %1").arg(code) : QStringLiteral("code %1").arg(code);
    }
}

} // namespace

// The sink holds a bare pointer to this object. setLogSink waits for a call in progress on another
// thread, so none can reach the object once it returns.
Screenshotter::~Screenshotter() {
    if (watching)
        kx::setLogSink({});
}

QString Screenshotter::avatarCacheFile(int userId) {
    // The plugin's own rule, so that a refused shared folder sends both to the same fallback.
    return avatarCacheFile(AvatarFolder::choose().dir, userId);
}

// No separator is added, so the folder must end with one: "/tmp/a/" and 7 give "/tmp/a/7.png".
QString Screenshotter::avatarCacheFile(const QString& folder, int userId) {
    return folder + QStringLiteral("%1.png").arg(userId);
}

void Screenshotter::start(int timeoutMs) {
    timeout = timeoutMs;
    clock.start();
    poll.start();
    // Every reply of the plugin's is one log record "[handler] code: N, Data: ..."; the sink may be called
    // on any thread, so the record is looked at on this one.
    watching = true;
    // The sink gets the bare message, without timestamp, level or escapes, which is why the
    // pattern can be anchored at its start.
    kx::setLogSink([this](const char*, int, int, const char*, const std::string& text) {
        static const QRegularExpression reply(QStringLiteral(
            R"(^\[CoinNoteMgr::(onGetConfigResult|onGetAllCoinNoteResult)\] code: (-?\d+), Data: )"));
        const QString record = QString::fromStdString(text);
        const QRegularExpressionMatch match = reply.match(record);
        if (!match.hasMatch())
            return;
        const QString handler = match.captured(1);
        const int code = match.captured(2).toInt();
        const QString data = record.mid(match.capturedEnd());
        // Queuing also keeps finish() from replacing the sink while that sink is still running.
        // Calls still queued when this object is destroyed are dropped.
        QMetaObject::invokeMethod(
            this, [this, handler, code, data] { sltPluginReply(handler, code, data); }, Qt::QueuedConnection);
    });
}

// Only bad news ends the wait here; after a good reply sltCheck() still has to see the finished
// window. The tests run from the exchange itself to the JSON, then the service's own code, then
// the switch.
void Screenshotter::sltPluginReply(const QString& handler, int code, const QString& data) {
    if (done)
        return;
    const bool config = handler == QLatin1String("onGetConfigResult");
    const QString request = config ? QStringLiteral("configuration request") : QStringLiteral("list request");
    if (code != 0) {
        finish(false, QStringLiteral("the plugin's %1 to %2 failed: %3")
                          .arg(request, session->serverUrl(), exchangeFailure(code)));
        return;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        // A long answer's record keeps only its start, which tells nothing; anything else is no answer.
        static const QRegularExpression cut(
            QStringLiteral(R"( \[answer cut here: \d+ characters in all\]$)"));
        // With a cut record the outcome stays open, and the poll or the timeout decides.
        if (!cut.match(data).hasMatch())
            finish(
                false,
                QStringLiteral("the server's answer to the plugin's %1 is not a JSON object").arg(request));
        return;
    }
    const QJsonObject reply = document.object();
    const QJsonValue replyCode = reply.value(QLatin1String("code"));
    // Compared as a double, so that 0.5 is not rounded to success. A string "0" counts as a
    // refusal too and is shown in quotes.
    if (!replyCode.isDouble() || replyCode.toDouble() != 0) {
        const QString message = reply.value(QLatin1String("message")).toString();
        const QString shownCode = replyCode.isDouble()   ? QString::number(replyCode.toDouble())
                                  : replyCode.isString() ? QStringLiteral("\"%1\"").arg(replyCode.toString())
                                                         : QStringLiteral("missing");
        finish(false,
               QStringLiteral("the server refused the plugin's %1 (code %2)%3")
                   .arg(request, shownCode, message.isEmpty() ? QString() : QStringLiteral(": ") + message));
        return;
    }
    // A missing body or switch reads as 0 and so counts as off.
    if (config && reply.value(QLatin1String("body")).toObject().value(QLatin1String("switch")).toInt() != 1)
        finish(false,
               QStringLiteral("the server has the paid-message switch off, so the plugin asks for no list"));
}

void Screenshotter::sltCheck() {
    if (done)
        return;
    QWidget* dialog = pluginDialog();
    if (dialog && isReady(dialog)) {
        // Stopped first, so that the next tick can neither schedule a second picture nor report a
        // timeout.
        poll.stop();
        // A couple of event-loop turns, so that the rows have laid out and repainted with their pictures.
        QTimer::singleShot(0, this, [this] {
            // The dialog is looked up again after the wait, because it may have been closed and
            // its old pointer left dangling.
            QTimer::singleShot(0, this, [this] {
                if (QWidget* shown = pluginDialog())
                    shoot(shown);
                else
                    finish(false, QStringLiteral("the plugin's window closed before the picture was taken"));
            });
        });
        return;
    }
    // Tested after readiness, so a window that is complete on a late tick still gets its picture.
    if (clock.elapsed() > timeout)
        finish(false, QStringLiteral("the plugin's window did not show the list and its avatars within %1 s")
                          .arg(timeout / 1000));
}

// The dialog is a window of its own although the host is its parent; the list's object name tells
// it from other dialogs.
QWidget* Screenshotter::pluginDialog() const {
    const auto children = hostWindow->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child->isWindow() && child->isVisible() &&
            child->findChild<QListView*>(QStringLiteral("listWidget")))
            return child;
    }
    return nullptr;
}

bool Screenshotter::isReady(QWidget* dialog) const {
    const auto* list = dialog->findChild<QListView*>(QStringLiteral("listWidget"));
    const auto* pages = dialog->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    if (!list || !pages)
        return false;
    SandboxServer* server = session->server();
    // Without a sandbox the expected messages are unknown, so one row on page 1 is enough and
    // avatars are not checked.
    if (!server)
        return list->model()->rowCount() > 0 && pages->currentIndex() == 1;
    const QList<SandboxMessage> messages = server->messages();
    // Three messages need three rows on page 1; an empty room needs no rows and page 0, and then
    // passes without any avatar.
    if (list->model()->rowCount() != messages.size() || pages->currentIndex() != (messages.isEmpty() ? 0 : 1))
        return false;
    // The folder is chosen once a check, not once a message.
    const QString folder = AvatarFolder::choose().dir;
    for (const SandboxMessage& message : messages) {
        // size() is 0 for a missing file as well as for an empty one.
        if (QFileInfo(avatarCacheFile(folder, message.userId)).size() <= 0)
            return false;
    }
    return true;
}

// Grabbing the host leaves out child windows, so the dialog is grabbed separately and painted in.
void Screenshotter::shoot(QWidget* dialog) {
    QPixmap canvas = hostWindow->grab();
    const QPixmap window = dialog->grab();
    {
        QPainter painter(&canvas);
        // Pixmap sizes are in device pixels but the painter works in logical ones. At ratio 2, a
        // 1600x1200 canvas counts as 800x600 and an 800x600 dialog as 400x300, which puts it at
        // (200, 150).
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

// The flag is set before the signal, so a slot that leads back here changes nothing. It is never
// cleared: each object serves one picture.
void Screenshotter::finish(bool ok, const QString& error) {
    if (done)
        return;
    done = true;
    poll.stop();
    if (watching) {
        kx::setLogSink({});
        watching = false;
    }
    emit sglFinished(ok, error);
}
