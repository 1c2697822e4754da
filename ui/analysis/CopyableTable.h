// A read-only table whose selection Ctrl+C copies as tab-separated text, one line per row, as a
// spreadsheet takes it.
#pragma once

#include <QStringList>
#include <QTableWidget>

class CopyableTable : public QTableWidget
{
    Q_OBJECT

public:
    CopyableTable(int rows, const QStringList& columnCaptions, QWidget* parent = nullptr);

    // Puts text in a cell, right-aligned unless leftAligned.
    void setText(int row, int column, const QString& text, bool leftAligned = false);
    // The selected cells' bounding rows and columns as TSV; unselected cells inside it are empty.
    QString selectionText() const;
    // Copies selectionText() to the clipboard.
    void copySelection() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
