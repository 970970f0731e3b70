/*
 * Gives the paid-message list an accessible object whose children are made per record, on demand.
 * A factory hands Qt the list's interface; child() then creates and registers each row's interface
 * once, and lookups by position, focus or pointer go through the same table of ids.
 */
#include "coinnotelistaccessible.h"
#include "coinnotelist.h"
#include "coinnoterowaccessible.h"

#include <QScrollBar>

namespace {

QAccessibleInterface* listInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("CoinNoteList")) {
        if (auto* list = qobject_cast<CoinNoteList*>(object))
            return new CoinNoteListAccessible(list);
    }
    // Null leaves other classes to Qt's remaining factories.
    return nullptr;
}

} // namespace

CoinNoteListAccessible::CoinNoteListAccessible(CoinNoteList* list)
    : QAccessibleWidget(list, QAccessible::List) {}

CoinNoteListAccessible::~CoinNoteListAccessible() {
    // The rows were registered with Qt's accessibility cache, so they are released by id, not with
    // a plain delete.
    for (QAccessible::Id id : qAsConst(rows))
        QAccessible::deleteAccessibleInterface(id);
}

void CoinNoteListAccessible::install() {
    static const bool installed = []() {
        QAccessible::installFactory(&listInterface);
        return true;
    }();
    Q_UNUSED(installed)
}

CoinNoteList* CoinNoteListAccessible::list() const {
    return static_cast<CoinNoteList*>(widget());
}

int CoinNoteListAccessible::childCount() const {
    return list()->recordCount();
}

QAccessibleInterface* CoinNoteListAccessible::child(int index) const {
    // Checked before the table, which may still hold rows beyond the end of a list that has
    // shrunk.
    if (index < 0 || index >= childCount())
        return nullptr;
    auto known = rows.constFind(index);
    if (known != rows.constEnd())
        return QAccessible::accessibleInterface(known.value());
    auto* row = new CoinNoteRowAccessible(list(), index, CoinNoteRowAccessible::Part::Row);
    rows.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int CoinNoteListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        // After a shrink from 5 records to 3, the interface kept for row 4 gives -1.
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key() < childCount() ? it.key() : -1;
    }
    return -1;
}

QAccessibleInterface* CoinNoteListAccessible::childAt(int x, int y) const {
    CoinNoteList* view = list();
    // Screen readers pass screen coordinates, while itemAt expects viewport ones.
    const QPoint local = view->viewport()->mapFromGlobal(QPoint(x, y));
    if (!view->viewport()->rect().contains(local))
        return nullptr;
    QListWidgetItem* item = view->itemAt(local);
    return item ? child(view->row(item)) : nullptr;
}

QAccessibleInterface* CoinNoteListAccessible::focusChild() const {
    CoinNoteList* view = list();
    return view->hasFocus() && view->currentRow() >= 0 ? child(view->currentRow()) : nullptr;
}
