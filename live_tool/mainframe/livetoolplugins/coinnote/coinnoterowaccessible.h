#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

class CoinNoteList;

// One row of the paid-message list for a screen reader, or the row's delete button: named from the record
// the list shows at that row (the shown name, the amount and the text), the button's press asking for the
// row's confirmation as a click on it does. Reads the list each time; the list moves it with its record
// across refills.
class CoinNoteRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    enum class Part { Row, DeleteButton };

    CoinNoteRowAccessible(CoinNoteList* list, int row, Part part);
    ~CoinNoteRowAccessible() override;

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // Its record is at row now (its button's too).
    void setRow(int now);
    // Its record went: it names nothing any more, and stays valid only to be told gone.
    void setGone();

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    bool showsRecord() const;

    QPointer<CoinNoteList> list;
    int row = 0;
    Part part = Part::Row;
    bool gone = false;
    mutable QAccessible::Id button = 0;
};
