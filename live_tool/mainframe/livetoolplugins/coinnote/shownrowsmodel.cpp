/*
 * Answers a view's row count and size hints straight from a ShownRecords it only refers to, which
 * must therefore outlive the model.
 */
#include "shownrowsmodel.h"
#include "coinnoteitemwdg.h"
#include "shownrecords.h"

#include <QSize>

ShownRowsModel::ShownRowsModel(const ShownRecords& shown, QObject* parent)
    : QAbstractListModel(parent)
    , shown(shown) {}

int ShownRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown.records.size();
}

QVariant ShownRowsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::SizeHintRole || !index.isValid() || index.row() >= shown.heights.size())
        return QVariant();
    return QSize(CoinNoteItemWdg::contentWidth(), shown.heights.at(index.row()));
}

void ShownRowsModel::reshape(const std::function<void()>& change) {
    // Records and heights may change only between these two calls: views drop their indexes at the
    // reset and read the new count after it.
    beginResetModel();
    change();
    endResetModel();
}
