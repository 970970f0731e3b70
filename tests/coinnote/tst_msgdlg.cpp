#include "contrast.h"
#include "kxstylesheet.h"
#include "msgdlg.h"
#include "namedpart.h"
#include "showntext.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

enum class Exit { Confirm, Cancel, CloseButton, Escape, Enter, EnterOnConfirm, SpaceOnConfirm };

// Runs act on the dialog once its modal run has shown it. Polls on a 0 ms timer inside the nested loop.
void whenShown(MsgDlg* dlg, const std::function<void()>& act) {
    auto* poll = new QTimer(dlg);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, dlg, [dlg, poll, act]() {
        if (!dlg->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start();
}

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

Q_DECLARE_METATYPE(Exit)

// The confirmation as the paid-message dialog uses it: a child of a styled dialog, run modally.
class StyledConfirmation {
public:
    StyledConfirmation() {
        applyStyleSheet(&owner, QStringLiteral(":/default/CoinNote.qss"), true);
        owner.resize(430, 500);
        msg = new MsgDlg(&owner);
    }

    QDialog owner;
    MsgDlg* msg = nullptr;
};

class tst_MsgDlg : public QObject {
    Q_OBJECT

private slots:
    void onlyConfirmAccepts_data();
    void onlyConfirmAccepts();
    void draggingTheTitleMovesOnlyTheConfirmation();
    void windowTitleNamesTheConfirmationLikeItsTitleLabel();
    void descriptionNamesThePayerAndTheTextAsShown_data();
    void descriptionNamesThePayerAndTheTextAsShown();
    void focusMarkStandsOutFromOpeningAndTabSwapsTheAnswers();
};

void tst_MsgDlg::onlyConfirmAccepts_data() {
    QTest::addColumn<Exit>("exit");
    QTest::addColumn<int>("result");

    // Every way out of the dialog: one accepts, the rest reject.
    QTest::addRow("confirm") << Exit::Confirm << int(QDialog::Accepted);
    QTest::addRow("cancel") << Exit::Cancel << int(QDialog::Rejected);
    QTest::addRow("close button") << Exit::CloseButton << int(QDialog::Rejected);
    QTest::addRow("escape") << Exit::Escape << int(QDialog::Rejected);
    // A key pressed by habit must not delete a viewer's paid message: Enter keeps it, even with the focus on
    // "确认"; only Space on "确认", like a click, confirms.
    QTest::addRow("enter right away") << Exit::Enter << int(QDialog::Rejected);
    QTest::addRow("enter on confirm") << Exit::EnterOnConfirm << int(QDialog::Rejected);
    QTest::addRow("space on confirm") << Exit::SpaceOnConfirm << int(QDialog::Accepted);
}

void tst_MsgDlg::onlyConfirmAccepts() {
    QFETCH(Exit, exit);
    QFETCH(int, result);

    StyledConfirmation f;
    f.owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.owner));

    MsgDlg* msg = f.msg;
    QPushButton* confirm = namedPart<QPushButton>(msg, "btnConfirm");
    QPushButton* cancel = namedPart<QPushButton>(msg, "btnCancel");
    KxPicBtn* close = namedPart<KxPicBtn>(msg, "btnClose");
    QVERIFY(confirm && cancel && close);
    QWidget* focusedAtOpen = nullptr;
    whenShown(msg, [msg, confirm, cancel, close, exit, &focusedAtOpen]() {
        focusedAtOpen = msg->focusWidget();
        switch (exit) {
        case Exit::Confirm:
            QTest::mouseClick(confirm, Qt::LeftButton);
            break;
        case Exit::Cancel:
            QTest::mouseClick(cancel, Qt::LeftButton);
            break;
        case Exit::CloseButton:
            QTest::mouseClick(close, Qt::LeftButton);
            break;
        case Exit::Escape:
            QTest::keyClick(msg, Qt::Key_Escape);
            break;
        case Exit::Enter:
            // Where the keyboard is as the dialog opens; never a check here, so a failure cannot leave the
            // modal run waiting.
            if (QWidget* focused = msg->focusWidget())
                QTest::keyClick(focused, Qt::Key_Return);
            else
                QTest::keyClick(msg, Qt::Key_Return);
            break;
        case Exit::EnterOnConfirm:
            confirm->setFocus();
            QTest::keyClick(confirm, Qt::Key_Return);
            QTest::keyClick(confirm, Qt::Key_Enter);
            break;
        case Exit::SpaceOnConfirm:
            confirm->setFocus();
            QTest::keyClick(confirm, Qt::Key_Space);
            break;
        }
    });
    QCOMPARE(msg->exec(), result);
    QVERIFY(!msg->isVisible());
    if (exit == Exit::Enter) {
        QCOMPARE(focusedAtOpen, cancel);
        QVERIFY(cancel->isDefault());
    }
}

void tst_MsgDlg::draggingTheTitleMovesOnlyTheConfirmation() {
    StyledConfirmation f;
    f.owner.move(100, 100);
    f.owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.owner));
    f.msg->move(150, 200);
    f.msg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.msg));

    const QPoint ownerBefore = f.owner.pos();
    const QPoint before = f.msg->pos();
    QWidget* title = namedPart<QWidget>(f.msg, "widgetTitle");
    const QPoint start = title->mapToGlobal(QPoint(60, 15));
    const QPoint step(30, 20);

    sendMouse(title, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendMouse(title, QEvent::MouseMove, start + step, Qt::NoButton, Qt::LeftButton);
    sendMouse(title, QEvent::MouseMove, start + step * 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(title, QEvent::MouseButtonRelease, start + step * 2, Qt::LeftButton, Qt::NoButton);

    QTRY_COMPARE(f.msg->pos(), before + step * 2);
    QCOMPARE(f.owner.pos(), ownerBefore);
}

// Window lists and screen readers name a window by its title; the frameless dialog shows its own label.
void tst_MsgDlg::windowTitleNamesTheConfirmationLikeItsTitleLabel() {
    StyledConfirmation f;
    QCOMPARE(f.msg->windowTitle(), QStringLiteral("提示"));
    QCOMPARE(namedPart<QLabel>(f.msg, "labelTitle")->text(), QStringLiteral("提示"));
}

// A screen reader hears which message the question is about. Viewer text stays text and is cut as a row cuts
// it: a name past 64 clusters, a cluster of a million marks, a message past 400 characters.
void tst_MsgDlg::descriptionNamesThePayerAndTheTextAsShown_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("description"); // empty: only bounded and made of the shown parts

    QTest::addRow("plain") << "小明"
                           << "主播加油"
                           << "小明的付费留言：主播加油";
    QTest::addRow("markup and placeholders stay text") << "<b>%1</b>"
                                                       << "<img src=x>%2"
                                                       << "<b>%1</b>的付费留言：<img src=x>%2";
    // What the screen reader hears of the viewer's texts has no controls and reorders nothing around it.
    QTest::addRow("NUL in the name") << QString::fromUtf16(u"小\u0000明", 3) << "hi"
                                     << "小明的付费留言：hi";
    QTest::addRow("override in the name")
        << QStringLiteral("Bob\u202E") << "hi" << QStringLiteral("\u2068Bob\u202E\u202C\u2069的付费留言：hi");
    QTest::addRow("no message") << ""
                                << ""
                                << "";
    QTest::addRow("long name") << QString(500, QChar(u'名')) << "hi" << QString();
    QTest::addRow("one cluster of a million marks")
        << QStringLiteral("a") + QString(1000000, QChar(0x0301)) << "hi" << QString();
    QTest::addRow("long message") << "小明" << QString(5000, QChar(u'长')) << QString();
}

void tst_MsgDlg::descriptionNamesThePayerAndTheTextAsShown() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, description);

    StyledConfirmation f;
    f.msg->setMessage("earlier", "message");
    f.msg->setMessage(name, text);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.msg);
    QVERIFY(iface);
    const QString heard = iface->text(QAccessible::Description);
    // The same on screen under the question: one line of plain text within the dialog's width.
    auto* target = namedPart<QLabel>(f.msg, "lbTarget");
    QCOMPARE(target->textFormat(), Qt::PlainText);
    QVERIFY(!target->text().contains(QLatin1Char('\n')));
    QVERIFY(target->fontMetrics().horizontalAdvance(target->text()) <= target->width());
    QVERIFY(target->geometry().bottom() < namedPart<QPushButton>(f.msg, "btnConfirm")->y());
    if (!description.isEmpty())
        QCOMPARE(target->text(),
                 QString(description).replace(QStringLiteral("的付费留言："), QStringLiteral("：")));
    else if (name.isEmpty() && text.isEmpty())
        QVERIFY(target->text().isEmpty());
    if (!description.isEmpty() || (name.isEmpty() && text.isEmpty())) {
        QCOMPARE(heard, description);
        return;
    }
    QVERIFY(heard.startsWith(ShownText::name(name)));
    QVERIFY(heard.endsWith(ShownText::message(text)));
    QVERIFY2(heard.size() < 64 * 16 + ShownText::maxMessageLength + 20,
             qPrintable(QString::number(heard.size())));
    // The title and the question stay the same for every message.
    QCOMPARE(f.msg->windowTitle(), QStringLiteral("提示"));
    QCOMPARE(namedPart<QLabel>(f.msg, "lbErrMsg")->text(), QStringLiteral("是否确定删除该付费留言"));
}

// The keyboard's place must be seen: "取消" carries a mark from the moment the dialog opens (its default,
// which Enter presses), Tab moves it to "确认" and back, and each mark stands at least 3 : 1 against the
// dialog's dark background beside the button.
void tst_MsgDlg::focusMarkStandsOutFromOpeningAndTabSwapsTheAnswers() {
    StyledConfirmation f;
    f.owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.owner));
    MsgDlg* msg = f.msg;
    QPushButton* confirm = namedPart<QPushButton>(msg, "btnConfirm");
    QPushButton* cancel = namedPart<QPushButton>(msg, "btnCancel");

    // The mark's colour left of the button's middle, and the background a little further out.
    const auto contrastBeside = [msg](QPushButton* button) {
        const QImage shot = msg->grab().toImage();
        const QPoint middleLeft(button->x(), button->y() + button->height() / 2);
        return contrastRatio(shot.pixelColor(middleLeft - QPoint(3, 0)),
                             shot.pixelColor(middleLeft - QPoint(8, 0)));
    };
    QList<double> contrasts;
    QList<QWidget*> focused;
    whenShown(msg, [&]() {
        if (!QTest::qWaitFor([cancel]() { return cancel->hasFocus(); }))
            return msg->reject();
        QCoreApplication::processEvents();
        focused << msg->focusWidget();
        contrasts << contrastBeside(cancel) << contrastBeside(confirm);
        QTest::keyClick(msg->focusWidget(), Qt::Key_Tab);
        focused << msg->focusWidget();
        contrasts << contrastBeside(confirm) << contrastBeside(cancel);
        QTest::keyClick(msg->focusWidget(), Qt::Key_Tab);
        focused << msg->focusWidget();
        QTest::keyClick(msg->focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(msg->exec(), int(QDialog::Rejected));
    QCOMPARE(focused, (QList<QWidget*>{cancel, confirm, cancel}));
    QCOMPARE(contrasts.size(), 4);
    QVERIFY2(contrasts.at(0) >= 3.0, qPrintable(QString::number(contrasts.at(0))));
    QCOMPARE(contrasts.at(1), 1.0); // no mark beside the other answer
    QVERIFY2(contrasts.at(2) >= 3.0, qPrintable(QString::number(contrasts.at(2))));
    QCOMPARE(contrasts.at(3), 1.0);
}

QTEST_MAIN(tst_MsgDlg)
#include "tst_msgdlg.moc"
