/*
 * Shows the machine's theoretical figures and the exact balance distribution over a chosen number
 * of games. The per-setting and per-bonus tables are filled once from machineTheory and sized to
 * fit their contents. Play数 edits go through showDistribution, which validates the text with
 * gamesFrom, to drawDistributions. That takes the six settings' distributions from job_ when they
 * are already available; otherwise the job's started, ready and outOfMemory signals report
 * progress, and ready shows the result. showDistributions records the count in shownGames_, fills
 * the distribution table and rebuilds the chart's axes and lines.
 */
#include "ui/analysis/TheoryWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <QChart>
#include <QChartView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QValueAxis>

#include "analysis/BalanceDistribution.h"
#include "analysis/Theory.h"
#include "model/MachineNumbers.h"
#include "report/NumberText.h"
#include "ui/analysis/AnalysisText.h"
#include "ui/analysis/CopyableTable.h"
#include "ui/analysis/DistributionLines.h"
#include "ui/analysis/SettingDistributionsJob.h"
#include "ui/analysis/WindowControls.h"

namespace {

// Column indexes of the per-setting table, in the same order as the captions settingCaptions
// returns.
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

// Column indexes of the distribution table, in the order of its captions in the constructor.
enum DistributionColumn {
    MeanYen,
    SdYen,
    ProfitChance,
    Percentile5,
    Percentile50,
    Percentile95,
    DistributionColumnCount
};

using machine::kYenPerMedal;
// The Play数 shown in the box and drawn when the window is built.
constexpr std::int64_t kDefaultGames = 8000;
// The index of percentile p among kSummaryPercentiles.
std::size_t percentileIndex(int p)
{
    // Found by searching the list. showDistributions looks up 5, 50 and 95, so each of them has to
    // be in kSummaryPercentiles.
    return static_cast<std::size_t>(std::find(kSummaryPercentiles.begin(), kSummaryPercentiles.end(), p)
                                    - kSummaryPercentiles.begin());
}

// Play数 as a number of games, or the message that refuses it.
std::int64_t gamesFrom(const QString& typed, QString& refusal)
{
    // 0 is the refusal value, since every accepted count is at least 1; refusal is set only on the
    // paths that return 0.
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        refusal = QStringLiteral("Play数を入力してください。");
        return 0;
    }
    const QString range = QStringLiteral("Play数は、1以上%1以下にしてください。").arg(kMaxDistributionGames);
    // The pattern lets a sign through, so -5 or +0 get the range message instead of the
    // not-a-number one, while text such as 1.5 or abc gets notWholeNumberMessage.
    if (!QRegularExpression(QStringLiteral("^[+-]?[0-9]+$")).match(text).hasMatch()) {
        refusal = QString::fromStdString(notWholeNumberMessage(typed.toStdString()));
        return 0;
    }
    bool ok = false;
    const qlonglong games = text.toLongLong(&ok, 10);
    // ok is false when the digits overflow a qlonglong, so a very long number also gets the range
    // message.
    if (!ok || games < 1 || games > kMaxDistributionGames) {
        refusal = range;
        return 0;
    }
    return games;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Sizes a table to its contents so that, with both scroll bars off, no row or column is cut off.
// The height is the header, every row and both frame edges; the minimum width is the vertical
// header, every column, both frame edges and 2 more pixels.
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

// The tables, panel and labels are made with the window as parent. The chart starts empty, and the
// first showDistributions fills it.
TheoryWindow::TheoryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , settings_(new CopyableTable(6, settingCaptions(), this))
    , bonuses_(new CopyableTable(2,
                                 {QStringLiteral("平均ゲーム数"), QStringLiteral("小役ゲーム数"),
                                  QStringLiteral("JACイン回数"), QStringLiteral("純増枚数")},
                                 this))
    , panel_(new QWidget(this))
    , playCount_(new QLineEdit(QString::number(kDefaultGames), this))
    , chart_(new QChartView(this))
    , distribution_(new CopyableTable(6,
                                      {QStringLiteral("平均収支(円)"), QStringLiteral("標準偏差(円)"),
                                       QStringLiteral("P(収支 > 0)"), QStringLiteral("5%点(円)"),
                                       QStringLiteral("50%点(円)"), QStringLiteral("95%点(円)")},
                                      this))
    , message_(new QLabel(this))
    , job_(new SettingDistributionsJob(this))
{
    setObjectName(QStringLiteral("TheoryWindow"));
    setWindowTitle(QStringLiteral("理論値"));
    // The window's font follows the main window's, as a form of the same program.
    setAttribute(Qt::WA_WindowPropagation);
    settings_->setObjectName(QStringLiteral("TheoryTable"));
    bonuses_->setObjectName(QStringLiteral("BonusTheoryTable"));

    const MachineTheory theory = machineTheory();
    QStringList rowCaptions;
    // Each row holds one setting's odds per normal game, its payout rate and its figures per 1000
    // games. The row caption takes the setting number from the theory itself.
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
    // BIG's averages show two decimals. REG's games and net medals show none, and its small-win
    // and JAC-in cells hold a dash.
    bonuses_->setText(0, 0, fixed(theory.big.games, 2));
    bonuses_->setText(0, 1, fixed(theory.big.smallWinGames, 2));
    bonuses_->setText(0, 2, fixed(theory.big.jacIns, 2));
    bonuses_->setText(0, 3, analysistext::signedFixed(theory.big.netMedals, 2));
    bonuses_->setText(1, 0, fixed(theory.reg.games, 0));
    bonuses_->setText(1, 1, QStringLiteral("-"));
    bonuses_->setText(1, 2, QStringLiteral("-"));
    bonuses_->setText(1, 3, analysistext::signedFixed(theory.reg.netMedals, 0));
    // Sized only after all the text is in, since fitHeight measures the filled columns.
    fitHeight(settings_);
    fitHeight(bonuses_);

    auto* note = new QLabel(
        QStringLiteral("抽選テーブルとボーナスの規則から計算した理論値です(シミュレーションではありません)。"
                       "確率は通常ゲーム1回あたり、差枚と収支は通常ゲーム1000回あたり(ボーナス込み、1枚20円)です。"
                       "機械割 = 払い出し ÷ 投入。"),
        this);
    note->setWordWrap(true);

    panel_->setObjectName(QStringLiteral("TheoryDistributionPanel"));
    playCount_->setObjectName(QStringLiteral("TheoryPlayNumEdit"));
    playCount_->setFixedWidth(90);
    chart_->setObjectName(QStringLiteral("TheoryDistributionChart"));
    distribution_->setObjectName(QStringLiteral("TheoryDistributionTable"));
    message_->setObjectName(QStringLiteral("TheoryDistributionMessage"));
    // Red is the message's colour at the start. started switches to the plain colour, and
    // outOfMemory and refusals set red again.
    message_->setStyleSheet(QStringLiteral("color: #c00000;"));
    QStringList settingRows;
    for (int s = 1; s <= 6; ++s)
        settingRows.append(QStringLiteral("設定%1").arg(s));
    distribution_->setVerticalHeaderLabels(settingRows);

    auto* chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // The view lets go of the empty chart it was made with without deleting it.
    QChart* unused = chart_->chart();
    chart_->setChart(chart);
    delete unused;
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setMinimumSize(560, 340);

    // The & makes P the mnemonic, and the buddy sends the focus to the Play数 box.
    auto* playLabel = new QLabel(QStringLiteral("Play数(&P)"), this);
    playLabel->setBuddy(playCount_);
    auto* inputs = new QHBoxLayout;
    inputs->addWidget(new QLabel(QStringLiteral("収支分布"), this));
    inputs->addSpacing(12);
    inputs->addWidget(playLabel);
    inputs->addWidget(playCount_);
    inputs->addWidget(message_, 1);

    auto* distributionNote = new QLabel(
        QStringLiteral("Play数ゲーム後の最終収支の分布です(厳密計算、1枚20円)。"
                       "ボーナスは最後まで消化します。P(収支 > 0) は収支がプラスで終わる確率、"
                       "5%点・50%点・95%点は収支がその額以下で終わる確率がそれぞれ5%・50%・95%に達する額です。"),
        this);
    distributionNote->setWordWrap(true);
    auto* side = new QVBoxLayout;
    side->addWidget(distribution_);
    side->addWidget(distributionNote);
    side->addStretch(1);
    auto* results = new QHBoxLayout;
    results->addWidget(chart_, 1);
    results->addLayout(side);

    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addLayout(inputs);
    panelLayout->addLayout(results, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("設定別の理論値"), this));
    layout->addWidget(settings_);
    layout->addWidget(new QLabel(QStringLiteral("ボーナス1回あたり(当選ゲームを除く)"), this));
    layout->addWidget(bonuses_);
    layout->addWidget(note);
    layout->addWidget(panel_, 1);
    addCloseControls(*this, *layout);

    // Play数 edits reach showDistribution through actAfterTypingPause.
    actAfterTypingPause(*playCount_, [this] { showDistribution(); });
    connect(job_, &SettingDistributionsJob::started, this, [this](std::int64_t games) {
        message_->setStyleSheet(QString());
        message_->setText(QStringLiteral("%1ゲームの分布を計算しています・・・").arg(games));
    });
    // Relies on ready meaning that distributions(games) is available. release comes only after
    // showDistributions has copied the values into table text and chart points.
    connect(job_, &SettingDistributionsJob::ready, this, [this](std::int64_t games) {
        message_->clear();
        showDistributions(games, *job_->distributions(games));
        job_->release();
    });
    connect(job_, &SettingDistributionsJob::outOfMemory, this, [this](std::int64_t games) {
        message_->setStyleSheet(QStringLiteral("color: #c00000;"));
        message_->setText(QStringLiteral("メモリが足りないため、%1ゲームの分布を計算できませんでした。").arg(games));
    });

    // Asks for the default count at the start; if the job does not have it yet, the ready signal
    // draws it later.
    drawDistributions(kDefaultGames);
    resize(sizeHint());
}

bool TheoryWindow::isWorking() const
{
    return job_->isWorking();
}

void TheoryWindow::showDistribution()
{
    QString refusal;
    const std::int64_t games = gamesFrom(playCount_->text(), refusal);
    // On a refusal the shown distribution stays, and the message says which count it belongs to:
    // typing 0 while 8000 is shown gives the range refusal followed by 8000.
    if (games == 0) {
        message_->setStyleSheet(QStringLiteral("color: #c00000;"));
        message_->setText(refusal + QStringLiteral("(%1ゲームの分布を表示中)").arg(shownGames_));
        return;
    }
    drawDistributions(games);
}

void TheoryWindow::drawDistributions(std::int64_t games)
{
    // Skipped only when no job is running. While one is running, the request goes on to
    // distributions(games), so the count typed last is the one asked for.
    if (games == shownGames_ && !job_->isWorking()) {
        message_->clear();
        return;
    }
    // When distributions(games) is null nothing changes here, and the job's signals take over.
    if (const SettingDistributionsJob::Distributions* all = job_->distributions(games)) {
        message_->clear();
        showDistributions(games, *all);
        job_->release();
    }
}

void TheoryWindow::showDistributions(std::int64_t games, const std::array<BalanceDistribution, 6>& all)
{
    // Recorded first, so drawDistributions can tell that this count is already on screen.
    shownGames_ = games;

    for (int row = 0; row < 6; ++row) {
        const BalanceDistribution& d = all[static_cast<std::size_t>(row)];
        // The mean and standard deviation are in medals; multiplying by kYenPerMedal gives yen,
        // shown with two decimals.
        distribution_->setText(row, MeanYen, fixed(d.mean * kYenPerMedal, 2));
        distribution_->setText(row, SdYen, fixed(d.sd * kYenPerMedal, 2));
        distribution_->setText(row, ProfitChance, analysistext::percent(d.probabilityOfProfit, 2));
        distribution_->setText(row, Percentile5,
                               analysistext::integer(d.percentiles[percentileIndex(5)] * kYenPerMedal));
        distribution_->setText(row, Percentile50,
                               analysistext::integer(d.percentiles[percentileIndex(50)] * kYenPerMedal));
        distribution_->setText(row, Percentile95,
                               analysistext::integer(d.percentiles[percentileIndex(95)] * kYenPerMedal));
    }
    fitHeight(distribution_);

    // One scale over all six settings, so their lines share one X range.
    const DistributionLineScale scale = distributionLineScale(all);

    // The chart is rebuilt each time: removeAllSeries deletes the old lines, while removeAxis only
    // detaches an axis, hence the delete.
    QChart* chart = chart_->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    auto* axisX = new QValueAxis;
    axisX->setTitleText(QStringLiteral("%1ゲーム後の最終収支(%2)").arg(games).arg(QString::fromUtf8(scale.unit())));
    axisX->setLabelFormat(QStringLiteral("%d"));
    auto* axisY = new QValueAxis;
    axisY->setTitleText(QString::fromUtf8(distributionLineHeightTitle()));
    axisY->setLabelFormat(QStringLiteral("%.2f"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    double top = 0;
    // Each setting gets a 2-pixel line in its kSettingLineColors colour, and top follows the
    // tallest point of any line for the Y range.
    for (int row = 0; row < 6; ++row) {
        auto* line = new QLineSeries;
        line->setName(QStringLiteral("設定%1").arg(row + 1));
        const QList<QPointF> points = distributionLine(all[static_cast<std::size_t>(row)], scale);
        for (const QPointF& point : points)
            top = std::max(top, point.y());
        line->replace(points);
        QPen pen(kSettingLineColors[static_cast<std::size_t>(row)]);
        pen.setWidth(2);
        line->setPen(pen);
        chart->addSeries(line);
        line->attachAxis(axisX);
        line->attachAxis(axisY);
    }
    // The scale's medal bounds are multiplied by kYenPerMedal and divided by yenPerUnit, so the
    // axis reads in the unit its title names.
    axisX->setRange(static_cast<double>(scale.low * kYenPerMedal) / scale.yenPerUnit(),
                    static_cast<double>(scale.high * kYenPerMedal) / scale.yenPerUnit());
    // Finer steps than the default five ticks keep the lines from being squeezed to one side.
    axisX->setTickCount(9);
    axisX->applyNiceNumbers();
    // Five percent headroom over the tallest point: a peak of 0.40 gives a range up to 0.42 before
    // applyNiceNumbers rounds it.
    axisY->setRange(0, top * 1.05);
    axisY->applyNiceNumbers();
}
