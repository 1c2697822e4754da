// The table model behind the lists of a run (per game, per bonus): a row count and column
// captions of its own, and the text of each cell asked from a row-text source on demand, so no
// text is stored per row.
#pragma once

#include <functional>

#include <QAbstractTableModel>
#include <QStringList>

class RowTextModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Text of one cell: row, column.
    using RowTextSource = std::function<QString(int row, int column)>;

    RowTextModel(const QStringList& captions, RowTextSource source, QObject* parent = nullptr);

    // Replaces every row at once; the source must answer for rows below rows.
    void setRowCount(int rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList captions_;
    RowTextSource source_;
    int rows_ = 0;
};
