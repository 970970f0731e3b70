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
    // Nothing of a row is on the call stack any more, so the rows can go at once.
    while (ui->listWidget->count() > 0) {
        QListWidgetItem* item = ui->listWidget->item(0);
        delete ui->listWidget->itemWidget(item);
        delete ui->listWidget->takeItem(0);
    }
    delete msgDlg;
    msgDlg = nullptr;
    delete ui;
}

void CoinNoteDlg::clearMessageList() {
    // A new list can arrive at any time, the confirmation's modal run included, so rows leave the list now
    // and are deleted once control is back in an event loop.
    while (ui->listWidget->count() > 0) {
        QListWidgetItem* item = ui->listWidget->item(0);
        if (QWidget* row = ui->listWidget->itemWidget(item)) {
            ui->listWidget->removeItemWidget(item);
            row->hide();
            row->deleteLater();
        }
        delete ui->listWidget->takeItem(0);
    }
}

void CoinNoteDlg::setMessageList(const QList<CoinNoteInfo>& list) {
    clearMessageList();
    ui->stackedWidget->setCurrentIndex(list.isEmpty() ? 0 : 1);

    for (const CoinNoteInfo& info : list) {
        auto* row = new CoinNoteItemWdg(ui->listWidget);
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
