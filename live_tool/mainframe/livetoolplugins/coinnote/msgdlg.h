#pragma once

#include <QDialog>

namespace Ui {
class MsgDlg;
}

// Asks the streamer to confirm a delete. Only "确认" accepts; every other way out rejects.
class MsgDlg : public QDialog {
    Q_OBJECT

public:
    explicit MsgDlg(QWidget* parent = nullptr);
    ~MsgDlg() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_btnClose_clicked();
    void on_btnConfirm_clicked();
    void on_btnCancel_clicked();

private:
    Ui::MsgDlg* ui = nullptr;
};
