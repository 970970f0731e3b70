#pragma once

#include <QAccessibleWidget>
#include <QHash>

class CoinNoteList;
class KeptPlaces;

// What a screen reader meets for the paid-message list: a list whose children are its rows, one per record
// whether or not a row widget shows it now, so every row stays reachable as the list scrolls, and then the
// new-messages button once there is one. The view's own interface would list bare items, and the row widgets
// it carries are children of no accessible object. A row's node belongs to its record: a reader that keeps
// what it heard of a node keeps it of the same message after a refill.
class CoinNoteListAccessible : public QAccessibleWidget {
public:
    explicit CoinNoteListAccessible(CoinNoteList* list);
    ~CoinNoteListAccessible() override;

    // Makes Qt ask this class for every CoinNoteList (installed once per process), and drops the plain
    // view's interface if one was made for the list while it was being built.
    static void install(CoinNoteList* list);
    // After a fill: the row nodes follow their records, and a reader is told of the rows that went and came.
    static void followFill(CoinNoteList* list, const KeptPlaces& places);
    // Tells a reader that the current row has the focus, naming its node.
    static void tellCurrentFocused(CoinNoteList* list);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    CoinNoteList* list() const;
    QWidget* newMessagesButton() const;
    void moveRows(const KeptPlaces& places);

    // The row interfaces made so far, by the row their record is at now.
    mutable QHash<int, QAccessible::Id> rows;
};
