#include "msgdlg.h"
#include "kxfocusring.h"
#include "kxscreenfit.h"
#include "showntext.h"
#include "ui_msgdlg.h"

MsgDlg::MsgDlg(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::MsgDlg) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowCloseButtonHint);
    // No stylesheet of its own: as a child of the paid-message dialog it takes that one.
    ui->btnClose->setPicture(QStringLiteral(":/default/Close.svg"));
    // Enter, pressed by habit, keeps the message: "取消" is the default, and "确认" never becomes it, so
    // deleting takes a click or Space on "确认".
    ui->btnConfirm->setAutoDefault(false);
    ui->btnCancel->setAutoDefault(true);
    ui->btnCancel->setDefault(true);
    // Tab goes between the two answers only; the close button is the mouse's way out, Escape the keyboard's.
    setTabOrder(ui->btnCancel, ui->btnConfirm);
    // The style's own mark on these round buttons is a faint dotted line; the ring stands out.
    KxFocusRing::attach(ui->btnCancel);
    KxFocusRing::attach(ui->btnConfirm);
    ui->btnClose->setAccessibleName(tr("关闭"));
    ui->btnConfirm->setAccessibleName(tr("确认删除"));
    ui->btnCancel->setAccessibleName(tr("取消删除"));
}

void MsgDlg::setMessage(const QString& userName, const QString& msg) {
    if (userName.isEmpty() && msg.isEmpty()) {
        setAccessibleDescription(QString());
        ui->lbTarget->clear();
        return;
    }
    const QString name = ShownText::spoken(ShownText::name(userName));
    const QString text = ShownText::spoken(ShownText::message(msg));
    // One pass of arg: a name holding "%1" stays text.
    setAccessibleDescription(tr("%1的付费留言：%2").arg(name, text));
    // Where the eye reads the question: which message it means, on one line cut to the dialog's width.
    ui->lbTarget->ensurePolished();
    ui->lbTarget->setText(ui->lbTarget->fontMetrics().elidedText(tr("%1：%2").arg(name, text), Qt::ElideRight,
                                                                 ui->lbTarget->width()));
}

void MsgDlg::showEvent(QShowEvent* event) {
    // Each time it opens, as the dialog is reused.
    ui->btnCancel->setFocus();
    KxScreenFit::fitWindow(this);
    QDialog::showEvent(event);
}

MsgDlg::~MsgDlg() {
    delete ui;
}

void MsgDlg::on_btnClose_clicked() {
    reject();
}

void MsgDlg::on_btnConfirm_clicked() {
    accept();
}

void MsgDlg::on_btnCancel_clicked() {
    reject();
}
