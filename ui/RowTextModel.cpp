/*
 * Presents a flat table whose cell texts are asked from the source function at each data() call;
 * only the row count and the captions are stored. setRowCount resets the whole model, so views
 * drop every cached row and ask again. Child indexes report no rows or columns, and non-display
 * roles or out-of-range cells return an empty QVariant.
 */
#include "ui/RowTextModel.h"

#include <utility>

RowTextModel::RowTextModel(const QStringList& captions, RowTextSource source, QObject* parent)
    : QAbstractTableModel(parent)
    , captions_(captions)
    , source_(std::move(source))
{
}

void RowTextModel::setRowCount(int rows)
{
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

int RowTextModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int RowTextModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant RowTextModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_ || index.column() >= captions_.size())
        return {};
    return source_(index.row(), index.column());
}

QVariant RowTextModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= captions_.size())
        return {};
    return captions_.at(section);
}

Qt::ItemFlags RowTextModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
