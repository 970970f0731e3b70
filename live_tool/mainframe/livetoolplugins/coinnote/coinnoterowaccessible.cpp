/*
 * Serves two kinds of node with one class, told apart by part: a row, and the delete button that
 * is its only child. Text, place and state are looked up in the list by row index at each call, so
 * the index has to follow the record through setRow, and setGone ends the lookups. The button's
 * node is made when first asked for; its row then passes moves and the end on to it, and deletes
 * it.
 */
#include "coinnoterowaccessible.h"
#include "coinnoteitemwdg.h"
#include "coinnotelist.h"
#include "pluralcount.h"
#include "showntext.h"

#include <QPushButton>
#include <QScrollBar>

CoinNoteRowAccessible::CoinNoteRowAccessible(CoinNoteList* list, int row, Part part)
    : list(list)
    , row(row)
    , part(part) {}

CoinNoteRowAccessible::~CoinNoteRowAccessible() {
    // No QObject stands behind the button's node whose destruction could remove it, so the row
    // that registered it does.
    if (button)
        QAccessible::deleteAccessibleInterface(button);
}

bool CoinNoteRowAccessible::isValid() const {
    // With 3 records, a node at row 3 is invalid, but one marked gone stays valid while the list
    // lives, though its text is empty.
    return list && (gone || showsRecord());
}

bool CoinNoteRowAccessible::showsRecord() const {
    return list && !gone && row >= 0 && row < list->count();
}

void CoinNoteRowAccessible::setRow(int now) {
    row = now;
    // The cast relies on child() being the one place that sets this id, with a node of this class.
    if (button)
        static_cast<CoinNoteRowAccessible*>(QAccessible::accessibleInterface(button))->setRow(now);
}

void CoinNoteRowAccessible::setGone() {
    gone = true;
    if (button)
        static_cast<CoinNoteRowAccessible*>(QAccessible::accessibleInterface(button))->setGone();
}

QObject* CoinNoteRowAccessible::object() const {
    return nullptr;
}

QWindow* CoinNoteRowAccessible::window() const {
    return list ? list->window()->windowHandle() : nullptr;
}

QAccessibleInterface* CoinNoteRowAccessible::parent() const {
    if (!list)
        return nullptr;
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
    // A button finds its row through the view by index, so an outdated index would give it another
    // record's row as parent.
    return part == Part::Row ? view : (view ? view->child(row) : nullptr);
}

QAccessibleInterface* CoinNoteRowAccessible::child(int index) const {
    if (part != Part::Row || index != 0 || !showsRecord())
        return nullptr;
    // Made once and kept under its id, so later calls return the same node.
    if (!button)
        button = QAccessible::registerAccessibleInterface(
            new CoinNoteRowAccessible(list, row, Part::DeleteButton));
    return QAccessible::accessibleInterface(button);
}

int CoinNoteRowAccessible::childCount() const {
    return part == Part::Row && showsRecord() ? 1 : 0;
}

int CoinNoteRowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Looks without making the node: a button nobody asked for yet gives -1.
    return button && child == QAccessible::accessibleInterface(button) ? 0 : -1;
}

QAccessibleInterface* CoinNoteRowAccessible::childAt(int x, int y) const {
    QAccessibleInterface* deleteButton = child(0);
    return deleteButton && deleteButton->rect().contains(x, y) ? deleteButton : nullptr;
}

QAccessibleInterface* CoinNoteRowAccessible::focusChild() const {
    return nullptr;
}

QString CoinNoteRowAccessible::text(QAccessible::Text t) const {
    if (!showsRecord())
        return QString();
    const CoinNoteInfo& info = list->recordAt(row);
    // What a screen reader hears of the viewer's texts, each closed off from the words around it.
    const QString name = ShownText::spoken(ShownText::name(info.userName));
    QString shown = ShownText::spoken(ShownText::message(info.msg));
    if (part == Part::DeleteButton) {
        if (t == QAccessible::Name)
            return CoinNoteItemWdg::tr("删除%1的付费留言").arg(name);
        if (t == QAccessible::Description)
            return list->isRecallPending(info.msgId) ? CoinNoteItemWdg::tr("删除中…") : shown;
        return QString();
    }
    if (t != QAccessible::Name)
        return QString();
    // One arg call fills all three places at once, so a viewer named "%2" keeps that name; chained
    // calls would put the amount there. From here on, row is this sentence and hides the index.
    const QString row = CoinNoteList::tr("%1，%2金币：%3", nullptr, PluralCount::of(info.coins))
                            .arg(name, CoinNoteItemWdg::shownAmount(info.coins), shown);
    return list->newMarks().isNew(info.msgId) ? CoinNoteList::tr("新，%1").arg(row) : row;
}

void CoinNoteRowAccessible::setText(QAccessible::Text, const QString&) {}

QRect CoinNoteRowAccessible::rect() const {
    if (!showsRecord())
        return QRect();
    const QModelIndex item = list->model()->index(row, 0);
    if (!item.isValid())
        return QRect();
    // In viewport coordinates, so a row scrolled off the top has a negative y; readers expect
    // screen coordinates.
    const QRect local = list->visualRect(item);
    const QRect global(list->viewport()->mapToGlobal(local.topLeft()), local.size());
    if (part == Part::Row)
        return global;
    if (QWidget* shown = list->rowWidget(row)) {
        if (auto* deleteButton = shown->findChild<QPushButton*>(QStringLiteral("btnDelete")))
            return QRect(deleteButton->mapToGlobal(QPoint(0, 0)), deleteButton->size());
    }
    // Where the row's form puts its button, for a row scrolled out of view.
    return CoinNoteItemWdg::deleteButtonRect().translated(global.topLeft());
}

QAccessible::Role CoinNoteRowAccessible::role() const {
    return part == Part::Row ? QAccessible::ListItem : QAccessible::PushButton;
}

QAccessible::State CoinNoteRowAccessible::state() const {
    QAccessible::State s;
    if (!showsRecord()) {
        s.invalid = true;
        return s;
    }
    const QModelIndex item = list->model()->index(row, 0);
    const QRect local = list->visualRect(item);
    // A row partly in view still counts as shown: 60 high at y -50, its last 10 pixels are
    // visible. A button is judged by its row's rectangle.
    if (!local.intersects(list->viewport()->rect())) {
        s.offscreen = true;
        s.invisible = true;
    }
    if (part == Part::Row) {
        s.selectable = true;
        s.focusable = true;
        s.selected = list->selectionModel()->isSelected(item);
        // The keyboard focus is the list's own; its current row stands in for it.
        s.focused = list->hasFocus() && list->currentRow() == row;
    } else {
        s.disabled = list->isRecallPending(list->recordAt(row).msgId);
    }
    return s;
}

void* CoinNoteRowAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (part == Part::DeleteButton && type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList CoinNoteRowAccessible::actionNames() const {
    return part == Part::DeleteButton ? QStringList{pressAction()} : QStringList();
}

void CoinNoteRowAccessible::doAction(const QString& actionName) {
    // A press arriving after the record went does nothing, rather than reach whichever message now
    // has that index.
    if (part == Part::DeleteButton && actionName == pressAction() && showsRecord())
        list->requestDelete(row);
}

QStringList CoinNoteRowAccessible::keyBindingsForAction(const QString&) const {
    return QStringList();
}
