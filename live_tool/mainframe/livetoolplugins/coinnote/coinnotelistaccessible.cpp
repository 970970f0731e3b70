/*
 * Presents the paid-message list to screen readers as a list whose children are its rows, followed
 * by the new-messages button while that exists. Row interfaces are made on first request and
 * remembered by row number as Qt accessible ids, so a reader keeps the same node for a record.
 * After a fill, the remembered nodes are moved to their records' new rows before any event naming
 * a row number goes out; the list tells the focused row separately, once its current row is back.
 */
#include "coinnotelistaccessible.h"
#include "coinnotelist.h"
#include "coinnoterowaccessible.h"
#include "keptplaces.h"

#include <QPushButton>
#include <QScrollBar>

namespace {

// More rows coming in at once than a reader would be told of one by one: the list's reorder covers them.
constexpr int maxAddedTold = 32;

// Qt tries the object's class name and then those of its base classes; null for any other name
// lets it go on to other factories.
QAccessibleInterface* listInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("CoinNoteList")) {
        if (auto* list = qobject_cast<CoinNoteList*>(object))
            return new CoinNoteListAccessible(list);
    }
    return nullptr;
}

} // namespace

CoinNoteListAccessible::CoinNoteListAccessible(CoinNoteList* list)
    : QAccessibleWidget(list, QAccessible::List) {}

CoinNoteListAccessible::~CoinNoteListAccessible() {
    // Each row was registered with Qt by child(), so it is released through its id, not deleted
    // directly.
    for (QAccessible::Id id : qAsConst(rows))
        QAccessible::deleteAccessibleInterface(id);
}

void CoinNoteListAccessible::install(CoinNoteList* list) {
    // The static initialiser runs once per process, so several lists still add a single factory.
    static const bool installed = []() {
        QAccessible::installFactory(&listInterface);
        return true;
    }();
    Q_UNUSED(installed)
    // An event raised while the view was being built (a screen reader already running) has Qt make and keep
    // the interface of the class built so far, a plain list view's.
    if (!QAccessible::isActive())
        return;
    // With nothing cached this already makes the right interface through the factory; a cached
    // plain one is dropped, and the next query makes ours.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(list);
    if (made && !dynamic_cast<CoinNoteListAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void CoinNoteListAccessible::followFill(CoinNoteList* list, const KeptPlaces& places) {
    if (!QAccessible::isActive())
        return;
    auto* view = dynamic_cast<CoinNoteListAccessible*>(QAccessible::queryAccessibleInterface(list));
    if (!view)
        return;
    view->moveRows(places);
    // 3 new among 40 rows are told singly; 33 new, or 3 new out of 3 (nothing kept), get the
    // reorder alone.
    if (places.added().size() < places.newCount() && places.added().size() <= maxAddedTold) {
        for (int j : places.added()) {
            QAccessibleEvent added(list, QAccessible::ObjectCreated);
            added.setChild(j);
            QAccessible::updateAccessibility(&added);
        }
    }
    QAccessibleEvent reorder(list, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

void CoinNoteListAccessible::moveRows(const KeptPlaces& places) {
    // A separate hash, because a row moving from 2 to 5 could otherwise overwrite the node still
    // waiting under 5.
    QHash<int, QAccessible::Id> moved;
    moved.reserve(rows.size());
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        auto* row = static_cast<CoinNoteRowAccessible*>(QAccessible::accessibleInterface(it.value()));
        const int now = places.placeOf(it.key());
        if (now >= 0) {
            row->setRow(now);
            moved.insert(now, it.value());
            continue;
        }
        // Told while the node still stands for the record that went.
        row->setGone();
        QAccessibleEvent gone(row, QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&gone);
        QAccessible::deleteAccessibleInterface(it.value());
    }
    rows.swap(moved);
}

void CoinNoteListAccessible::tellCurrentFocused(CoinNoteList* list) {
    if (!QAccessible::isActive() || !list->hasFocus() || list->currentRow() < 0)
        return;
    QAccessibleEvent focus(list, QAccessible::Focus);
    focus.setChild(list->currentRow());
    QAccessible::updateAccessibility(&focus);
}

CoinNoteList* CoinNoteListAccessible::list() const {
    return static_cast<CoinNoteList*>(widget());
}

QWidget* CoinNoteListAccessible::newMessagesButton() const {
    return list()->findChild<QPushButton*>(QStringLiteral("btnNewMessages"), Qt::FindDirectChildrenOnly);
}

int CoinNoteListAccessible::childCount() const {
    return list()->count() + (newMessagesButton() ? 1 : 0);
}

QAccessibleInterface* CoinNoteListAccessible::child(int index) const {
    const int records = list()->count();
    // The button sits just past the last row: with 10 records, rows are 0 to 9 and the button is
    // 10. This number shifts with the record count, so the button is never stored in the hash.
    if (index == records)
        return newMessagesButton() ? QAccessible::queryAccessibleInterface(newMessagesButton()) : nullptr;
    if (index < 0 || index > records)
        return nullptr;
    auto known = rows.constFind(index);
    if (known != rows.constEnd())
        return QAccessible::accessibleInterface(known.value());
    auto* row = new CoinNoteRowAccessible(list(), index, CoinNoteRowAccessible::Part::Row);
    rows.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int CoinNoteListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child && child->object() && child->object() == newMessagesButton())
        return list()->count();
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        // Compares nodes by identity; a row number beyond the present count is reported as no
        // child.
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key() < list()->count() ? it.key() : -1;
    }
    return -1;
}

QAccessibleInterface* CoinNoteListAccessible::childAt(int x, int y) const {
    CoinNoteList* view = list();
    QWidget* button = newMessagesButton();
    // Tested before the rows, as the button may lie over them; x and y are screen coordinates.
    if (button && button->isVisible() &&
        QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).contains(x, y))
        return QAccessible::queryAccessibleInterface(button);
    const QPoint local = view->viewport()->mapFromGlobal(QPoint(x, y));
    if (!view->viewport()->rect().contains(local))
        return nullptr;
    const QModelIndex at = view->indexAt(local);
    return at.isValid() ? child(at.row()) : nullptr;
}

QAccessibleInterface* CoinNoteListAccessible::focusChild() const {
    CoinNoteList* view = list();
    QWidget* button = newMessagesButton();
    if (button && button->hasFocus())
        return QAccessible::queryAccessibleInterface(button);
    return view->hasFocus() && view->currentRow() >= 0 ? child(view->currentRow()) : nullptr;
}
