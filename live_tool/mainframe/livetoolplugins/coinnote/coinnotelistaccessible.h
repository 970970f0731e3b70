#pragma once

#include <QAccessibleWidget>
#include <QHash>

class CoinNoteList;

// What a screen reader meets for the paid-message list: a list whose children are its rows, one per record
// whether or not a row widget shows it now, so every row stays reachable as the list scrolls. The view's own
// interface would list bare items, and the row widgets it carries are children of no accessible object.
class CoinNoteListAccessible : public QAccessibleWidget {
public:
    explicit CoinNoteListAccessible(CoinNoteList* list);
    ~CoinNoteListAccessible() override;

    // Makes Qt ask this class for every CoinNoteList; once per process.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    CoinNoteList* list() const;

    // The row interfaces made so far, by row; they read their record when asked, so they outlive refills.
    mutable QHash<int, QAccessible::Id> rows;
};
