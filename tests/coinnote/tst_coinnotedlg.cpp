#include "coinnote.h"
#include "coinnotedlg.h"
#include "coinnoteinfo.h"
#include "coinnoteitemwdg.h"
#include "coinnotemgr.h"
#include "decodedgrab.h"
#include "fakeclock.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"
#include "kxpicbtn.h"
#include "kxroundimglabel.h"
#include "listprobe.h"
#include "msgdlg.h"
#include "namedpart.h"
#include "privatetempdir.h"
#include "rowid.h"
#include "sharedtooltip.h"

#include "coinnotelist.h"
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const QString switchPath = QStringLiteral("/quenzo/gappserv/paidMessage/setSwitch");
const QString configPath = QStringLiteral("/quenzo/gappserv/paidMessage/getConfig");
const QString listPath = QStringLiteral("/quenzo/gappserv/paidMessage/getStickyMessage");
constexpr int recallEvent = 15002;

enum class Exit { Confirm, Cancel, CloseButton, Escape };

QJsonObject entry(const QString& id, int userId, const QString& name, const QString& msg, int coins) {
    return QJsonObject{
        {QStringLiteral("msg_id"), id},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("user_name"), name},
        {QStringLiteral("user_img"), QStringLiteral("https://img.example.invalid/%1.png").arg(userId)},
        {QStringLiteral("msg"), msg},
        {QStringLiteral("coins"), coins}};
}

// Messages "m-0" … of payers 0 … with texts of their own: a list long enough to scroll.
QJsonArray numberedEntries(int count) {
    QJsonArray entries;
    for (int i = 0; i < count; ++i)
        entries.append(entry(QStringLiteral("m-%1").arg(i), i, QStringLiteral("v%1").arg(i),
                             QStringLiteral("t%1").arg(i), i));
    return entries;
}

QString listReply(const QJsonArray& entries) {
    const QJsonObject reply{{QStringLiteral("code"), 0},
                            {QStringLiteral("body"), QJsonObject{{QStringLiteral("message_list"), entries}}}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

QByteArray avatarPng(const QColor& colour) {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(QRect(20, 14, 24, 24));
    painter.drawArc(QRect(10, 40, 44, 40), 0, 180 * 16);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString toastText() {
    return sharedToolTip() ? sharedToolTip()->text() : QString();
}

// Runs act once ready() holds, polling on a 0 ms timer so that it also runs inside a modal loop. Gives up
// after many ticks and acts anyway, so that a failing test ends instead of hanging in the modal run.
void pollThen(QObject* context, const std::function<bool()>& ready, const std::function<void()>& act) {
    auto* poll = new QTimer(context);
    poll->setInterval(0);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, context, [poll, ticks, ready, act]() {
        if (!ready() && ++*ticks < 100000)
            return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start();
}

// The dialog's delete confirmation, or null before the first delete request.
MsgDlg* confirmationOf(CoinNoteDlg* dlg) {
    return dlg->findChild<MsgDlg*>(QStringLiteral("MsgDlg"));
}

void whenConfirmationShows(CoinNoteDlg* dlg, const std::function<void(MsgDlg*)>& act) {
    pollThen(
        dlg, [dlg]() { return confirmationOf(dlg) && confirmationOf(dlg)->isVisible(); },
        [dlg, act]() {
            if (MsgDlg* msg = confirmationOf(dlg))
                act(msg);
        });
}

void leave(MsgDlg* msg, Exit exit) {
    switch (exit) {
    case Exit::Confirm:
        namedPart<QPushButton>(msg, "btnConfirm")->click();
        break;
    case Exit::Cancel:
        namedPart<QPushButton>(msg, "btnCancel")->click();
        break;
    case Exit::CloseButton:
        namedPart<KxPicBtn>(msg, "btnClose")->click();
        break;
    case Exit::Escape:
        QTest::keyClick(msg, Qt::Key_Escape);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Exit)

// The window the way the host gets it: a host window, the plugin object with a fake hub, initialised, and
// the dialog its manager made. The server is the fake HTTP library; replies come when a test gives them.
class Window {
public:
    Window() {
        FakeNetrove::instance().reset();
        FakeNetrove::instance().setAccount(QStringLiteral("4242"), QStringLiteral("token-4242"));
        if (KxToolTip* tip = sharedToolTip())
            tip->clear();
        plugin.setEventHub(hub);
        plugin.addSignalHandler(
            1,
            [this](const std::shared_ptr<CommonParam>&, const QString&) {
                ++closedSignals;
                visibleAtClose = dlg && dlg->isVisible();
            },
            QStringLiteral("host"));
        PluginInitParam param;
        param.parentWidget = &host;
        plugin.init(param);
        dlg = host.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg"));
    }
    ~Window() { plugin.uninit(); }

    template <typename T>
    T* part(const char* name) const {
        return namedPart<T>(dlg, name);
    }
    KxPicBtn* switchButton() const { return part<KxPicBtn>("btnSwitch"); }
    QStackedWidget* pages() const { return part<QStackedWidget>("stackedWidget"); }
    CoinNoteList* list() const { return part<CoinNoteList>("listWidget"); }
    CoinNoteItemWdg* row(int index) const { return rowOf(list(), index); }
    QList<QPair<int, CoinNoteItemWdg*>> visibleItems() const { return visibleItemsOf(list()); }
    int liveRows() const { return liveRowsUnder(dlg); }

    QList<int> requestsTo(const QString& path) const {
        QList<int> indexes;
        const QList<FakeNetrove::RequestCall> calls = FakeNetrove::instance().requests();
        for (int i = 0; i < calls.size(); ++i)
            if (calls.at(i).path == path)
                indexes.append(i);
        return indexes;
    }
    void answerLast(const QString& path, const QString& data) {
        const QList<int> indexes = requestsTo(path);
        QVERIFY(!indexes.isEmpty());
        FakeNetrove::instance().completeRequest(indexes.last(), 0, data);
    }

    // The message ids of the recall commands sent into the live room, in order.
    QStringList recalledIds() const {
        QStringList ids;
        for (int i = 0; i < hub->fires.size(); ++i) {
            if (hub->fires.at(i).eventId != recallEvent)
                continue;
            const QJsonObject command = QJsonDocument::fromJson(hub->firedMessage(i).toUtf8()).object();
            if (command.value(QStringLiteral("cmd")).toString() == QLatin1String("recallMsg"))
                ids.append(command.value(QStringLiteral("msgId")).toString());
        }
        return ids;
    }

    QWidget host;
    std::shared_ptr<FakeLiveEventHub> hub = std::make_shared<FakeLiveEventHub>();
    CoinNote plugin;
    CoinNoteDlg* dlg = nullptr;
    int closedSignals = 0;
    bool visibleAtClose = false;
};

class tst_CoinNoteDlg : public QObject {
    Q_OBJECT

private slots:
    void emptyListLeavesNoRows_data();
    void emptyListLeavesNoRows();
    void refillShowsOneRowPerRecordInOrder();
    void switchClickSendsTheNewState();
    void setSwitchCheckedSendsNothingAndShowsNoToast_data();
    void setSwitchCheckedSendsNothingAndShowsNoToast();
    void switchAnswerConfirmsOrRestores_data();
    void switchAnswerConfirmsOrRestores();
    void switchAnswersLeaveTheServersState_data();
    void switchAnswersLeaveTheServersState();
    void everyWayOfClosingNotifiesTheHost_data();
    void everyWayOfClosingNotifiesTheHost();
    void onlyConfirmSendsTheRecall_data();
    void onlyConfirmSendsTheRecall();
    void oneConfirmationServesEveryDelete();
    void refillDuringConfirmationKeepsRecall();
    void hoveringTheSwitchKeepsItsPicture();
    void unknownSwitchLooksNeitherOnNorOff();
    void dialogIsPicturedWithRowsAndEmpty();

    void rowFarDownRecallsItsOwnMessage();
    void recallMarksItsRowUntilAListDecides();
    void emptyPageSaysWhatIsKnown_data();
    void emptyPageSaysWhatIsKnown();
    void closingTheWindowRejectsAnOpenConfirmation_data();
    void closingTheWindowRejectsAnOpenConfirmation();
    void controlsTellAssistiveTechnologyWhatTheyAre();
    void summaryFollowsEveryList();
    void dialogSlotsAreTheThreeOfTheDesign();
    void firstOpeningLooksTheSameHoweverSoonItComes_data();
    void firstOpeningLooksTheSameHoweverSoonItComes();
    void reopeningPaintsTheWindowOnce();

private:
    // The avatar cache lives under the temporary location; keep it in a folder of this run.
    PrivateTempDir tempDir;
};

void tst_CoinNoteDlg::emptyListLeavesNoRows_data() {
    QTest::addColumn<int>("rowsBefore");

    // Fresh, and emptied after rows: both end on the empty page with nothing left behind.
    QTest::addRow("never filled") << 0;
    QTest::addRow("emptied after rows") << 3;
}

void tst_CoinNoteDlg::emptyListLeavesNoRows() {
    QFETCH(int, rowsBefore);

    Window w;
    QList<CoinNoteInfo> records;
    for (int i = 0; i < rowsBefore; ++i)
        records.append(record(QString::number(i), QStringLiteral("viewer"), QStringLiteral("hi"), i));
    if (rowsBefore > 0) {
        w.dlg->setMessageList(records);
        QCOMPARE(w.pages()->currentIndex(), 1);
    }

    w.dlg->setMessageList({});
    QCOMPARE(w.pages()->currentIndex(), 0);
    QCOMPARE(w.list()->count(), 0);
    // Rows put aside for reuse are hidden: none shows.
    QTRY_COMPARE(w.liveRows(), 0);
}

void tst_CoinNoteDlg::refillShowsOneRowPerRecordInOrder() {
    Window w;
    // A duplicate id stays a row of its own: the window shows what the server listed.
    const QList<CoinNoteInfo> records{
        record(QStringLiteral("a"), QStringLiteral("Ann"), QStringLiteral("first"), 10),
        record(QStringLiteral("b"), QStringLiteral("Bo"), QStringLiteral("second ").repeated(60), 20),
        record(QStringLiteral("a"), QStringLiteral("Cy"), QStringLiteral("third"), 30)};

    for (int fill = 0; fill < 3; ++fill) {
        w.dlg->setMessageList(records);
        QCOMPARE(w.pages()->currentIndex(), 1);
        QCOMPARE(w.list()->count(), records.size());
        for (int i = 0; i < records.size(); ++i) {
            CoinNoteItemWdg* row = w.row(i);
            QVERIFY(row);
            QCOMPARE(idOfRow(row), records.at(i).msgId);
            QCOMPARE(namedPart<QLabel>(row, "lbUserName")->text(), records.at(i).userName);
            QCOMPARE(w.list()->model()->index(i, 0).data(Qt::SizeHintRole).toSize(),
                     QSize(390, row->height()));
        }
    }
    QVERIFY(w.row(1)->height() > w.row(0)->height());
    QTRY_COMPARE(w.liveRows(), records.size());
}

void tst_CoinNoteDlg::switchClickSendsTheNewState() {
    Window w;
    KxPicBtn* sw = w.switchButton();

    sw->click();
    QVERIFY(sw->isChecked());
    sw->click();
    QVERIFY(!sw->isChecked());

    const QList<int> sent = w.requestsTo(switchPath);
    QCOMPARE(sent.size(), 2);
    const QList<FakeNetrove::RequestCall> calls = FakeNetrove::instance().requests();
    QCOMPARE(calls.at(sent.at(0)).params.value(QStringLiteral("switch")).toInt(), 1);
    QCOMPARE(calls.at(sent.at(1)).params.value(QStringLiteral("switch")).toInt(), 0);
}

void tst_CoinNoteDlg::setSwitchCheckedSendsNothingAndShowsNoToast_data() {
    QTest::addColumn<bool>("on");
    QTest::addRow("on") << true;
    QTest::addRow("off after on") << false;
}

void tst_CoinNoteDlg::setSwitchCheckedSendsNothingAndShowsNoToast() {
    QFETCH(bool, on);

    Window w;
    w.dlg->setSwitchChecked(!on);
    w.dlg->setSwitchChecked(on);

    QCOMPARE(w.switchButton()->isChecked(), on);
    QVERIFY(FakeNetrove::instance().requests().isEmpty());
    QCOMPARE(toastText(), QString());
}

void tst_CoinNoteDlg::switchAnswerConfirmsOrRestores_data() {
    QTest::addColumn<bool>("onBefore");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("onAfter");
    QTest::addColumn<QString>("toast");

    // Both directions accepted, and refusals with and without the server's reason: the dialog's own toast
    // comes only with success; a refusal shows the server's text, if any, and puts the switch back.
    QTest::addRow("switched on") << false << QStringLiteral("{\"code\":0}") << true
                                 << QStringLiteral("您已开启付费留言");
    QTest::addRow("switched off") << true << QStringLiteral("{\"code\":0}") << false
                                  << QStringLiteral("您已关闭付费留言");
    QTest::addRow("on refused with reason")
        << false << QStringLiteral("{\"code\":1,\"message\":\"粉丝数不足\"}") << false
        << QStringLiteral("粉丝数不足");
    QTest::addRow("off refused silently") << true << QStringLiteral("{\"code\":7}") << true << QString();
}

void tst_CoinNoteDlg::switchAnswerConfirmsOrRestores() {
    QFETCH(bool, onBefore);
    QFETCH(QString, reply);
    QFETCH(bool, onAfter);
    QFETCH(QString, toast);

    Window w;
    w.dlg->setSwitchChecked(onBefore);
    w.switchButton()->click();
    QCOMPARE(w.switchButton()->isChecked(), !onBefore);

    w.answerLast(switchPath, reply);
    QCOMPARE(w.switchButton()->isChecked(), onAfter);
    QCOMPARE(toastText(), toast);
}

// Two clicks in flight (on, then off) and their answers in either order: the switch shows the latest click
// until its answer comes, and then what the server is known to have; an earlier answer never moves it.
void tst_CoinNoteDlg::switchAnswersLeaveTheServersState_data() {
    QTest::addColumn<bool>("firstOk");
    QTest::addColumn<bool>("secondOk");
    QTest::addColumn<bool>("secondAnsweredFirst");
    QTest::addColumn<bool>("onAfter");
    QTest::addColumn<QString>("toast");

    QTest::addRow("both refused") << false << false << false << false << QString();
    QTest::addRow("both refused, out of order") << false << false << true << false << QString();
    QTest::addRow("on refused, off accepted")
        << false << true << false << false << QStringLiteral("您已关闭付费留言");
    QTest::addRow("on accepted, off refused") << true << false << false << true << QString();
    QTest::addRow("off refused, then on accepted") << true << false << true << true << QString();
    QTest::addRow("both accepted, out of order")
        << true << true << true << false << QStringLiteral("您已关闭付费留言");
}

void tst_CoinNoteDlg::switchAnswersLeaveTheServersState() {
    QFETCH(bool, firstOk);
    QFETCH(bool, secondOk);
    QFETCH(bool, secondAnsweredFirst);

    Window w;
    KxPicBtn* sw = w.switchButton();
    sw->click();
    sw->click();
    const QList<int> sent = w.requestsTo(switchPath);
    QCOMPARE(sent.size(), 2);
    QVERIFY(!sw->isChecked());

    const QString accepted = QStringLiteral("{\"code\":0}");
    const QString refused = QStringLiteral("{\"code\":1}");
    const auto answer = [&](int which) {
        const bool ok = which == 0 ? firstOk : secondOk;
        FakeNetrove::instance().completeRequest(sent.at(which), 0, ok ? accepted : refused);
    };
    if (secondAnsweredFirst) {
        answer(1);
        answer(0);
    } else {
        answer(0);
        QCOMPARE(sw->isChecked(), false); // the second click still stands
        answer(1);
    }
    QTEST(sw->isChecked(), "onAfter");
    if (!secondAnsweredFirst)
        QTEST(toastText(), "toast");
}

// Escape hides the window as the close button does, so the host must hear of it too, or its button would
// still show the window open.
void tst_CoinNoteDlg::everyWayOfClosingNotifiesTheHost_data() {
    QTest::addColumn<bool>("useCloseButton");
    QTest::addColumn<int>("notified");

    QTest::addRow("close button") << true << 1;
    QTest::addRow("escape") << false << 1;
}

void tst_CoinNoteDlg::everyWayOfClosingNotifiesTheHost() {
    QFETCH(bool, useCloseButton);
    QFETCH(int, notified);

    Window w;
    w.plugin.showWindow(QString());
    QVERIFY(QTest::qWaitForWindowExposed(w.dlg));

    if (useCloseButton)
        QTest::mouseClick(w.part<KxPicBtn>("btnClose"), Qt::LeftButton);
    else
        QTest::keyClick(w.dlg, Qt::Key_Escape);

    QVERIFY(!w.dlg->isVisible());
    QCOMPARE(w.closedSignals, notified);
    // The host hears of the close only once the window is already gone.
    QVERIFY(!w.visibleAtClose);
}

void tst_CoinNoteDlg::onlyConfirmSendsTheRecall_data() {
    QTest::addColumn<Exit>("exit");
    QTest::addColumn<bool>("recalled");

    // Every way out of the confirmation; only one of them may delete.
    QTest::addRow("confirm") << Exit::Confirm << true;
    QTest::addRow("cancel") << Exit::Cancel << false;
    QTest::addRow("close button") << Exit::CloseButton << false;
    QTest::addRow("escape") << Exit::Escape << false;
}

void tst_CoinNoteDlg::onlyConfirmSendsTheRecall() {
    QFETCH(Exit, exit);
    QFETCH(bool, recalled);

    Window w;
    w.dlg->setMessageList({record(QStringLiteral("m-7"), QStringLiteral("Ann"), QStringLiteral("hi"), 5)});
    bool answered = false;
    whenConfirmationShows(w.dlg, [exit, &answered](MsgDlg* msg) {
        leave(msg, exit);
        answered = true;
    });
    namedPart<KxPicBtn>(w.row(0), "btnDelete")->click();
    // The confirmation runs from the event loop, after the click has returned.
    QTRY_VERIFY(answered);

    QVERIFY(confirmationOf(w.dlg));
    QVERIFY(!confirmationOf(w.dlg)->isVisible());
    QCOMPARE(w.recalledIds(), recalled ? QStringList{QStringLiteral("m-7")} : QStringList());
    // The row stays until a new list leaves it out.
    QCOMPARE(w.list()->count(), 1);
}

void tst_CoinNoteDlg::oneConfirmationServesEveryDelete() {
    Window w;
    w.dlg->setMessageList({record(QStringLiteral("m-1"), QStringLiteral("Ann"), QStringLiteral("hi"), 5),
                           record(QStringLiteral("m-2"), QStringLiteral("Bo"), QStringLiteral("yo"), 6)});
    QList<MsgDlg*> seen;
    for (int i = 0; i < 2; ++i) {
        whenConfirmationShows(w.dlg, [&seen](MsgDlg* msg) {
            seen.append(msg);
            leave(msg, Exit::Cancel);
        });
        namedPart<KxPicBtn>(w.row(i), "btnDelete")->click();
        QTRY_COMPARE(seen.size(), i + 1);
    }
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0), seen.at(1));
    QCOMPARE(seen.at(0)->parent(), w.dlg);
    QCOMPARE(w.dlg->findChildren<MsgDlg*>().size(), 1);
}

// The list changes under an open confirmation: the clicked row is given to another record, or its record is
// recalled by someone else. The confirmation still recalls the message that was clicked, never the record
// the row shows now.
void tst_CoinNoteDlg::refillDuringConfirmationKeepsRecall() {
    // The announcement's refresh goes out at its pace, on this clock.
    FakeClock clock;
    Window w;
    const QJsonArray entries{entry(QStringLiteral("m-1"), 1, QStringLiteral("Ann"), QStringLiteral("hi"), 5),
                             entry(QStringLiteral("m-2"), 2, QStringLiteral("Bo"), QStringLiteral("yo"), 6)};
    const QJsonArray changed{entry(QStringLiteral("m-3"), 3, QStringLiteral("Cy"), QStringLiteral("new"), 7),
                             entry(QStringLiteral("m-1"), 1, QStringLiteral("Ann"), QStringLiteral("hi"), 5)};
    w.plugin.showWindow(QString());
    w.answerLast(configPath, QStringLiteral("{\"code\":0,\"body\":{\"switch\":1}}"));
    w.answerLast(listPath, listReply(entries));
    QCOMPARE(w.list()->count(), 2);

    QPointer<CoinNoteItemWdg> clicked = w.row(1);
    bool refilledWhileOpen = false;
    whenConfirmationShows(w.dlg, [&](MsgDlg* msg) {
        // The room announces another recall and the new list arrives while the streamer still decides.
        w.hub->deliverMessage(QStringLiteral("{\"cmd\":\"onRecallMsg\"}"));
        clock.advance(250);
        w.answerLast(listPath, listReply(changed));
        refilledWhileOpen = msg->isVisible() && w.list()->count() == 2 &&
                            namedPart<QLabel>(w.row(0), "lbMsg")->text() == QLatin1String("new");
        // Let the event loop run, so that whatever the refill left for later happens before the answer.
        auto turns = std::make_shared<int>(0);
        pollThen(
            msg, [turns]() { return ++*turns > 5; }, [msg]() { leave(msg, Exit::Confirm); });
    });
    namedPart<KxPicBtn>(clicked, "btnDelete")->click();

    QTRY_VERIFY(refilledWhileOpen);
    QTRY_COMPARE(w.recalledIds(), QStringList{QStringLiteral("m-2")});
    QCOMPARE(w.list()->count(), 2);
    QTRY_COMPARE(w.liveRows(), 2);
}

void tst_CoinNoteDlg::hoveringTheSwitchKeepsItsPicture() {
    Window w;
    w.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.dlg));
    KxPicBtn* sw = w.switchButton();

    QImage plain[2];
    for (bool on : {false, true}) {
        w.dlg->setSwitchChecked(on);
        QEvent leaveEvent(QEvent::Leave);
        QApplication::sendEvent(sw, &leaveEvent);
        plain[on] = sw->grab().toImage();

        QEvent enterEvent(QEvent::Enter);
        QApplication::sendEvent(sw, &enterEvent);
        QCOMPARE(sw->currentState(), on ? int(KxPicBtn::CheckedHover) : int(KxPicBtn::Hover));
        QCOMPARE(sw->grab().toImage(), plain[on]);
    }
    // The comparison means something only if the two states do look different.
    QVERIFY(plain[0] != plain[1]);
}

// From an opening until the configuration answer the switch has a look of its own, drawn where it always
// is: a grey track with the knob in the middle, neither the on picture nor the off one, with "状态未知"
// beside it; hovering keeps it, and the answer brings back the look of the state it tells.
void tst_CoinNoteDlg::unknownSwitchLooksNeitherOnNorOff() {
    Window w;
    w.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.dlg));
    KxPicBtn* sw = w.switchButton();
    const QRect place = sw->geometry();
    const auto look = [&w, sw]() {
        return w.dlg->grab(QRect(sw->mapTo(w.dlg, QPoint(0, 0)), sw->size())).toImage();
    };
    const auto apart = [](const QColor& a, const QColor& b) {
        return qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
    };
    w.dlg->setSwitchChecked(true);
    const QImage on = look();
    w.dlg->setSwitchChecked(false);
    const QImage off = look();

    w.plugin.showWindow(QString());
    const QImage unknown = look();

    // The track's two ends: the blue track and the knob when on, the knob and the bare track when off. The
    // unknown's ends are alike, and unlike either.
    const int y = unknown.height() / 2;
    const QPoint left(4, y);
    const QPoint right(unknown.width() - 5, y);
    for (const QPoint& at : {left, right}) {
        QVERIFY2(apart(unknown.pixelColor(at), on.pixelColor(at)) > 30,
                 qPrintable(unknown.pixelColor(at).name()));
        QVERIFY2(apart(unknown.pixelColor(at), off.pixelColor(at)) > 30,
                 qPrintable(unknown.pixelColor(at).name()));
    }
    QVERIFY(apart(unknown.pixelColor(left), unknown.pixelColor(right)) < 8);
    QVERIFY(apart(on.pixelColor(left), on.pixelColor(right)) > 30);
    QVERIFY(apart(off.pixelColor(left), off.pixelColor(right)) > 30);
    // The knob in the middle is lighter than the track; no colour of the on track anywhere.
    QVERIFY(unknown.pixelColor(unknown.width() / 2, y - 6).lightness() >
            unknown.pixelColor(left).lightness() + 30);
    const QColor blue = on.pixelColor(left);
    for (int x = 0; x < unknown.width(); ++x)
        QVERIFY(apart(unknown.pixelColor(x, y), blue) > 30);
    QCOMPARE(sw->geometry(), place);

    QEvent enterEvent(QEvent::Enter);
    QApplication::sendEvent(sw, &enterEvent);
    QCOMPARE(look(), unknown);
    QEvent leaveEvent(QEvent::Leave);
    QApplication::sendEvent(sw, &leaveEvent);

    auto* said = w.part<QLabel>("lbSwitchState");
    QVERIFY(said->isVisible());
    QCOMPARE(said->text(), QStringLiteral("状态未知"));
    QVERIFY(said->geometry().right() < place.left());
    QVERIFY(said->geometry().intersects(QRect(0, place.top(), place.left(), place.height())));

    w.answerLast(configPath, QStringLiteral("{\"code\":0,\"body\":{\"switch\":1}}"));
    QVERIFY(said->isHidden());
    QCOMPARE(look(), on);
}

void tst_CoinNoteDlg::dialogIsPicturedWithRowsAndEmpty() {
    // The announcement's refresh goes out at its pace, on this clock.
    FakeClock clock;
    Window w;
    w.plugin.showWindow(QString());
    w.answerLast(configPath, QStringLiteral("{\"code\":0,\"body\":{\"switch\":1}}"));
    const QJsonArray entries{
        entry(QStringLiteral("m-1"), 101, QStringLiteral("小鹿"), QStringLiteral("主播今天的歌太好听了！"),
              12345),
        entry(QStringLiteral("m-2"), 102, QStringLiteral("<b>NightOwl</b>"),
              QStringLiteral(
                  "Long message that wraps over several lines of the bubble, to show how a row grows "
                  "with its text while the head of the row keeps its place. ")
                  .repeated(2),
              8),
        entry(QStringLiteral("m-3"), 103, QStringLiteral("Kiwi"), QString::fromUtf8("加油 \xF0\x9F\x8E\x89"),
              1000000)};
    w.answerLast(listPath, listReply(entries));

    const QColor colours[] = {QColor(0xe0, 0x6c, 0x4c), QColor(0x3c, 0x9d, 0x5d), QColor(0x4c, 0x6c, 0xe0)};
    const QList<FakeNetrove::DownloadCall> downloads = FakeNetrove::instance().downloads();
    QCOMPARE(downloads.size(), 3);
    for (int i = 0; i < downloads.size(); ++i)
        FakeNetrove::instance().completeDownload(i, 0, avatarPng(colours[i]));
    QVERIFY(QTest::qWaitForWindowExposed(w.dlg));

    const QImage rows = decodedgrab::grab(w.dlg);
    QVERIFY(rows.save(QCoreApplication::applicationDirPath() + QStringLiteral("/coinnote-dialog-rows.png")));
    // The stylesheet reached the dialog and its title bar.
    QCOMPARE(rows.pixelColor(5, 60), QColor(0x20, 0x21, 0x23));
    QCOMPARE(rows.pixelColor(5, 10), QColor(0x37, 0x3a, 0x3d));
    // The first avatar shows the downloaded picture.
    auto* avatar = namedPart<KxRoundImgLabel>(w.row(0), "lbImg");
    const QPoint centre = avatar->mapTo(w.dlg, QPoint(8, 16));
    QCOMPARE(rows.pixelColor(centre), colours[0]);

    w.hub->deliverMessage(QStringLiteral("{\"cmd\":\"runCmdNotify\",\"runCmd\":\"sticky_paid_message\"}"));
    clock.advance(250);
    w.answerLast(listPath, listReply({}));
    QCOMPARE(w.pages()->currentIndex(), 0);
    const QImage empty = w.dlg->grab().toImage();
    QVERIFY(
        empty.save(QCoreApplication::applicationDirPath() + QStringLiteral("/coinnote-dialog-empty.png")));
    // The empty picture is drawn where the form puts it.
    QWidget* emptyImg = w.part<QWidget>("wdgEmptyImg");
    const QRect picture(emptyImg->mapTo(w.dlg, QPoint(0, 0)), emptyImg->size());
    bool drawn = false;
    for (int y = picture.top(); y <= picture.bottom() && !drawn; y += 2)
        for (int x = picture.left(); x <= picture.right() && !drawn; x += 2)
            drawn = empty.pixelColor(x, y) != QColor(0x20, 0x21, 0x23);
    QVERIFY(drawn);
}

void tst_CoinNoteDlg::rowFarDownRecallsItsOwnMessage() {
    Window w;
    w.plugin.showWindow(QString());
    w.answerLast(configPath, QStringLiteral("{\"code\":0,\"body\":{\"switch\":1}}"));
    w.answerLast(listPath, listReply(numberedEntries(500)));
    QTRY_COMPARE(w.list()->count(), 500);

    w.list()->scrollTo(w.list()->model()->index(437, 0), QAbstractItemView::PositionAtTop);
    QTRY_VERIFY(w.row(437));
    whenConfirmationShows(w.dlg, [](MsgDlg* msg) { leave(msg, Exit::Confirm); });
    namedPart<KxPicBtn>(w.row(437), "btnDelete")->click();
    QTRY_COMPARE(w.recalledIds(), QStringList{QStringLiteral("m-437")});
}

// From the confirmed delete until a list decides, the row says "删除中…" and takes no second delete: not
// its button, not the Delete key, not after it scrolled away and came back on another row widget. A list
// without the message removes its row; one still holding it five seconds on gives the button back.
void tst_CoinNoteDlg::recallMarksItsRowUntilAListDecides() {
    FakeClock clock;
    Window w;
    w.plugin.showWindow(QString());
    QVERIFY(QTest::qWaitForWindowExposed(w.dlg));
    w.answerLast(configPath, QStringLiteral("{\"code\":0,\"body\":{\"switch\":1}}"));
    QJsonArray entries = numberedEntries(200);
    w.answerLast(listPath, listReply(entries));
    QTRY_COMPARE(w.list()->count(), 200);
    QTRY_VERIFY(w.row(0) && w.row(1));
    const QImage plain = namedPart<KxPicBtn>(w.row(1), "btnDelete")->grab().toImage();
    for (int i = 0; i < 2; ++i) {
        whenConfirmationShows(w.dlg, [](MsgDlg* msg) { leave(msg, Exit::Confirm); });
        namedPart<KxPicBtn>(w.row(i), "btnDelete")->click();
        QTRY_COMPARE(w.recalledIds().size(), i + 1);
    }
    QCOMPARE(w.recalledIds(), (QStringList{QStringLiteral("m-0"), QStringLiteral("m-1")}));

    // Any confirmation that opened from here on is counted and dismissed.
    int opened = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, w.dlg, [&w, &opened]() {
        if (confirmationOf(w.dlg) && confirmationOf(w.dlg)->isVisible()) {
            ++opened;
            confirmationOf(w.dlg)->reject();
        }
    });
    watch.start();
    const auto verifyMarked = [&w](int index) {
        auto* button = namedPart<KxPicBtn>(w.row(index), "btnDelete");
        QCOMPARE(button->text(), QStringLiteral("删除中…"));
        QVERIFY(!button->isEnabled());
    };
    verifyMarked(0);
    verifyMarked(1);
    // What the streamer sees changed: the button reads otherwise.
    QVERIFY(namedPart<KxPicBtn>(w.row(0), "btnDelete")->grab().toImage() != plain);
    QTest::mouseClick(namedPart<KxPicBtn>(w.row(0), "btnDelete"), Qt::LeftButton);
    w.list()->setFocus();
    w.list()->setCurrentRow(0);
    QTest::keyClick(w.list(), Qt::Key_Delete);
    // A screen reader hears it too, and its press does nothing either.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(w.list())->child(0)->child(0);
    QVERIFY(button->state().disabled);
    QCOMPARE(button->text(QAccessible::Description), QStringLiteral("删除中…"));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    QCOMPARE(opened, 0);
    QCOMPARE(w.recalledIds().size(), 2);

    w.list()->scrollToBottom();
    QTRY_VERIFY(!w.row(0));
    w.list()->scrollToTop();
    QTRY_VERIFY(w.row(0));
    verifyMarked(0);
    // A row widget that showed a marked record and now shows another one is not marked.
    for (const auto& shown : w.visibleItems()) {
        if (shown.first > 1 && shown.second)
            QVERIFY(namedPart<KxPicBtn>(shown.second, "btnDelete")->isEnabled());
    }

    // Five seconds on the list is asked for; it no longer holds m-0 but still holds m-1.
    clock.advance(5000);
    entries.removeFirst();
    w.answerLast(listPath, listReply(entries));
    QTRY_COMPARE(w.list()->count(), 199);
    QCOMPARE(toastText(), QStringLiteral("删除失败，请稍后重试"));
    QTRY_VERIFY(w.row(0));
    QCOMPARE(idOfRow(w.row(0)), QStringLiteral("m-1"));
    auto* shownButton = namedPart<KxPicBtn>(w.row(0), "btnDelete");
    QCOMPARE(shownButton->text(), QStringLiteral("删除"));
    QVERIFY(shownButton->isEnabled());
    QCOMPARE(shownButton->grab().toImage(), plain);
    QVERIFY(!QAccessible::queryAccessibleInterface(w.list())->child(0)->child(0)->state().disabled);
    watch.stop();
}

// Until a list answer came, the empty page must not claim there are no paid messages.
void tst_CoinNoteDlg::emptyPageSaysWhatIsKnown_data() {
    QTest::addColumn<QStringList>("answers"); // config answer, then list answers; "-" is a failed exchange
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toast");

    const QString on = QStringLiteral("{\"code\":0,\"body\":{\"switch\":1}}");
    const QString empty = QStringLiteral("{\"code\":0,\"body\":{\"message_list\":[]}}");
    const QString one =
        listReply(QJsonArray{entry(QStringLiteral("m"), 1, QStringLiteral("a"), QStringLiteral("b"), 1)});
    QTest::addRow("opened, no answer yet") << QStringList{} << 0 << QStringLiteral("加载中…") << QString();
    QTest::addRow("server unreachable")
        << QStringList{QStringLiteral("-")} << 0 << QStringLiteral("加载失败，请稍后重试")
        << QStringLiteral("网络异常，请稍后重试");
    QTest::addRow("list failed") << QStringList{on, QStringLiteral("-")} << 0
                                 << QStringLiteral("加载失败，请稍后重试")
                                 << QStringLiteral("网络异常，请稍后重试");
    QTest::addRow("list empty") << QStringList{on, empty} << 0 << QStringLiteral("您暂时没有付费留言")
                                << QString();
    QTest::addRow("feature off") << QStringList{QStringLiteral("{\"code\":0,\"body\":{\"switch\":0}}")} << 0
                                 << QStringLiteral("付费留言未开启") << QString();
    QTest::addRow("rows, then a failure keeps them") << QStringList{on, one, QStringLiteral("-")} << 1
                                                     << QString() << QStringLiteral("网络异常，请稍后重试");
}

void tst_CoinNoteDlg::emptyPageSaysWhatIsKnown() {
    QFETCH(QStringList, answers);
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(QString, toast);
    // The announcements' refreshes go out at their pace, on this clock.
    FakeClock clock;
    Window w;
    w.plugin.showWindow(QString());
    for (int i = 0; i < answers.size(); ++i) {
        if (i >= 2) { // a refresh announced by the room
            w.hub->deliverMessage(QStringLiteral("{\"cmd\":\"onRecallMsg\"}"));
            clock.advance(250);
        }
        const QString path = i == 0 ? configPath : listPath;
        const QList<int> sent = w.requestsTo(path);
        QVERIFY(!sent.isEmpty());
        if (answers.at(i) == QLatin1String("-"))
            FakeNetrove::instance().completeRequest(sent.last(), -4, QStringLiteral("time-out"));
        else
            FakeNetrove::instance().completeRequest(sent.last(), 0, answers.at(i));
    }
    QCOMPARE(w.pages()->currentIndex(), page);
    if (page == 0)
        QCOMPARE(w.part<QLabel>("label_3")->text(), text);
    QCOMPARE(toastText(), toast);
}

// Closed by the host, by its close button or destroyed, the window takes its open confirmation with it, as a
// refusal: "确认" must no longer be able to send the recall.
void tst_CoinNoteDlg::closingTheWindowRejectsAnOpenConfirmation_data() {
    QTest::addColumn<QString>("how");
    QTest::addRow("host closes the window") << QStringLiteral("closeWindow");
    QTest::addRow("close button") << QStringLiteral("button");
    QTest::addRow("plugin released") << QStringLiteral("release");
}

void tst_CoinNoteDlg::closingTheWindowRejectsAnOpenConfirmation() {
    QFETCH(QString, how);
    auto w = std::make_unique<Window>();
    w->plugin.showWindow(QString());
    w->dlg->setMessageList({record(QStringLiteral("m-1"), QStringLiteral("Ann"), QStringLiteral("hi"), 1)});
    QPointer<MsgDlg> confirmation;
    bool closedWhileOpen = false;
    auto hub = w->hub;
    whenConfirmationShows(w->dlg, [&](MsgDlg* msg) {
        confirmation = msg;
        if (how == QLatin1String("closeWindow"))
            w->plugin.closeWindow();
        else if (how == QLatin1String("button"))
            w->part<KxPicBtn>("btnClose")->click();
        else
            w.reset();
        closedWhileOpen = confirmation.isNull() || !confirmation->isVisible();
        // Were it still up, the streamer's "确认" would come now.
        if (confirmation && confirmation->isVisible())
            leave(confirmation, Exit::Confirm);
    });
    QPointer<CoinNoteItemWdg> row = w->row(0);
    namedPart<KxPicBtn>(row, "btnDelete")->click();
    QTRY_VERIFY(closedWhileOpen);
    QTRY_VERIFY(confirmation.isNull() || !confirmation->isVisible());
    int recalls = 0;
    for (const auto& fire : hub->fires)
        recalls += fire.eventId == recallEvent ? 1 : 0;
    QCOMPARE(recalls, 0);
}

void tst_CoinNoteDlg::controlsTellAssistiveTechnologyWhatTheyAre() {
    Window w;
    const auto text = [](QWidget* widget, QAccessible::Text kind) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        return iface ? iface->text(kind) : QString();
    };
    QVERIFY(!text(w.part<KxPicBtn>("btnClose"), QAccessible::Name).isEmpty());
    QVERIFY(!text(w.switchButton(), QAccessible::Name).isEmpty());
    QVERIFY(!text(w.list(), QAccessible::Name).isEmpty());
    QCOMPARE(text(w.switchButton(), QAccessible::Description), QStringLiteral("已关闭"));
    w.dlg->setSwitchChecked(true);
    QCOMPARE(text(w.switchButton(), QAccessible::Description), QStringLiteral("已开启"));

    // Until the opening's answer a reader hears that the state is unknown, and no checked state either way.
    w.plugin.showWindow(QString());
    QAccessibleInterface* sw = QAccessible::queryAccessibleInterface(w.switchButton());
    QCOMPARE(sw->text(QAccessible::Description), QStringLiteral("状态未知"));
    QCOMPARE(sw->role(), QAccessible::Button);
    QVERIFY(!sw->state().checkable && !sw->state().checked);
    QVERIFY(!sw->state().disabled);
    w.answerLast(configPath, QStringLiteral("{\"code\":0,\"body\":{\"switch\":1}}"));
    QCOMPARE(sw->role(), QAccessible::CheckBox);
    QVERIFY(sw->state().checked);
    QCOMPARE(sw->text(QAccessible::Description), QStringLiteral("已开启"));
}

// The header counts the messages and their coins, grouped as the amounts are; nothing while no list came.
void tst_CoinNoteDlg::summaryFollowsEveryList() {
    const QLocale before;
    // Chinese groups thousands with commas and keeps the source texts (English would translate them).
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    Window w;
    auto* summary = w.part<QLabel>("lbSummary");
    QVERIFY(summary);
    QVERIFY(summary->isHidden());

    // A sum past a 32-bit int.
    w.dlg->setMessageList({record(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("x"), 2000000000),
                           record(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("y"), 2000000000),
                           record(QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("z"), 1234)});
    QVERIFY(!summary->isHidden());
    QCOMPARE(summary->text(), QStringLiteral("共 3 条 · 4,000,001,234 金币"));
    w.dlg->setMessageList({record(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("x"), 5)});
    QCOMPARE(summary->text(), QStringLiteral("共 1 条 · 5 金币"));
    w.dlg->setMessageList({});
    QCOMPARE(summary->text(), QStringLiteral("共 0 条 · 0 金币"));
    QLocale::setDefault(before);
}

// The host's tools find the dialog's slots by index: exactly these three, in this order, nothing else.
void tst_CoinNoteDlg::dialogSlotsAreTheThreeOfTheDesign() {
    const QMetaObject& meta = CoinNoteDlg::staticMetaObject;
    QStringList own;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        own.append(QString::fromLatin1(meta.method(i).methodSignature()));
    QCOMPARE(own,
             (QStringList{QStringLiteral("sltDeleteMsg(QString)"), QStringLiteral("on_btnClose_clicked()"),
                          QStringLiteral("on_btnSwitch_clicked()")}));
}

namespace {

enum class Soon { AfterIdleTurns, ShownAtOnce, ListAtOnce };

// The first opening of a plugin just initialised, with rows: its picture once every avatar is decoded.
// `soon`: whether the event loop ran between init and the opening, or the window or its list came first.
QImage firstOpening(Soon soon) {
    Window w;
    const QList<CoinNoteInfo> records{
        record(QStringLiteral("a"), QStringLiteral("小鹿"), QStringLiteral("主播今天的歌太好听了！"), 12345),
        record(QStringLiteral("b"), QStringLiteral("Kiwi"), QString::fromUtf8("加油 \xF0\x9F\x8E\x89"), 8)};
    if (soon == Soon::AfterIdleTurns) {
        // Each turn's posted work posts the next step: a few turns run them all.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    if (soon == Soon::ListAtOnce)
        w.dlg->setMessageList(records);
    w.plugin.showWindow(QString());
    if (soon != Soon::ListAtOnce)
        w.dlg->setMessageList(records);
    if (!QTest::qWaitForWindowExposed(w.dlg))
        return QImage();
    return decodedgrab::grab(w.dlg);
}

} // namespace

Q_DECLARE_METATYPE(Soon)

void tst_CoinNoteDlg::firstOpeningLooksTheSameHoweverSoonItComes_data() {
    QTest::addColumn<Soon>("soon");

    // Against the window readied on idle turns: the sheet, the header's fit and the rows' measures are there
    // however early the host opens it or hands it a list.
    QTest::addRow("shown before any idle turn") << Soon::ShownAtOnce;
    QTest::addRow("list before any idle turn") << Soon::ListAtOnce;
}

void tst_CoinNoteDlg::firstOpeningLooksTheSameHoweverSoonItComes() {
    QFETCH(Soon, soon);

    const QImage readied = firstOpening(Soon::AfterIdleTurns);
    QVERIFY(!readied.isNull());
    // The sheet is on: the window's and the title bar's own colours.
    QCOMPARE(readied.pixelColor(5, 60), QColor(0x20, 0x21, 0x23));
    QCOMPARE(readied.pixelColor(5, 10), QColor(0x37, 0x3a, 0x3d));
    QCOMPARE(firstOpening(soon), readied);
}

namespace {

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop for `turns` turns of zero timers: whatever a showing posted has been handled.
void runTurns(int turns) {
    bool done = false;
    std::function<void(int)> next;
    next = [&](int left) {
        if (left == 0)
            done = true;
        else
            QTimer::singleShot(0, [&next, left]() { next(left - 1); });
    };
    next(turns);
    QTRY_VERIFY(done);
}

} // namespace

// Each opening of the window paints it once: its controls' own requests to repaint, made as it shows, are
// covered by the first paint rather than painting everything again a turn later.
void tst_CoinNoteDlg::reopeningPaintsTheWindowOnce() {
    Window w;
    // Rows in sight too: every control of the window is painted with its first paint.
    w.dlg->setMessageList({record(QStringLiteral("a"), QStringLiteral("Ann"), QStringLiteral("first"), 10)});
    w.plugin.showWindow(QString());
    QVERIFY(QTest::qWaitForWindowExposed(w.dlg));
    runTurns(5);
    w.plugin.closeWindow();
    runTurns(5);
    PaintCounter window(w.dlg);
    PaintCounter close(w.part<QWidget>("btnClose"));
    PaintCounter message(namedPart<QWidget>(w.row(0), "lbMsg"));
    // From the event loop, as the host's button click calls it.
    QTimer::singleShot(0, w.dlg, [&w]() { w.plugin.showWindow(QString()); });
    QTRY_VERIFY(w.dlg->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w.dlg));
    runTurns(5);
    QCOMPARE(window.paints, 1);
    QCOMPARE(close.paints, 1);
    QCOMPARE(message.paints, 1);
}

QTEST_MAIN(tst_CoinNoteDlg)
#include "tst_coinnotedlg.moc"
