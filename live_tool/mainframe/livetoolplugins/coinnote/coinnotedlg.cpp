#include "coinnotedlg.h"
#include "coinnoteitemwdg.h"
#include "coinnotemgr.h"
#include "kxstylesheet.h"
#include "msgdlg.h"
#include "ui_coinnotedlg.h"

#include <QListWidgetItem>
#include <QSize>

namespace {

constexpr int rowItemWidth = 390;

} // namespace

CoinNoteDlg::CoinNoteDlg(CoinNoteMgr* manager, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::CoinNoteDlg)
    , manager(manager) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowCloseButtonHint);
    applyStyleSheet(this, QStringLiteral(":/default/CoinNote.qss"), true);

    ui->btnClose->setPicture(QStringLiteral(":/default/Close.svg"));
    // Hover states stay without pictures of their own: hovering the switch must not change its look.
    ui->btnSwitch->setPictureAt(QStringLiteral(":/default/SwitchOn.svg"), KxPicBtn::Checked);
    ui->btnSwitch->setPictureAt(QStringLiteral(":/default/SwitchOff.svg"), KxPicBtn::Normal);
    ui->btnSwitch->setPictureAt(QStringLiteral(":/default/SwitchOff_Disabled.svg"), KxPicBtn::Disabled);
    ui->btnSwitch->setCheckable(true);

    ui->stackedWidget->setCurrentIndex(0);
}

CoinNoteDlg::~CoinNoteDlg() {
    // Rows still waiting for their deferred deletion go with the list, as children of the dialog.
    clearMessageList();
    delete msgDlg;
    msgDlg = nullptr;
    delete ui;
}

void CoinNoteDlg::clearMessageList() {
    // One reset of the list rather than taking the first item again and again: every single removal walks all
    // remaining rows, which made a large refill quadratic. On the reset the view hides each row and deletes it
    // later itself, so a new list can arrive at any time, the confirmation's modal run included; the model
    // deletes the items.
    ui->listWidget->clear();
}

void CoinNoteDlg::setMessageList(const QList<CoinNoteInfo>& list) {
    clearMessageList();
    ui->stackedWidget->setCurrentIndex(list.isEmpty() ? 0 : 1);

    for (const CoinNoteInfo& info : list) {
        // Made directly on the list's viewport, where setItemWidget puts it anyway: moving it there later would
        // polish the whole row again, which cost a third of the refill.
        auto* row = new CoinNoteItemWdg(ui->listWidget->viewport());
        // Queued: the confirmation then runs modally from the event loop, not inside the row's own click, so
        // a refill during it may delete the row without pulling it from under a running handler.
        connect(row, &CoinNoteItemWdg::sglDeleteItem, this, &CoinNoteDlg::sltDeleteMsg, Qt::QueuedConnection);
        row->setItemData(info.avatarPath, info.userName, info.msg, info.coins);
        row->setMsgId(info.msgId);

        auto* item = new QListWidgetItem();
        item->setSizeHint(QSize(rowItemWidth, row->height()));
        ui->listWidget->insertItem(ui->listWidget->count(), item);
        ui->listWidget->setItemWidget(item, row);
    }
}

void CoinNoteDlg::setSwitchChecked(bool on) {
    ui->btnSwitch->setChecked(on);
}

void CoinNoteDlg::showSwitchResult(bool ok) {
    if (!ok) {
        // Undo the streamer's click; the manager has already shown the server's reason.
        ui->btnSwitch->setChecked(!ui->btnSwitch->isChecked());
        return;
    }
    manager->showTip(ui->btnSwitch->isChecked() ? tr("您已开启付费留言") : tr("您已关闭付费留言"));
}

void CoinNoteDlg::sltDeleteMsg(QString id) {
    if (!msgDlg)
        msgDlg = new MsgDlg(this);
    // id is our own copy: a refill during the modal run may delete the row that sent it.
    if (msgDlg->exec() == QDialog::Accepted)
        manager->recallMessage(id);
}

void CoinNoteDlg::on_btnClose_clicked() {
    hide();
    manager->onDialogClosed();
}

void CoinNoteDlg::on_btnSwitch_clicked() {
    manager->setCoinNoteSwitch(ui->btnSwitch->isChecked());
}
