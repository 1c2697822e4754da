/*
 * Builds the 設定推測 window and keeps two results in step with its inputs. Editing G数, BIG or REG, or
 * changing the prior, runs updateEstimate. It checks the counts, computes the posterior into
 * estimate_, and fills the table, bars and verdict, or else switches to the note page; on every
 * path it then calls updateOutlook. updateOutlook reads Play数 and takes the six settings' balance
 * distributions from job_. When there is an estimate it mixes them by estimate_ into outlook_, and
 * it hands them to drawOutlook. A ready signal from job_ reruns updateOutlook, so an outlook that
 * was still being worked out is drawn once it is available.
 */
#include "ui/analysis/SettingEstimateWindow.h"

#include <algorithm>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "analysis/AnalysisErrors.h"
#include "analysis/Theory.h"
#include "model/MachineNumbers.h"
#include "report/NumberText.h"
#include "ui/analysis/AnalysisText.h"
#include "ui/analysis/CopyableTable.h"
#include "ui/analysis/DistributionLines.h"
#include "ui/analysis/PriorEditor.h"
#include "ui/analysis/SettingDistributionsJob.h"
#include "ui/analysis/WindowControls.h"

namespace {

// The estimate table's columns.
enum EstimateColumn {
    BigOddsColumn,
    RegOddsColumn,
    BonusOddsColumn,
    PosteriorColumn,
    PayoutRateColumn,
    // Kept last, so its value is the number of columns, and the constructor sizes every column up
    // to it.
    EstimateColumnCount
};

using machine::kYenPerMedal;
// The Play数 written into the outlook box when the window is built.
constexpr int kDefaultNextGames = 2000;

// Shown on the note page while every count box is blank; updateEstimate also puts it back as the
// note's text after each successful estimate.
const QString kNote = QStringLiteral("まだ表示中の結果がありません。\n"
                                     "1回のシミュレーションを実行するか、シミュレーションファイルを開くか、"
                                     "G数・BIG・REGを入力すると、BIG・REG回数から設定を推測します。");
const QString kNotACount = QStringLiteral("G数・BIG・REGには、0以上の整数を入力してください。");
const QString kTooManyBonuses = QStringLiteral("BIGとREGの合計が、G数を超えています。");
// The upper bound in the message is kMaxDistributionGames, the same bound updateOutlook checks
// Play数 against.
const QString kNotAPlayCount =
    QStringLiteral("Play数には、1から%1までの整数を入力してください。").arg(kMaxDistributionGames);

// A box's whole number of 0 or more; nothing for any other text.
std::optional<std::int64_t> countIn(const QLineEdit* edit)
{
    // The text is trimmed first, so " 12 " gives 12, while a negative number such as -3 gives
    // nothing, as does any text parseWholeNumber refuses. The int32 result widens to int64, so
    // adding BIG and REG later cannot overflow.
    const std::optional<std::int32_t> value = parseWholeNumber(edit->text().trimmed().toStdString());
    if (!value || *value < 0)
        return std::nullopt;
    return *value;
}

} // namespace

// Each child is created here and placed into layouts below. The last step, showCounts with no
// counts, leaves the window on its note page with the default outlook.
SettingEstimateWindow::SettingEstimateWindow(UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , gamesEdit_(new QLineEdit)
    , bigEdit_(new QLineEdit)
    , regEdit_(new QLineEdit)
    , priorEditor_(new PriorEditor(dialogs))
    , pages_(new QStackedWidget(this))
    , note_(new QLabel(kNote))
    , counts_(new QLabel)
    , table_(new CopyableTable(7, {QStringLiteral("BIG確率"), QStringLiteral("REG確率"), QStringLiteral("合成確率"),
                                   QStringLiteral("事後確率"), QStringLiteral("機械割")}))
    , verdict_(new QLabel)
    , chartView_(new QChartView)
    , bars_(new QBarSet(QStringLiteral("事後確率")))
    , nextGamesEdit_(new QLineEdit(QString::number(kDefaultNextGames)))
    , outlookText_(new QLabel)
    , outlookView_(new QChartView)
    , job_(new SettingDistributionsJob(this))
{
    setObjectName(QStringLiteral("SettingEstimateWindow"));
    setWindowTitle(QStringLiteral("設定推測"));
    // The window's font follows the main window's, as a form of the same program.
    setAttribute(Qt::WA_WindowPropagation);
    gamesEdit_->setObjectName(QStringLiteral("EstimateGamesEdit"));
    bigEdit_->setObjectName(QStringLiteral("EstimateBigEdit"));
    regEdit_->setObjectName(QStringLiteral("EstimateRegEdit"));
    note_->setObjectName(QStringLiteral("EstimateNote"));
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignCenter);
    counts_->setObjectName(QStringLiteral("EstimateCounts"));
    table_->setObjectName(QStringLiteral("EstimateTable"));
    verdict_->setObjectName(QStringLiteral("EstimateVerdict"));
    chartView_->setObjectName(QStringLiteral("EstimateChart"));
    nextGamesEdit_->setObjectName(QStringLiteral("OutlookGamesEdit"));
    outlookText_->setObjectName(QStringLiteral("OutlookText"));
    outlookView_->setObjectName(QStringLiteral("OutlookChart"));

    // The counts: typed, or filled in from the run on display.
    auto* countsRow = new QHBoxLayout;
    // Each box gets its caption, width and right alignment, and any edit to it reruns
    // updateEstimate; showCounts blocks these signals while it fills all three at once.
    for (const auto& [caption, edit] : {std::pair{QStringLiteral("G数"), gamesEdit_},
                                        std::pair{QStringLiteral("BIG"), bigEdit_},
                                        std::pair{QStringLiteral("REG"), regEdit_}}) {
        countsRow->addWidget(new QLabel(caption));
        edit->setMaximumWidth(90);
        edit->setAlignment(Qt::AlignRight);
        countsRow->addWidget(edit);
        connect(edit, &QLineEdit::textChanged, this, &SettingEstimateWindow::updateEstimate);
    }
    countsRow->addStretch(1);

    // Settings' exact odds never change: filled once.
    QStringList rows = {QStringLiteral("実測")};
    const MachineTheory theory = machineTheory();
    // Row 0 is the observed row, filled on each estimate, so setting s+1 sits in row s+1. The
    // posterior column is left empty here until an estimate fills it.
    for (int s = 0; s < 6; ++s) {
        const SettingTheory& t = theory.settings[static_cast<std::size_t>(s)];
        rows.append(QStringLiteral("設定%1").arg(s + 1));
        table_->setText(s + 1, BigOddsColumn, analysistext::odds(t.bigProbability));
        table_->setText(s + 1, RegOddsColumn, analysistext::odds(t.regProbability));
        table_->setText(s + 1, BonusOddsColumn, analysistext::odds(t.bigProbability + t.regProbability));
        table_->setText(s + 1, PayoutRateColumn, analysistext::percent(t.payoutRate, 2));
    }
    table_->setVerticalHeaderLabels(rows);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int column = 0; column < EstimateColumnCount; ++column)
        table_->setColumnWidth(column, 78);
    // The header, seven rows at 18 pixels each and both frame edges: with both scroll bars off,
    // this fixed height has to hold all seven rows.
    table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() + 7 * 18 + 2 * table_->frameWidth());

    auto* series = new QBarSeries;
    // Six zero bars, one per setting, exist from the start, so updateEstimate can replace bar s in
    // place instead of appending.
    for (int s = 0; s < 6; ++s)
        bars_->append(0.0);
    // Blue is each bar's colour, and red marks the bars updateEstimate selects as the top
    // settings.
    bars_->setColor(QColor(0, 0, 255));
    bars_->setSelectedColor(QColor(255, 0, 0));
    bars_->setLabelColor(Qt::black);
    series->append(bars_);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value%"));
    // Bars carry the table's rounded values, so both read alike.
    series->setLabelsPrecision(6);
    auto* chart = new QChart;
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                   QStringLiteral("5"), QStringLiteral("6")});
    axisX->setTitleText(QStringLiteral("設定"));
    auto* axisY = new QValueAxis;
    // A probability ends at 100 %; the labels of the tallest bars go in the margin above it.
    axisY->setRange(0, 100);
    // Eleven ticks over 0 to 100 put one tick at each multiple of 10.
    axisY->setTickCount(11);
    axisY->setLabelFormat(QStringLiteral("%d"));
    axisY->setTitleText(QStringLiteral("事後確率(%)"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    chart->legend()->hide();
    chart->setTitle(QStringLiteral("設定ごとの事後確率"));
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The view lets go of the empty chart it was made with without deleting it.
    QChart* unused = chartView_->chart();
    chartView_->setChart(chart);
    delete unused;
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(460, 260);

    // この先の見込み: one line for the posterior's mixture, the six settings' faint behind it.
    auto* outlookChart = new QChart;
    // Both axes are kept as members because drawOutlook sets their titles and ranges again on
    // every redraw.
    outlookX_ = new QValueAxis;
    outlookX_->setLabelFormat(QStringLiteral("%d"));
    outlookY_ = new QValueAxis;
    outlookY_->setLabelFormat(QStringLiteral("%.2f"));
    outlookY_->setTitleText(QString::fromUtf8(distributionLineHeightTitle()));
    outlookChart->addAxis(outlookX_, Qt::AlignBottom);
    outlookChart->addAxis(outlookY_, Qt::AlignLeft);
    for (int s = 0; s < 6; ++s) {
        auto* line = new QLineSeries;
        line->setName(QStringLiteral("設定%1").arg(s + 1));
        // Each setting's line takes its colour from kSettingLineColors with alpha 70 of 255, so
        // the thick black mixture line added after them stands out.
        QColor faint = kSettingLineColors[static_cast<std::size_t>(s)];
        faint.setAlpha(70);
        line->setPen(QPen(faint, 1));
        outlookChart->addSeries(line);
        line->attachAxis(outlookX_);
        line->attachAxis(outlookY_);
        settingLines_[static_cast<std::size_t>(s)] = line;
    }
    mixtureLine_ = new QLineSeries;
    mixtureLine_->setName(QStringLiteral("この台"));
    mixtureLine_->setPen(QPen(Qt::black, 2.5));
    outlookChart->addSeries(mixtureLine_);
    mixtureLine_->attachAxis(outlookX_);
    mixtureLine_->attachAxis(outlookY_);
    outlookChart->legend()->setAlignment(Qt::AlignBottom);
    outlookChart->setTitle(QStringLiteral("この先の収支の分布"));
    outlookChart->setBackgroundRoundness(0);
    outlookChart->setMargins(QMargins(4, 4, 4, 4));
    QChart* unusedOutlook = outlookView_->chart();
    outlookView_->setChart(outlookChart);
    delete unusedOutlook;
    outlookView_->setRenderHint(QPainter::Antialiasing);
    outlookView_->setMinimumSize(460, 300);

    // The result page: counts, table, verdict, bar chart and hint.
    auto* result = new QWidget;
    auto* resultLayout = new QVBoxLayout(result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->addWidget(counts_);
    resultLayout->addWidget(table_);
    resultLayout->addWidget(verdict_);
    resultLayout->addWidget(chartView_, 1);
    auto* hint = new QLabel(QStringLiteral(
        "事後確率: "
        "各設定の確からしさ(事前の重み)から始めて、このG数でこのBIG・REG回数になる確率から求めた各設定の確率です。"));
    hint->setWordWrap(true);
    resultLayout->addWidget(hint);

    // The order sets the indexes: note_ is page 0 and the result page is page 1, which
    // updateEstimate selects by index.
    pages_->addWidget(note_);
    pages_->addWidget(result);

    auto* outlookBox = new QGroupBox(QStringLiteral("この先の見込み"));
    auto* outlookLayout = new QVBoxLayout(outlookBox);
    auto* nextRow = new QHBoxLayout;
    nextRow->addWidget(new QLabel(QStringLiteral("Play数")));
    nextGamesEdit_->setMaximumWidth(90);
    nextGamesEdit_->setAlignment(Qt::AlignRight);
    nextRow->addWidget(nextGamesEdit_);
    nextRow->addStretch(1);
    outlookLayout->addLayout(nextRow);
    outlookText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outlookLayout->addWidget(outlookText_);
    outlookLayout->addWidget(outlookView_, 1);
    auto* outlookHint = new QLabel(
        QStringLiteral("事後確率で設定を選んだ台を、この先Play数だけ打ったときの収支の分布です(1枚20円)。"
                       "乱数によらない厳密な計算です。"));
    outlookHint->setWordWrap(true);
    outlookLayout->addWidget(outlookHint);
    // Play数 edits rerun only the outlook, not the estimate, through actAfterTypingPause.
    actAfterTypingPause(*nextGamesEdit_, [this] { updateOutlook(); });
    // This is how a Play数 that was still being worked out gets drawn: updateOutlook asks job_
    // again and this time finds the distributions.
    connect(job_, &SettingDistributionsJob::ready, this, &SettingEstimateWindow::updateOutlook);
    // Only the text changes on running out of memory; the chart keeps whatever it last drew.
    connect(job_, &SettingDistributionsJob::outOfMemory, this, [this](std::int64_t games) {
        outlookText_->setText(QStringLiteral("メモリが足りないため、この先%1Gの収支の分布を計算できませんでした。").arg(games));
    });

    auto* columns = new QHBoxLayout;
    auto* priorBox = new QGroupBox(QStringLiteral("事前の重み"));
    auto* priorLayout = new QVBoxLayout(priorBox);
    priorLayout->addWidget(priorEditor_);
    connect(priorEditor_, &PriorEditor::priorChanged, this, &SettingEstimateWindow::updateEstimate);

    auto* left = new QVBoxLayout;
    left->addLayout(countsRow);
    left->addWidget(priorBox);
    left->addWidget(pages_, 1);
    columns->addLayout(left, 1);
    columns->addWidget(outlookBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    addCloseControls(*this, *layout);
    resize(1000, 640);
    // Empty counts blank the boxes, so updateEstimate shows the note and runs the first outlook
    // for the default 2000 games.
    showCounts(std::nullopt);
}

bool SettingEstimateWindow::showsNote() const
{
    return pages_->currentWidget() == note_;
}

// Writes the games, BIG and REG as plain numbers, or blanks all three boxes when counts is empty;
// blank boxes make updateEstimate show the default note.
void SettingEstimateWindow::showCounts(const std::optional<BonusCounts>& counts)
{
    // One estimate for the three boxes, not one per box.
    for (QLineEdit* edit : {gamesEdit_, bigEdit_, regEdit_})
        edit->blockSignals(true);
    gamesEdit_->setText(counts ? QString::number(counts->games) : QString());
    bigEdit_->setText(counts ? QString::number(counts->big) : QString());
    regEdit_->setText(counts ? QString::number(counts->reg) : QString());
    for (QLineEdit* edit : {gamesEdit_, bigEdit_, regEdit_})
        edit->blockSignals(false);
    // Because the signals were blocked, this is the single estimate for the new counts.
    updateEstimate();
}

bool SettingEstimateWindow::isWorkingOutOutlook() const
{
    return job_->isWorking();
}

void SettingEstimateWindow::showNote(const QString& text)
{
    // Dropping estimate_ before updateOutlook is what removes the mixture line and its figures:
    // without an estimate, updateOutlook draws the six setting lines alone.
    estimate_.reset();
    note_->setText(text);
    pages_->setCurrentWidget(note_);
    updateOutlook();
}

void SettingEstimateWindow::updateEstimate()
{
    // All three boxes blank is the resting state, not an error, so it gets the default note
    // instead of a refusal.
    if (gamesEdit_->text().trimmed().isEmpty() && bigEdit_->text().trimmed().isEmpty()
        && regEdit_->text().trimmed().isEmpty()) {
        showNote(kNote);
        return;
    }
    const std::optional<std::int64_t> games = countIn(gamesEdit_);
    const std::optional<std::int64_t> big = countIn(bigEdit_);
    const std::optional<std::int64_t> reg = countIn(regEdit_);
    // One bad box refuses all three: for example, G数 1000, BIG 3 and REG x shows kNotACount.
    if (!games || !big || !reg) {
        showNote(kNotACount);
        return;
    }
    // Bonuses are counted among the games, so their sum may reach G数 but not pass it. With 100
    // games, 60 BIG and 50 REG sum to 110 and are refused, while 60 and 40 are accepted.
    if (*big + *reg > *games) {
        showNote(kTooManyBonuses);
        return;
    }
    try {
        // estimate_ is replaced only when estimateSetting returns; on a throw, showNote clears it.
        estimate_ = estimateSetting(BonusCounts{*games, *big, *reg}, priorEditor_->prior());
    } catch (const AnalysisInputError& error) {
        // Counts or a prior no machine could have: say so instead of an estimate.
        showNote(QStringLiteral("この結果からは設定を推測できません。\n") + QString::fromUtf8(error.what()));
        return;
    }
    const SettingPosterior& e = *estimate_;
    counts_->setText(
        QStringLiteral("総ゲーム数 %1G　BIG %2回　REG %3回").arg(e.counts.games).arg(e.counts.big).arg(e.counts.reg));
    // Row 0 gets the odds observed from the counts. Its posterior and payout cells are blanked,
    // since those figures belong only to the settings.
    table_->setText(0, BigOddsColumn, analysistext::observedOdds(e.counts.big, e.counts.games));
    table_->setText(0, RegOddsColumn, analysistext::observedOdds(e.counts.reg, e.counts.games));
    table_->setText(0, BonusOddsColumn, analysistext::observedOdds(e.counts.big + e.counts.reg, e.counts.games));
    table_->setText(0, PosteriorColumn, QString());
    table_->setText(0, PayoutRateColumn, QString());
    for (int s = 0; s < 6; ++s) {
        const double p = e.posterior[static_cast<std::size_t>(s)];
        const QString shown = analysistext::percent(p, 4);
        table_->setText(s + 1, PosteriorColumn, shown);
        // The bar takes the table text without its last character, the unit sign the label format
        // "@value%" puts back, so the bar label and the cell show the same digits.
        bars_->replace(s, shown.chopped(1).toDouble());
    }
    // Red bars: the settings with the highest posterior, every one of them on a tie.
    bars_->deselectAllBars();
    QStringList top;
    for (const int setting : e.topSettings) {
        bars_->selectBar(setting - 1);
        top.append(QString::number(setting));
    }
    // Reads topSettings.front(), so it relies on estimateSetting giving at least one top setting.
    // Settings are numbered 1 to 6 and posterior is indexed 0 to 5, hence the minus one here and
    // in selectBar.
    const QString topPosterior =
        analysistext::percent(e.posterior[static_cast<std::size_t>(e.topSettings.front() - 1)], 2);
    // A tie names no setting: every tied one, with the posterior each has.
    const QString verdict = e.tied()
                                ? QStringLiteral("設定%1が同率(各%2)").arg(top.join(QStringLiteral("・")), topPosterior)
                                : QStringLiteral("設定%1(%2)").arg(e.mostLikely).arg(topPosterior);
    verdict_->setText(QStringLiteral("最も可能性が高い設定: %1　期待機械割: %2")
                          .arg(verdict, analysistext::percent(e.expectedPayoutRate, 2)));
    // The hidden note goes back to its default text, so it no longer holds an earlier refusal.
    note_->setText(kNote);
    pages_->setCurrentIndex(1);
    // Called last, after estimate_ holds the new posterior, so the mixture is built from it.
    updateOutlook();
}

void SettingEstimateWindow::updateOutlook()
{
    // outlook_ is cleared first, so each early return below leaves it empty.
    outlook_.reset();
    const std::optional<std::int32_t> games = parseWholeNumber(nextGamesEdit_->text().trimmed().toStdString());
    // A Play数 such as 0, or one above kMaxDistributionGames, gets the refusal, and drawOutlook
    // receives default-built distributions.
    if (!games || *games < 1 || *games > kMaxDistributionGames) {
        outlookText_->setText(kNotAPlayCount);
        drawOutlook({});
        return;
    }
    const SettingDistributionsJob::Distributions* perSetting = job_->distributions(*games);
    if (!perSetting) {
        // A long Play数: the last drawing stays until it is worked out.
        outlookText_->setText(QStringLiteral("この先%1Gの収支の分布を計算しています・・・").arg(*games));
        return;
    }
    // Without an estimate the six setting lines are still drawn, so the chart shows something
    // before any counts are entered.
    if (!estimate_) {
        outlookText_->setText(QStringLiteral("G数・BIG・REGから設定を推測すると、この先%1Gの収支の見込みを示します。")
                                  .arg(*games));
        drawOutlook(*perSetting);
        return;
    }
    // Weights each setting's distribution by that setting's posterior probability.
    outlook_ = mixBalanceDistributions(*perSetting, estimate_->posterior);
    const BalanceDistribution& o = *outlook_;
    // The percentiles 5 and 95 of kSummaryPercentiles.
    const std::int64_t low = o.percentiles[1];
    const std::int64_t high = o.percentiles[7];
    // The mean and percentiles are in medals; multiplying by kYenPerMedal gives the yen shown.
    outlookText_->setText(QStringLiteral("この先%1Gの期待収支: %2　P(収支 > 0): %3\n収支の5〜95%範囲: %4 〜 %5")
                              .arg(*games)
                              .arg(analysistext::yen(o.mean * kYenPerMedal), analysistext::percent(o.probabilityOfProfit, 2),
                                   analysistext::yen(low * kYenPerMedal), analysistext::yen(high * kYenPerMedal)));
    drawOutlook(*perSetting);
}

void SettingEstimateWindow::drawOutlook(const std::array<BalanceDistribution, 6>& perSetting)
{
    // Every line is cleared first, so a redraw never keeps a line from the last Play数 or estimate.
    mixtureLine_->clear();
    for (QLineSeries* line : settingLines_)
        line->clear();
    // An empty first distribution is the refusal case from updateOutlook: the lines stay blank and
    // the axes keep their last ranges.
    if (perSetting.front().probabilities.empty())
        return;
    // Over the stretch of the six settings' lines: the mixture's lies between them.
    const DistributionLineScale scale = distributionLineScale(perSetting);
    double highest = 0;
    // draw both fills a line and raises highest to that line's tallest point, so the Y range below
    // covers every drawn line, the mixture included.
    const auto draw = [&](QLineSeries* line, const BalanceDistribution& d) {
        const QList<QPointF> points = distributionLine(d, scale);
        for (const QPointF& point : points)
            highest = std::max(highest, point.y());
        line->replace(points);
    };
    for (std::size_t s = 0; s < 6; ++s)
        draw(settingLines_[s], perSetting[s]);
    if (outlook_)
        draw(mixtureLine_, *outlook_);
    outlookX_->setTitleText(QStringLiteral("この先の収支(%1)").arg(QString::fromUtf8(scale.unit())));
    // The scale's bounds are in medals. Multiplying by kYenPerMedal gives yen, and dividing by
    // yenPerUnit gives the unit named in the axis title.
    outlookX_->setRange(static_cast<double>(scale.low * kYenPerMedal) / scale.yenPerUnit(),
                        static_cast<double>(scale.high * kYenPerMedal) / scale.yenPerUnit());
    outlookX_->setTickCount(7);
    outlookX_->applyNiceNumbers();
    // Five percent headroom over the tallest point: a peak of 0.40 gives a range up to 0.42 before
    // applyNiceNumbers rounds it.
    outlookY_->setRange(0, highest * 1.05);
    outlookY_->applyNiceNumbers();
}
