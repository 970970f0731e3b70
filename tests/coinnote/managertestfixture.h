#pragma once

#include "coinnote.h"
#include "coinnotedlg.h"
#include "coinnotemgr.h"
#include "commonparam.h"
#include "fakeclock.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"
#include "httprequester.h"
#include "kxlog2.h"
#include "logcapture.h"
#include "privatetempdir.h"
#include "sharedtooltip.h"

#include "coinnotelist.h"
#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <string>

#include <sys/stat.h>

// The manager with its doubles and the helpers its tests share: each test of a part that goes through the
// manager end to end includes this once.

// tempDataDir is computed once per process, so the private temporary folder must be the temporary location
// before anything can ask for it: set before main runs, and so before the application object exists.
inline PrivateTempDir privateTemp;

inline const char* const managerSource = "live_tool/mainframe/livetoolplugins/coinnote/coinnotemgr.cpp";
inline const QString configPath = QStringLiteral("/quenzo/gappserv/paidMessage/getConfig");
inline const QString listPath = QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage");
inline const QString switchPath = QStringLiteral("/quenzo/gappserv/paidMessage/setSwitch");
inline const QString networkTip = QStringLiteral("网络异常，请稍后重试");
inline const QString configOn = QStringLiteral(R"({"code":0,"body":{"switch":1}})");
inline const QString configOff = QStringLiteral(R"({"code":0,"body":{"switch":0}})");

inline FakeNetrove& net() {
    return FakeNetrove::instance();
}

using LogRecord = LogCapture::Record;

// A manager with the plugin object behind it (for the closed signal and recalls), a recording hub, a host
// window and a signed-in user. The dialog is made only when a test asks for it.
class ManagerFixture {
public:
    explicit ManagerFixture(bool withDialog = true) {
        net().reset();
        net().setAccount(QStringLiteral("815"), QStringLiteral("token-815"));
        plugin->setEventHub(hub);
        plugin->addSignalHandler(
            1, [this](const std::shared_ptr<CommonParam>&, const QString&) { ++closedSignals; },
            QStringLiteral("host"));
        mgr = std::make_unique<CoinNoteMgr>(plugin.get());
        if (withDialog)
            mgr->initDialog(&window);
    }

    int requestsTo(const QString& path) const {
        int count = 0;
        for (const FakeNetrove::RequestCall& call : net().requests())
            count += call.path == path;
        return count;
    }
    // Answers the latest request sent to path.
    void answerLast(const QString& path, int code, const QString& data) {
        const QList<FakeNetrove::RequestCall> calls = net().requests();
        for (int i = calls.size() - 1; i >= 0; --i) {
            if (calls.at(i).path == path) {
                net().completeRequest(i, code, data);
                return;
            }
        }
        QFAIL(qPrintable("no request to " + path));
    }
    // The dialog the manager made in the host window, found as the host would; null without one.
    CoinNoteDlg* dialog() const { return window.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg")); }
    CoinNoteList* listWidget() const {
        return dialog()->findChild<CoinNoteList*>(QStringLiteral("listWidget"));
    }
    QAbstractButton* switchButton() const {
        return dialog()->findChild<QAbstractButton*>(QStringLiteral("btnSwitch"));
    }

    QWidget window;
    std::shared_ptr<FakeLiveEventHub> hub = std::make_shared<FakeLiveEventHub>();
    std::shared_ptr<CoinNote> plugin = std::make_shared<CoinNote>();
    int closedSignals = 0;
    LogCapture log;
    // The manager's pacing and recall clocks move only when a test says.
    FakeClock clock;
    std::unique_ptr<CoinNoteMgr> mgr;
};

inline QString toastText() {
    return sharedToolTip() ? sharedToolTip()->text() : QString();
}

inline QString readFixture(const QString& name) {
    QFile file(QStringLiteral(COINNOTE_TEST_SRCDIR "/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// A row's data is either the reply text itself or "file:" and the name of a fixture.
inline QString replyData(const QString& data) {
    return data.startsWith(QLatin1String("file:")) ? readFixture(data.mid(5)) : data;
}

inline QJsonValue json(const char* text) {
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

inline void verifyRecord(const LogRecord& record, int level, const QString& text) {
    QCOMPARE(QString::fromStdString(record.text), text);
    QCOMPARE(record.level, level);
    QCOMPARE(QString::fromStdString(record.file), QString::fromLatin1(managerSource));
    QCOMPARE(QString::fromStdString(record.function), QString());
    QVERIFY(record.line > 0);
}

// The permission bits of a folder itself (a link is not followed).
inline int modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

inline void clearToast() {
    if (KxToolTip* tip = sharedToolTip())
        tip->setText(QString());
}

// An answer of about `bytes` bytes in UTF-8: `head`, then `unit` as often as fits, then the closing `"}`.
inline QString paddedAnswer(const QString& head, const QString& unit, int bytes) {
    const int count = (bytes - head.toUtf8().size() - 2) / unit.toUtf8().size();
    return head + unit.repeated(count) + QStringLiteral("\"}");
}

// A successful list answer with one entry per id, in that order.
inline QString listOf(const QStringList& ids) {
    QJsonArray entries;
    for (const QString& id : ids)
        entries.append(QJsonObject{{QStringLiteral("msg_id"), id}, {QStringLiteral("msg"), id}});
    const QJsonObject body{{QStringLiteral("message_list"), entries}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("body"), body}})
            .toJson(QJsonDocument::Compact));
}

// A list long enough to be handled over several event-loop turns: `count` entries with the ids
// "<prefix>-0" onwards, each payer with a picture of its own.
inline QString longListOf(const QString& prefix, int count) {
    QJsonArray entries;
    for (int i = 0; i < count; ++i)
        entries.append(
            QJsonObject{{QStringLiteral("msg_id"), QStringLiteral("%1-%2").arg(prefix).arg(i)},
                        {QStringLiteral("msg"), QStringLiteral("message %1").arg(i)},
                        {QStringLiteral("user_id"), i + 1},
                        {QStringLiteral("user_img"), QStringLiteral("http://img.example/%1.png").arg(i)}});
    const QJsonObject body{{QStringLiteral("message_list"), entries}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("body"), body}})
            .toJson(QJsonDocument::Compact));
}
inline constexpr int longEntries = 3000;
// A long list's handling may take a while under the sanitizers.
inline constexpr int longWaitMs = 60000;

// List requests still waiting for their answer.
inline int pendingListRequests() {
    int count = 0;
    for (const FakeNetrove::RequestCall& call : net().requests())
        count += call.path == listPath && call.pending;
    return count;
}

inline QList<CoinNoteInfo> twoRecords() {
    CoinNoteInfo first;
    first.msgId = QStringLiteral("old-1");
    CoinNoteInfo second;
    second.msgId = QStringLiteral("old-2");
    return {first, second};
}
