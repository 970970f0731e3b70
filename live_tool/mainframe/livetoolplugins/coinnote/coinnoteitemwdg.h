#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class CoinNoteItemWdg;
}

// One row of the paid-message list: avatar, name, coins, delete button and the message bubble.
class CoinNoteItemWdg : public QWidget {
    Q_OBJECT

public:
    explicit CoinNoteItemWdg(QWidget* parent = nullptr);
    ~CoinNoteItemWdg() override;

    void setItemData(const QString& avatarPath, const QString& userName, const QString& msg, double coins);
    void setMsgId(const QString& msgId);

    QString msgId() const { return id; }
    Ui::CoinNoteItemWdg* form() const { return ui; }

signals:
    void sglDeleteItem(QString id);

private slots:
    void on_btnDelete_clicked();

private:
    Ui::CoinNoteItemWdg* ui = nullptr;
    QString id;
};
