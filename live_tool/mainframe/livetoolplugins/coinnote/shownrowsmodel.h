#pragma once

#include <QAbstractListModel>

#include <functional>

struct ShownRecords;

// The paid-message list's rows as a view sees them: one per shown record, sized by the height kept for it.
// It holds nothing per row, so a new list, a search or an order costs the view one reset, not an object per
// record. The records themselves are read from the list; only the size hint is answered here.
class ShownRowsModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ShownRowsModel(const ShownRecords& shown, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Lets the shown records change wholesale: the views forget every row (and its widget) and lay them out
    // anew.
    void reshape(const std::function<void()>& change);

private:
    const ShownRecords& shown;
};
