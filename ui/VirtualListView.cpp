/*
 * Draws a flat model as rows of one fixed height under its own horizontal header, working out each
 * row's place from the vertical scroll bar, whose value is the index of the top row. No per-row
 * state is stored. relayout() runs on model, header, font and style changes: it recomputes the
 * header's geometry and both scroll ranges through updateGeometries(), then repaints. visualRect,
 * indexAt, setSelection and visualRegionForSelection all convert between pixels and rows with
 * rowHeight_, counted from firstVisibleRow(). paintEvent draws only the rows and cells that the
 * damaged rectangle touches, in the header's visual column order.
 */
#include "ui/VirtualListView.h"

#include <algorithm>
#include <limits>

#include <QEvent>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

VirtualListView::VirtualListView(QWidget* parent)
    : QAbstractItemView(parent)
    , header_(new QHeaderView(Qt::Horizontal, this))
{
    header_->setSectionsClickable(false);
    header_->setHighlightSections(false);
    header_->setStretchLastSection(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A resized or dragged column changes the cells' x positions and the header's total length, so
    // the horizontal range and the painting are redone.
    connect(header_, &QHeaderView::sectionResized, this, [this] { relayout(); });
    connect(header_, &QHeaderView::sectionMoved, this, [this] { relayout(); });
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollMode(ScrollPerPixel);
    // Together with setPageStep and setRange in updateGeometries, this makes the vertical bar
    // count rows rather than pixels.
    setVerticalScrollMode(ScrollPerItem);
    // A new current row is scrolled into sight (scrollTo() costs the same at any row count), so
    // the arrow keys, the page keys, Home and End keep it on screen.
    setAutoScroll(true);
    // Sets rowHeight_ from the current font before the first layout.
    updateRowHeight();
}

void VirtualListView::setModel(QAbstractItemModel* model)
{
    if (this->model()) {
        // Drops every connection from the old model to this view before the base class and the
        // lines below connect the new one.
        disconnect(this->model(), nullptr, this, nullptr);
    }
    QAbstractItemView::setModel(model);
    header_->setModel(model);
    if (model) {
        // Rows inserted arrive through the rowsInserted() override; these four signals only need a
        // new layout.
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { relayout(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { relayout(); });
        connect(model, &QAbstractItemModel::columnsInserted, this, [this] { relayout(); });
        connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { relayout(); });
    }
    relayout();
}

int VirtualListView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int VirtualListView::columnCount() const
{
    return model() ? model()->columnCount(rootIndex()) : 0;
}

int VirtualListView::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

int VirtualListView::fullyVisibleRowCount() const
{
    // For example, a 100-pixel viewport with 19-pixel rows gives 5. A viewport smaller than one
    // row still gives 1, so page steps and page moves never become zero.
    return std::max(1, viewport()->height() / rowHeight_);
}

QRect VirtualListView::visualRect(const QModelIndex& index) const
{
    // An index under another parent has no place in this flat list, so it gets an empty rectangle.
    if (!index.isValid() || index.parent() != rootIndex())
        return {};
    // Rows far from the viewport are placed just outside it, which keeps the pixel arithmetic
    // in range for any row count.
    const qint64 offsetRows = qint64{index.row()} - firstVisibleRow();
    // For example, a 190-pixel viewport with 19-pixel rows gives a limit of 12. Row 5,000,000 seen
    // from top row 0 is clamped to offset 12, so y = 228, just below the viewport.
    const qint64 limit = viewport()->height() / rowHeight_ + 2;
    const int y = static_cast<int>(std::clamp(offsetRows, -limit, limit) * rowHeight_);
    return QRect(header_->sectionViewportPosition(index.column()), y, header_->sectionSize(index.column()), rowHeight_);
}

void VirtualListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const int top = firstVisibleRow();
    const int visible = fullyVisibleRowCount();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
    case PositionAtTop:
        bar->setValue(row);
        break;
    case PositionAtBottom:
        // For example, row 100 with 10 visible rows sets the top to 91, making row 100 the last
        // fully shown row. Values outside the bar's range are clamped by the bar itself.
        bar->setValue(row - visible + 1);
        break;
    case PositionAtCenter:
        bar->setValue(row - visible / 2);
        break;
    case EnsureVisible:
        // With EnsureVisible the bar moves only when the row lies above the top or below the last
        // fully visible row.
        if (row < top)
            bar->setValue(row);
        else if (row >= top + visible)
            bar->setValue(row - visible + 1);
        break;
    }
    // Horizontally the view scrolls by the column's logical pixel extent, just enough to bring its
    // nearer edge into view.
    const int left = header_->sectionPosition(index.column());
    const int right = left + header_->sectionSize(index.column());
    QScrollBar* across = horizontalScrollBar();
    if (left < across->value())
        across->setValue(left);
    else if (right > across->value() + viewport()->width())
        across->setValue(right - viewport()->width());
}

QModelIndex VirtualListView::indexAt(const QPoint& point) const
{
    // A negative y is refused first, because integer division would otherwise truncate -5 / 19 to
    // 0 and hit the top row.
    if (!model() || point.y() < 0)
        return {};
    // The 64-bit sum cannot overflow near the int limit. A row past the last one, or an x past the
    // last column (logicalIndexAt gives -1), yields no index.
    const qint64 row = qint64{firstVisibleRow()} + point.y() / rowHeight_;
    const int column = header_->logicalIndexAt(point.x());
    if (row >= rowCount() || column < 0)
        return {};
    return model()->index(static_cast<int>(row), column, rootIndex());
}

void VirtualListView::keyboardSearch(const QString&)
{
}

void VirtualListView::reset()
{
    QAbstractItemView::reset();
    // Returns to the top after a reset, because the old top row may no longer exist.
    verticalScrollBar()->setValue(0);
    relayout();
}

QModelIndex VirtualListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = rowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    // With no current index the row starts at -1, so MoveDown and MoveNext land on row 0; MoveUp
    // and MovePrevious also give row 0.
    qint64 row = current.isValid() ? current.row() : -1;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = current.isValid() ? row - 1 : 0;
        break;
    case MoveDown:
    case MoveNext:
        row += 1;
        break;
    case MovePageUp:
        // For example, PageUp from row 3 with 10 visible rows gives -7, which the clamp below
        // turns into 0.
        row -= fullyVisibleRowCount();
        break;
    case MovePageDown:
        row += fullyVisibleRowCount();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        // Columns are not cursor targets, so the current index stays as it is, invalid or not.
        return current;
    }
    // The 64-bit row keeps a page step near the int limit from wrapping before the clamp.
    row = std::clamp<qint64>(row, 0, rows - 1);
    return model()->index(static_cast<int>(row), column, rootIndex());
}

int VirtualListView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int VirtualListView::verticalOffset() const
{
    // The pixel offset can pass the int range: 200,000,000 rows at 19 pixels is beyond 2^31, so
    // the value is capped.
    const qint64 pixels = qint64{firstVisibleRow()} * rowHeight_;
    return static_cast<int>(std::min<qint64>(pixels, std::numeric_limits<int>::max()));
}

bool VirtualListView::isIndexHidden(const QModelIndex&) const
{
    return false;
}

void VirtualListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const int rows = rowCount();
    const int columns = columnCount();
    if (rows == 0 || columns == 0 || !selectionModel())
        return;
    const QRect area = rect.normalized();
    // Selection is always whole rows across every column. Rectangle edges beyond the list are
    // clamped to the first or last row.
    const qint64 top = std::clamp<qint64>(qint64{firstVisibleRow()} + area.top() / rowHeight_, 0, rows - 1);
    const qint64 bottom = std::clamp<qint64>(qint64{firstVisibleRow()} + area.bottom() / rowHeight_, 0, rows - 1);
    const QItemSelection selection(model()->index(static_cast<int>(top), 0, rootIndex()),
                                   model()->index(static_cast<int>(bottom), columns - 1, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion VirtualListView::visualRegionForSelection(const QItemSelection& selection) const
{
    const int top = firstVisibleRow();
    // One past the last fully visible row, so a partly shown row at the bottom is included.
    const int bottom = top + viewport()->height() / rowHeight_ + 1;
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first > last)
            continue;
        // Each band spans the full viewport width, matching the whole-row selection.
        region += QRect(0, (first - top) * rowHeight_, viewport()->width(), (last - first + 1) * rowHeight_);
    }
    return region;
}

void VirtualListView::paintEvent(QPaintEvent* event)
{
    if (!model())
        return;
    QPainter painter(viewport());
    const int rows = rowCount();
    const int top = firstVisibleRow();
    // The number of viewport rows to paint: those the damaged rectangle reaches, but never more
    // than the rows left below the top. For example, 3 rows with top 0 and a rectangle bottom of
    // 189 gives min(3, 10) = 3.
    const int shown = std::min<qint64>(qint64{rows} - top, event->rect().bottom() / rowHeight_ + 1);
    // Rows above the damaged rectangle are skipped.
    const int firstPainted = std::max(0, event->rect().top() / rowHeight_);

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Saved once so every cell starts from the same state, without the selection or focus flags
    // set for the previous cell.
    const QStyle::State baseState = option.state;
    const QModelIndex current = currentIndex();
    const QItemSelectionModel* selection = selectionModel();

    for (int offset = firstPainted; offset < shown; ++offset) {
        const int row = top + offset;
        // Walks the header's visual order, so moved columns are painted where they now stand.
        for (int visual = 0; visual < header_->count(); ++visual) {
            const int column = header_->logicalIndex(visual);
            if (header_->isSectionHidden(column))
                continue;
            const QRect cell(header_->sectionViewportPosition(column), offset * rowHeight_,
                             header_->sectionSize(column), rowHeight_);
            if (!cell.intersects(event->rect()))
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            option.rect = cell;
            option.state = baseState;
            if (selection && selection->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (index == current && hasFocus())
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
}

void VirtualListView::updateGeometries()
{
    // The header sits in a top viewport margin of its own height, or zero when hidden.
    const int headerHeight = header_->isHidden() ? 0 : header_->sizeHint().height();
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);

    QScrollBar* down = verticalScrollBar();
    down->setSingleStep(1);
    down->setPageStep(fullyVisibleRowCount());
    // For example, 100 rows with 10 visible give a range of 0 to 90, so the last row can rest at
    // the bottom. An empty model gives 0 to 0.
    down->setRange(0, std::max(0, rowCount() - fullyVisibleRowCount()));

    QScrollBar* across = horizontalScrollBar();
    across->setSingleStep(std::max(1, rowHeight_));
    across->setPageStep(area.width());
    across->setRange(0, std::max(0, header_->length() - area.width()));
    // Applied after setRange, which may have clamped the value, so the header stays aligned with
    // the cells.
    header_->setOffset(across->value());

    QAbstractItemView::updateGeometries();
}

// dy is not used: rows are read from the bar's value at paint time, so the whole viewport is
// repainted instead of shifting pixels.
void VirtualListView::scrollContentsBy(int dx, int)
{
    if (dx != 0)
        header_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void VirtualListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    relayout();
}

void VirtualListView::changeEvent(QEvent* event)
{
    // A new font or style changes fontMetrics(), and with it the row height.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateRowHeight();
    QAbstractItemView::changeEvent(event);
}

void VirtualListView::updateRowHeight()
{
    // For example, a font 16 pixels high gives 19-pixel rows. The floor of 1 keeps every division
    // by rowHeight_ defined.
    rowHeight_ = std::max(1, fontMetrics().height() + 3);
    relayout();
}

void VirtualListView::relayout()
{
    updateGeometries();
    viewport()->update();
}
