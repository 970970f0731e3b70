#pragma once

#include "listviewchoice.h"

#include <QObject>

class CoinNoteList;
class QComboBox;
class QLineEdit;
class QWidget;

// The search row over the list: the field filters as the streamer types, the order beside it, both kept in
// the choice that outlives the window. The row shows when the list does not fit its view, while a search or
// an order other than the server's is chosen, and whenever Ctrl+F asks for it; Escape in the field clears
// it. Wires the controls without slots of the window's own.
class FindRow : public QObject {
public:
    struct Parts {
        QWidget* row = nullptr;
        QLineEdit* search = nullptr;
        QComboBox* sort = nullptr;
        CoinNoteList* list = nullptr;
    };

    // choice: where the search and order are kept (the manager's); nullptr keeps them here.
    FindRow(const Parts& parts, ListViewChoice* choice, QWidget* window);

    // After a list, a search or an order is in: whether the row shows.
    void updateShown();
    // Shows the row and puts the keyboard in the field, its text selected.
    void reveal();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyChoice();
    void changeChoice();
    bool keepsOpen() const;

    Parts parts;
    ListViewChoice ownChoice;
    ListViewChoice* choice = nullptr;
};
