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

    // Names the message to be deleted for screen readers (the dialog's description): the payer's name and
    // the text, cut as a row shows them. The question on screen stays the same for every message.
    void setMessage(const QString& userName, const QString& msg);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_btnClose_clicked();
    void on_btnConfirm_clicked();
    void on_btnCancel_clicked();

private:
    Ui::MsgDlg* ui = nullptr;
};
