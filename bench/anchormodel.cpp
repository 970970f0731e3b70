/*
 * Serves the records as a flat list and caches a height per row, where 0 means not yet measured,
 * so a text is laid out once until setRecords() replaces the list.
 */
#include "anchormodel.h"
#include "fontbaseline.h"

#include <QFontMetrics>
#include <QSize>

AnchorModel::AnchorModel(QObject* parent)
    : QAbstractListModel(parent) {
    font.setPixelSize(12);
}

void AnchorModel::setRecords(QVector<CoinNoteInfo>&& list) {
    beginResetModel();
    records = std::move(list);
    // Clears old heights as well as resizing: data() indexes this by row, so both sizes must
    // match.
    heights.fill(0, records.size());
    endResetModel();
}

int AnchorModel::rowCount(const QModelIndex& parent) const {
    // Only the invalid root parent has rows; items have no children.
    return parent.isValid() ? 0 : records.size();
}

QVariant AnchorModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= records.size())
        return QVariant();
    const CoinNoteInfo& info = records.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("%1  %2\n%3").arg(info.userName).arg(info.coins).arg(info.msg.left(400));
    case Qt::SizeHintRole: {
        int& height = heights[index.row()];
        if (height == 0) {
            // The row's head and margins, as the module's rows have them, and the text's wrapped height.
            const QRect text = QFontMetrics(font).boundingRect(QRect(0, 0, fontbaseline::wrapWidth, 1 << 20),
                                                               Qt::TextWordWrap, info.msg.left(400));
            // The fixed parts total 80, so a 34-pixel text gives 114 and no measured height is 0.
            height = 4 + 42 + 3 + text.height() + 27 + 4;
        }
        return QSize(390, height);
    }
    default:
        return QVariant();
    }
}
