#pragma once

#include "coinnoteinfo.h"

#include <QRect>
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

    // Fills the row; a row is filled again for each record it shows as the list scrolls. Parts whose text
    // did not change are left as they are (the coin label keeps its shaped amount while the amount stays).
    void setItemData(const QString& avatarPath, const QString& userName, const QString& msg, double coins);
    void setMsgId(const QString& msgId);
    // Fills the row with the record's shown parts and its id.
    void showRecord(const CoinNoteInfo& info);
    // While the message's recall waits for its decision the delete button says "删除中…" and is disabled.
    void setRecallPending(bool pending);
    bool isRecallPending() const { return recallPending; }
    // A message new to the streamer: a small accent dot left of the avatar, and "新" for a screen reader.
    void setNewMark(bool shown);
    bool hasNewMark() const { return newMark; }
    const QString& msgId() const { return id; }
    // Whether the row was last filled with what info shows: a list taking a row from its pool prefers the one
    // that showed the record before, whose texts are laid out already.
    bool showsItemData(const CoinNoteInfo& info) const;

    // The width the list gives every item and the row's message bubble has (the form fixes lbMsg at it),
    // and where the form puts the delete button in a row: read from a row laid out once.
    static int contentWidth();
    static QRect deleteButtonRect();

    // The text a row shows for a message: at most 400 characters, a longer one cut on a cluster boundary to
    // at most 397 and "..." (see ShownText).
    static QString shownMessage(const QString& msg);
    // The amount as a row shows it: whole, grouped by the default locale.
    static QString shownAmount(double coins);
    // The height a row filled with this message takes, measured without filling it: the same function
    // setItemData sizes the row with, so a list can size its items before any row exists.
    int heightForMessage(const QString& msg) const;

signals:
    void sglDeleteItem(QString id);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void on_btnDelete_clicked();
    void sltAvatarArrived(const QString& path);

private:
    struct FormGeometry;
    static const FormGeometry& formGeometry();
    int heightForShown(const QString& shown) const;
    // What a screen reader says of the row and its parts.
    void describe(const QString& name, const QString& amount, const QString& shown, double coins);

    Ui::CoinNoteItemWdg* ui = nullptr;
    QString id;
    // What setItemData was last given, the amount as the row shows it (whole).
    CoinNoteInfo filledWith;
    bool filled = false;
    bool recallPending = false;
    bool newMark = false;
    // What describe last made of the row, before the new mark's word.
    QString description;
};
