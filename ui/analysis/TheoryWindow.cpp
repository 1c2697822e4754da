#include "ui/analysis/TheoryWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "analysis/Theory.h"
#include "ui/analysis/AnalysisText.h"
#include "ui/analysis/CopyableTable.h"

namespace {

enum SettingColumn {
    BigOdds,
    RegOdds,
    BonusOdds,
    Cherry2Odds,
    Cherry4Odds,
    YamaOdds,
    SansyakuOdds,
    ReplayOdds,
    PayoutRate,
    MedalsPer1000,
    YenPer1000,
    SettingColumnCount
};

QStringList settingCaptions()
{
    return {QStringLiteral("BIG"),         QStringLiteral("REG"),         QStringLiteral("合成"),
            QStringLiteral("2枚チェリー"), QStringLiteral("4枚チェリー"), QStringLiteral("山"),
            QStringLiteral("三尺玉"),      QStringLiteral("リプレイ"),    QStringLiteral("機械割"),
            QStringLiteral("差枚/1000G"),  QStringLiteral("収支/1000G")};
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

void fitHeight(CopyableTable* table)
{
    table->resizeColumnsToContents();
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row)
        height += table->rowHeight(row);
    table->setFixedHeight(height);
    int width = table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth() + 2;
    for (int column = 0; column < table->columnCount(); ++column)
        width += table->columnWidth(column);
    table->setMinimumWidth(width);
}

} // namespace

TheoryWindow::TheoryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , settings_(new CopyableTable(6, settingCaptions(), this))
    , bonuses_(new CopyableTable(2,
                                 {QStringLiteral("平均ゲーム数"), QStringLiteral("小役ゲーム数"),
                                  QStringLiteral("JACイン回数"), QStringLiteral("純増枚数")},
                                 this))
{
    setObjectName(QStringLiteral("TheoryWindow"));
    setWindowTitle(QStringLiteral("理論値"));
    // The window's font follows the main window's, as a form of the same program.
    setAttribute(Qt::WA_WindowPropagation);
    settings_->setObjectName(QStringLiteral("TheoryTable"));
    bonuses_->setObjectName(QStringLiteral("BonusTheoryTable"));

    const MachineTheory theory = machineTheory();
    QStringList rowCaptions;
    for (int row = 0; row < 6; ++row) {
        const SettingTheory& s = theory.settings[static_cast<std::size_t>(row)];
        rowCaptions.append(QStringLiteral("設定%1").arg(s.setting));
        settings_->setText(row, BigOdds, analysistext::odds(s.bigProbability));
        settings_->setText(row, RegOdds, analysistext::odds(s.regProbability));
        settings_->setText(row, BonusOdds, analysistext::odds(s.bigProbability + s.regProbability));
        settings_->setText(row, Cherry2Odds, analysistext::odds(s.smallWins.cherry2));
        settings_->setText(row, Cherry4Odds, analysistext::odds(s.smallWins.cherry4));
        settings_->setText(row, YamaOdds, analysistext::odds(s.smallWins.yama));
        settings_->setText(row, SansyakuOdds, analysistext::odds(s.smallWins.sansyaku));
        settings_->setText(row, ReplayOdds, analysistext::odds(s.smallWins.replay));
        settings_->setText(row, PayoutRate, analysistext::percent(s.payoutRate, 2));
        settings_->setText(row, MedalsPer1000,
                           analysistext::signedFixed(s.medalsPer1000Games, 2) + QStringLiteral("枚"));
        settings_->setText(row, YenPer1000, analysistext::signedFixed(s.yenPer1000Games, 0) + QStringLiteral("円"));
    }
    settings_->setVerticalHeaderLabels(rowCaptions);

    bonuses_->setVerticalHeaderLabels({QStringLiteral("BIG"), QStringLiteral("REG")});
    bonuses_->setText(0, 0, fixed(theory.big.games, 2));
    bonuses_->setText(0, 1, fixed(theory.big.smallWinGames, 2));
    bonuses_->setText(0, 2, fixed(theory.big.jacIns, 2));
    bonuses_->setText(0, 3, analysistext::signedFixed(theory.big.netMedals, 2));
    bonuses_->setText(1, 0, fixed(theory.reg.games, 0));
    bonuses_->setText(1, 1, QStringLiteral("-"));
    bonuses_->setText(1, 2, QStringLiteral("-"));
    bonuses_->setText(1, 3, analysistext::signedFixed(theory.reg.netMedals, 0));
    fitHeight(settings_);
    fitHeight(bonuses_);

    auto* note = new QLabel(
        QStringLiteral("抽選テーブルとボーナスの規則から計算した理論値です(シミュレーションではありません)。"
                       "確率は通常ゲーム1回あたり、差枚と収支は通常ゲーム1000回あたり(ボーナス込み、1枚20円)です。"
                       "機械割 = 払い出し ÷ 投入。"),
        this);
    note->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("設定別の理論値"), this));
    layout->addWidget(settings_);
    layout->addWidget(new QLabel(QStringLiteral("ボーナス1回あたり(当選ゲームを除く)"), this));
    layout->addWidget(bonuses_);
    layout->addWidget(note);
    layout->addStretch(1);
    resize(sizeHint());
}
