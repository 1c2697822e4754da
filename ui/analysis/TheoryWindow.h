// 理論値: the machine's exact long-run figures per setting, from its tables alone, in two
// read-only tables whose selection Ctrl+C copies as tab-separated text.
#pragma once

#include <QWidget>

class CopyableTable;

class TheoryWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TheoryWindow(QWidget* parent = nullptr);

    // Settings 1 to 6 by row: BIG, REG and combined odds, each small win's odds, payout rate,
    // medals and yen per 1000 games.
    CopyableTable* settingsTable() const { return settings_; }
    // BIG and REG by row: average games, small-win games, net medals.
    CopyableTable* bonusTable() const { return bonuses_; }

private:
    CopyableTable* settings_;
    CopyableTable* bonuses_;
};
