#pragma once

#include <QListWidgetItem>
#include <QVariant>

// An item of the paid-message list: its height is a plain number it answers the size hint from. Setting a
// size hint the usual way allocates a table of values per item and signals each change; a long list sets
// 100 000 of them, and its fills lay every item out once anyway.
class CoinNoteListItem : public QListWidgetItem {
public:
    CoinNoteListItem() = default;

    QVariant data(int role) const override;

    // Sets an item's height without a signal; the caller lays the items out.
    static void setHeightOf(QListWidgetItem* item, int height);

private:
    int height = 0;
};
