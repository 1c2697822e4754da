// A report-style list for millions of rows: all rows share one height and nothing is kept per
// row, so showing, scrolling and resetting cost the same whatever the model's row count. Qt's
// own table and tree views keep a few bytes per row, which a run of ten million games cannot
// afford. The vertical scroll bar counts rows; the horizontal one counts pixels.
#pragma once

#include <QAbstractItemView>

class QHeaderView;

class VirtualListView : public QAbstractItemView
{
    Q_OBJECT

public:
    explicit VirtualListView(QWidget* parent = nullptr);

    QHeaderView* header() const { return header_; }
    void setModel(QAbstractItemModel* model) override;

    int rowHeight() const { return rowHeight_; }
    // First row at the top of the viewport.
    int firstVisibleRow() const;
    // Rows that fit in the viewport completely, at least 1.
    int fullyVisibleRowCount() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    // Typing searches no row: a search would walk through millions of them.
    void keyboardSearch(const QString& search) override;
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void changeEvent(QEvent* event) override;

private:
    int rowCount() const;
    int columnCount() const;
    void updateRowHeight();
    void relayout();

    QHeaderView* header_;
    int rowHeight_ = 16;
};
