// 台データ一括推測: a hall's data at once. One row per machine (台番号, G数, BIG, REG), pasted from a
// spreadsheet or a web page, typed, or opened from the CSV `dizaruvad-cli estimate --csv` reads;
// beside each, its setting posterior at the prior of the PriorEditor, the most likely setting, the
// chance of a high setting, the expected payout rate, and the expected balance and chance of profit
// of its next Play数 games: the figures of `estimate --csv --next N`, worked out by the same code.
#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "analysis/HallEstimate.h"

class CopyableTable;
class PriorEditor;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidgetItem;
class SettingDistributionsJob;
class UserDialogs;

class HallTableWindow : public QWidget
{
    Q_OBJECT

public:
    enum Column {
        MachineColumn,
        GamesColumn,
        BigColumn,
        RegColumn,
        FirstSettingColumn, // 設定1 … 設定6
        MostLikelyColumn = FirstSettingColumn + 6,
        HighSettingsColumn,
        PayoutRateColumn,
        BalanceColumn,
        ProfitColumn,
        ColumnCount
    };

    HallTableWindow(UserDialogs& dialogs, QWidget* parent = nullptr);

    // Adds the machines of the text on the clipboard after the rows there are; a text with cells
    // that cannot be read changes nothing and names them in one error box.
    void paste();
    void addRow();
    // Removes the rows of the selected cells.
    void removeSelectedRows();
    void openCsv();
    void saveCsv();

    // The rows' machines as shown, top to bottom; rows with a count missing or out of reach are
    // left out.
    std::vector<HallMachine> machines() const;

    CopyableTable* table() const { return table_; }
    PriorEditor* priorEditor() const { return prior_; }
    QLineEdit* playCountEdit() const { return playCount_; }
    QLabel* statusLabel() const { return status_; }
    std::int64_t nextGames() const { return nextGames_; }
    // True while a long Play数 is being worked out off the window's thread: the rows show their
    // posteriors, and their 期待収支 and 勝率 when it is done.
    bool isWorking() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appendMachines(const std::vector<HallMachine>& machines);
    void cellChanged(QTableWidgetItem* item);
    void takePlayCount();
    // Works out every row again, or one row.
    void updateAll();
    void updateRow(int row);
    void fillRow(int row);
    void setCell(int row, int column, const QString& text, std::optional<double> sortKey, bool editable);
    void showStatus();

    UserDialogs& dialogs_;
    PriorEditor* prior_;
    QLineEdit* playCount_;
    CopyableTable* table_;
    QLabel* status_;
    std::int64_t nextGames_ = 2000;
    // The six distributions of nextGames_ games.
    SettingDistributionsJob* job_;
    bool updating_ = false;
    QString csvFileName_;
};
