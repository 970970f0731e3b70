#pragma once

#include "coinnoteinfo.h"

#include <QAbstractListModel>
#include <QFont>
#include <QVector>

// The list benchmarks' anchor: what a plain list view needs to show the same records, the records in a
// model whose size hint is each text's height at the bubble's width (measured with QFontMetrics when the
// view first asks), drawn by the standard delegate. Not the module's way; the figure to compare with.
class AnchorModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit AnchorModel(QObject* parent = nullptr);

    // Takes the records over; the caller keeps no copy.
    void setRecords(QVector<CoinNoteInfo>&& list);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QVector<CoinNoteInfo> records;
    mutable QVector<int> heights;
    QFont font;
};
