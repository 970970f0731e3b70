#include "findrow.h"
#include "coinnotelist.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>

FindRow::FindRow(const Parts& parts, ListViewChoice* choice, QWidget* window)
    : QObject(window)
    , parts(parts)
    , choice(choice ? choice : &ownChoice) {
    // What was chosen before the window was made again stays.
    parts.search->setText(this->choice->query);
    parts.sort->setCurrentIndex(this->choice->sort == ListViewChoice::CoinsHighFirst ? 1 : 0);
    applyChoice();
    connect(parts.search, &QLineEdit::textChanged, this, [this]() { changeChoice(); });
    connect(parts.sort, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this]() { changeChoice(); });
    auto* find = new QShortcut(QKeySequence::Find, window);
    // Ctrl+F from anywhere in the window, the list and the switch included.
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this]() { reveal(); });
    parts.search->installEventFilter(this);
    parts.row->hide();
}

void FindRow::applyChoice() {
    choice->query = parts.search->text();
    choice->sort =
        parts.sort->currentIndex() == 1 ? ListViewChoice::CoinsHighFirst : ListViewChoice::ServerOrder;
    parts.list->setViewChoice(choice->query, choice->sort);
}

void FindRow::changeChoice() {
    // A new search or order starts from its first rows; a refresh later keeps the row at the top instead.
    parts.list->scrollToTop();
    applyChoice();
}

bool FindRow::keepsOpen() const {
    return !parts.search->text().trimmed().isEmpty() || choice->sort != ListViewChoice::ServerOrder ||
           parts.search->hasFocus() || parts.sort->hasFocus();
}

void FindRow::updateShown() {
    // Measured on the view as it is: once shown, the row takes room, so a list that did not fit still does
    // not; once hidden, a list that fitted still does. So the row does not come and go as it shows.
    const bool overflows = parts.list->verticalScrollBar()->maximum() > 0;
    parts.row->setVisible(keepsOpen() || overflows);
}

void FindRow::reveal() {
    parts.row->show();
    parts.search->setFocus(Qt::ShortcutFocusReason);
    parts.search->selectAll();
}

bool FindRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parts.search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The first Escape clears the search; on an empty field it closes the window, as anywhere else.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
            !parts.search->text().isEmpty()) {
            parts.search->clear();
            return true;
        }
    }
    if (watched == parts.search && event->type() == QEvent::FocusIn)
        parts.list->prepareSearch();
    if (watched == parts.search && event->type() == QEvent::FocusOut)
        updateShown();
    return QObject::eventFilter(watched, event);
}
