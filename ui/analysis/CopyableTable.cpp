/*
 * A QTableWidget set up for reading figures: cells are not editable by default, any set of cells
 * can be selected, and rows are short. setText creates items as needed, and the copy key goes
 * through selectionText to the clipboard.
 */
#include "ui/analysis/CopyableTable.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>

CopyableTable::CopyableTable(int rows, const QStringList& columnCaptions, QWidget* parent)
    : QTableWidget(rows, static_cast<int>(columnCaptions.size()), parent)
{
    setHorizontalHeaderLabels(columnCaptions);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
}

void CopyableTable::setText(int row, int column, const QString& text, bool leftAligned)
{
    QTableWidgetItem* cell = item(row, column);
    // A cell without an item yet gets one, which the table owns through setItem.
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    cell->setText(text);
    cell->setTextAlignment(Qt::AlignVCenter | (leftAligned ? Qt::AlignLeft : Qt::AlignRight));
}

QString CopyableTable::selectionText() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return {};
    // A selection may be separate blocks, and their bounding rectangle is copied. Selecting B2 and
    // D4 gives rows 2 to 4 and columns B to D: nine cells, seven of them empty.
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    QString text;
    for (int row = top; row <= bottom; ++row) {
        QStringList cells;
        for (int column = left; column <= right; ++column) {
            const QTableWidgetItem* cell = item(row, column);
            const bool chosen = selectionModel()->isSelected(model()->index(row, column));
            // Holes stay empty but keep their tab, so the columns line up when pasted.
            cells.append(chosen && cell ? cell->text() : QString());
        }
        text += cells.join(QLatin1Char('\t'));
        text += QLatin1Char('\n');
    }
    return text;
}

void CopyableTable::copySelection() const
{
    QApplication::clipboard()->setText(selectionText());
}

void CopyableTable::keyPressEvent(QKeyEvent* event)
{
    // Compared with the standard key, so the platform's copy shortcut counts; every other key
    // keeps the table's own behaviour.
    if (event == QKeySequence::Copy) {
        copySelection();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}
