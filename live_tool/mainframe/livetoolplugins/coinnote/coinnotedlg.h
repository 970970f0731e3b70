#pragma once

#include "coinnoteinfo.h"

#include <QDialog>
#include <QList>
#include <QString>

class CoinNoteMgr;
class MsgDlg;

namespace Ui {
class CoinNoteDlg;
}

// The streamer's paid-message window: switch, empty page or list of rows, delete with confirmation.
class CoinNoteDlg : public QDialog {
    Q_OBJECT

public:
    CoinNoteDlg(CoinNoteMgr* manager, QWidget* parent = nullptr);
    ~CoinNoteDlg() override;

    void setMessageList(const QList<CoinNoteInfo>& list);
    void setSwitchChecked(bool on);
    void showSwitchResult(bool ok);

    // For tests and diagnostics.
    Ui::CoinNoteDlg* form() const { return ui; }
    MsgDlg* confirmation() const { return msgDlg; }

private slots:
    void sltDeleteMsg(QString id);
    void on_btnClose_clicked();
    void on_btnSwitch_clicked();

private:
    void clearMessageList();

    Ui::CoinNoteDlg* ui = nullptr;
    CoinNoteMgr* manager = nullptr;
    MsgDlg* msgDlg = nullptr;
};
