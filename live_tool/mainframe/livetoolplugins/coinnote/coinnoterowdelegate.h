#pragma once

#include <QStyledItemDelegate>

class CoinNoteList;

// The paid-message list's delegate: paints rows as the stylesheet says and, where the view lets go of a row
// widget (the row scrolled away, the rows reset), hands it back to the list for reuse rather than deleting
// it.
class CoinNoteRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CoinNoteRowDelegate(CoinNoteList* list);

    // From now on widgets are deleted as usual; the list calls this while it is being destroyed.
    void detach();

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // The row's height from the list's own table: the view asks for every row at each layout.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CoinNoteList* list = nullptr;
};
