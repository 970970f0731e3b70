#include "msgdlg.h"
#include "ui_msgdlg.h"

MsgDlg::MsgDlg(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::MsgDlg) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowCloseButtonHint);
    // No stylesheet of its own: as a child of the paid-message dialog it takes that one.
    ui->btnClose->setPicture(QStringLiteral(":/default/Close.svg"));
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
