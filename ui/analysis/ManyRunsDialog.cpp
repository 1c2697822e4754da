/*
 * Reads Play数, 試行回数, 設定 and シード into a ManyRunsRequest, starts a ManyRunsTask and watches it with
 * a timer rather than waiting on it. The order of control is startJob, then poll on every tick
 * until the task reports finished, then showOutcome, which stops the timer and drops the task.
 * task_ exists only while a job runs, and startJob refuses to begin while it does. outcome_ keeps
 * the last finished result, and the summary text, the table, the histogram and both saves all read
 * from it. stopJob only asks the task to cancel, so the runs it finished still arrive through
 * poll.
 */
#include "ui/analysis/ManyRunsDialog.h"

#include <algorithm>
#include <cmath>

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include "analysis/AnalysisErrors.h"
#include "analysis/CsvFiles.h"
#include "model/MachineNumbers.h"
#include "report/NumberText.h"
#include "ui/UserDialogs.h"
#include "ui/analysis/AnalysisText.h"
#include "ui/analysis/CopyableTable.h"
#include "ui/analysis/GraphImages.h"
#include "ui/analysis/SaveChosenFile.h"

namespace {

// Progress is read 20 times a second; the interval is set in the constructor, but the timer runs
// only between startJob and showOutcome.
constexpr int kPollIntervalMs = 50;
using machine::kYenPerMedal;
// Most points the exact line is drawn with; more bins are averaged in groups.
constexpr std::size_t kMostExactPoints = 2000;
// The chart widens beyond the runs' bins to where the exact line falls below this share of its peak.
constexpr double kExactShownShare = 0.005;

const QString kPlayCountTooSmall = QStringLiteral("Play数は、1以上にしてください。");
// %1 is filled with maxRunsFor(games), so the upper bound in the message changes with Play数.
const QString kRunCountOutOfRange = QStringLiteral("試行回数は、1以上%1以下にしてください。");
// The upper bound is the largest 32-bit unsigned value, the range of request.seed.
const QString kBadSeed = QStringLiteral("シードは、空欄か、0以上4294967295以下の整数にしてください。");
const QString kPngFilter = QStringLiteral("PNG画像 (*.png)");
const QString kNothingToSave = QStringLiteral("保存する多数回シミュレーションの結果がありません。");
const QString kCsvFailed = QStringLiteral("CSVファイルに保存できませんでした。");
const QString kPngFailed = QStringLiteral("グラフ画像を保存できませんでした。");

// Rows of the table: the moments, then the percentiles of kSummaryPercentiles.
const QStringList kMomentRows = {QStringLiteral("平均"), QStringLiteral("標準偏差"), QStringLiteral("標準誤差"),
                                 QStringLiteral("平均の95%区間 下限"), QStringLiteral("平均の95%区間 上限")};

// Carries the message of the first refused input out of any depth of requestFromInputs to its
// single catch, which shows it in one error box.
class InputRefused
{
public:
    explicit InputRefused(QString text) : text(std::move(text)) {}
    QString text;
};

// Only checks that the text is a whole number; the range checks are left to the caller. Text that
// does not parse throws with notWholeNumberMessage of that same text.
std::int32_t wholeNumber(const QLineEdit* edit)
{
    const std::string text = edit->text().toStdString();
    const std::optional<std::int32_t> value = parseWholeNumber(text);
    if (!value)
        throw InputRefused(QString::fromStdString(notWholeNumberMessage(text)));
    return *value;
}

// Rounds up to whole seconds, then splits them. For example, 3725.2 s becomes 3726, which is 1
// hour, 62 % 60 = 2 minutes and 6 seconds, shown as 1時間2分6秒. Leading zero units are dropped, so 65
// s shows as 1分5秒.
QString durationText(double seconds)
{
    const auto total = static_cast<std::int64_t>(std::ceil(seconds));
    const std::int64_t hours = total / 3600, minutes = total / 60 % 60, secs = total % 60;
    if (hours > 0)
        return QStringLiteral("%1時間%2分%3秒").arg(hours).arg(minutes).arg(secs);
    if (minutes > 0)
        return QStringLiteral("%1分%2秒").arg(minutes).arg(secs);
    return QStringLiteral("%1秒").arg(secs);
}

// Shows kDrawnSetting as "?", the same text the combo box uses for it.
QString settingText(int setting)
{
    return setting == kDrawnSetting ? QStringLiteral("?") : QString::number(setting);
}

// NaN shows as "-"; every other value gets two decimals, for example 1234.567 becomes "1234.57".
QString decimal(double value)
{
    return std::isnan(value) ? QStringLiteral("-") : QString::number(value, 'f', 2);
}

} // namespace

// The inputs start at 10000 games and 1000 runs. The remembered file names start as bare patterns,
// so the first save dialog opens on a filter, not a name.
ManyRunsDialog::ManyRunsDialog(UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , dialogs_(dialogs)
    , playCount_(new QLineEdit(QStringLiteral("10000")))
    , runCount_(new QLineEdit(QStringLiteral("1000")))
    , setting_(new QComboBox)
    , seed_(new QLineEdit)
    , start_(new QPushButton(QStringLiteral("開始")))
    , stop_(new QPushButton(QStringLiteral("中止")))
    , saveCsv_(new QPushButton(QStringLiteral("CSV保存...")))
    , savePng_(new QPushButton(QStringLiteral("グラフ画像保存...")))
    , progressBar_(new QProgressBar)
    , progressLabel_(new QLabel)
    , summary_(new QLabel)
    , table_(new CopyableTable(
          static_cast<int>(kMomentRows.size() + kSummaryPercentiles.size()),
          {QStringLiteral("収支(円)"), QStringLiteral("最低収支(円)"), QStringLiteral("最長ハマリ(G)")}))
    , histogram_(new QChartView)
    , pollTimer_(new QTimer(this))
    , csvFileName_(QStringLiteral("*.csv"))
    , pngFileName_(QStringLiteral("*.png"))
{
    setObjectName(QStringLiteral("ManyRunsDialog"));
    setWindowTitle(QStringLiteral("多数回シミュレーション"));
    setModal(false);
    // The dialog's font follows the main window's, as a form of the same program.
    setAttribute(Qt::WA_WindowPropagation);
    playCount_->setObjectName(QStringLiteral("ManyPlayNumEdit"));
    runCount_->setObjectName(QStringLiteral("ManyRunNumEdit"));
    setting_->setObjectName(QStringLiteral("ManyFlevelComboBox"));
    seed_->setObjectName(QStringLiteral("ManySeedEdit"));
    start_->setObjectName(QStringLiteral("ManyStartButton"));
    stop_->setObjectName(QStringLiteral("ManyStopButton"));
    saveCsv_->setObjectName(QStringLiteral("ManySaveCsvButton"));
    savePng_->setObjectName(QStringLiteral("ManySavePngButton"));
    progressBar_->setObjectName(QStringLiteral("ManyProgressBar"));
    progressLabel_->setObjectName(QStringLiteral("ManyProgressLabel"));
    summary_->setObjectName(QStringLiteral("ManySummaryLabel"));
    table_->setObjectName(QStringLiteral("ManyPercentileTable"));
    histogram_->setObjectName(QStringLiteral("ManyHistogram"));

    // requestFromInputs reads the item's text, not its index, so "?" must stay the text that maps
    // to kDrawnSetting.
    for (const char* item : {"1", "2", "3", "4", "5", "6", "?"})
        setting_->addItem(QString::fromLatin1(item));
    seed_->setPlaceholderText(QStringLiteral("空欄: 時刻から"));
    playCount_->setFixedWidth(73);
    runCount_->setFixedWidth(61);
    seed_->setFixedWidth(100);
    // Stop and both saves start disabled; setRunning and a successful showOutcome turn them on.
    stop_->setEnabled(false);
    saveCsv_->setEnabled(false);
    savePng_->setEnabled(false);
    start_->setDefault(true);
    // A range of 0–1000 gives steps of 0.1%; showProgress scales its share by 1000 to match.
    progressBar_->setRange(0, 1000);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    summary_->setWordWrap(true);
    summary_->setMinimumWidth(300);

    // Moment rows come first and percentile p goes in row 5 + p, the layout showOutcome fills.
    QStringList rows = kMomentRows;
    for (const int p : kSummaryPercentiles)
        rows.append(QStringLiteral("%1%点").arg(p));
    table_->setVerticalHeaderLabels(rows);
    for (int column = 0; column < 3; ++column)
        table_->setColumnWidth(column, 92);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height allows 18 px per row with the scroll bars off, so every row shows without
    // scrolling.
    table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() + table_->rowCount() * 18
                           + 2 * table_->frameWidth());
    table_->setFixedWidth(table_->verticalHeader()->sizeHint().width() + 3 * 92 + 2 * table_->frameWidth() + 6);

    auto* chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setTitle(QStringLiteral("最終収支の分布"));
    // The view lets go of the empty chart it was made with without deleting it.
    QChart* unused = histogram_->chart();
    histogram_->setChart(chart);
    delete unused;
    histogram_->setRenderHint(QPainter::Antialiasing);
    histogram_->setMinimumSize(520, 300);

    auto* inputs = new QHBoxLayout;
    // The label becomes the input's buddy, so its mnemonic (&P, &N, &S, &D) moves focus to that
    // input.
    auto addInput = [&](const QString& caption, QWidget* input) {
        auto* label = new QLabel(caption);
        label->setBuddy(input);
        inputs->addWidget(label);
        inputs->addWidget(input);
    };
    addInput(QStringLiteral("Play数(&P)"), playCount_);
    addInput(QStringLiteral("試行回数(&N)"), runCount_);
    addInput(QStringLiteral("設定(&S)"), setting_);
    addInput(QStringLiteral("シード(&D)"), seed_);
    inputs->addStretch(1);
    inputs->addWidget(start_);
    inputs->addWidget(stop_);

    auto* results = new QHBoxLayout;
    results->addWidget(histogram_, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(summary_);
    side->addWidget(table_);
    side->addStretch(1);
    results->addLayout(side);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(saveCsv_);
    buttons->addWidget(savePng_);
    auto* close = new QPushButton(QStringLiteral("閉じる"));
    close->setObjectName(QStringLiteral("ManyCloseButton"));
    // Without this, Enter could press 閉じる instead of the default 開始 button.
    close->setAutoDefault(false);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addWidget(progressBar_);
    layout->addWidget(progressLabel_);
    layout->addLayout(results, 1);
    layout->addLayout(buttons);

    connect(start_, &QPushButton::clicked, this, &ManyRunsDialog::startJob);
    connect(stop_, &QPushButton::clicked, this, &ManyRunsDialog::stopJob);
    connect(saveCsv_, &QPushButton::clicked, this, &ManyRunsDialog::saveCsv);
    connect(savePng_, &QPushButton::clicked, this, &ManyRunsDialog::savePng);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    pollTimer_->setInterval(kPollIntervalMs);
    connect(pollTimer_, &QTimer::timeout, this, &ManyRunsDialog::poll);

    // Fills the placeholder text and an empty chart with no axes before any job has run.
    clearResults();
}

ManyRunsDialog::~ManyRunsDialog() = default;

// Checks Play数, then runs, then setting, then seed, and stops at the first refusal. After showing
// its message it returns nullopt, so no job starts.
std::optional<ManyRunsRequest> ManyRunsDialog::requestFromInputs()
{
    try {
        ManyRunsRequest request;
        request.games = wholeNumber(playCount_);
        if (request.games < 1)
            throw InputRefused(kPlayCountTooSmall);
        // Runs of long games need wide stretches of the random sequence: fewer of them fit.
        const std::int32_t runs = wholeNumber(runCount_);
        // The bound depends on Play数, so the same run count can pass for short games and be
        // refused for long ones.
        const std::int64_t mostRuns = maxRunsFor(request.games);
        if (runs < 1 || runs > mostRuns)
            throw InputRefused(kRunCountOutOfRange.arg(mostRuns));
        request.runs = runs;
        // Any text other than "?" is one of "1" to "6", so toInt gives the setting directly.
        request.setting =
            setting_->currentText() == QStringLiteral("?") ? kDrawnSetting : setting_->currentText().toInt();
        const QString seedText = seed_->text().trimmed();
        if (seedText.isEmpty()) {
            // A fresh seed from the clock, in milliseconds so that two jobs in a row differ.
            request.seed = static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch());
        } else {
            bool ok = false;
            // toULongLong accepts a leading '+', which this check refuses on its own. Values above
            // 32 bits are refused before the cast.
            const qulonglong seed = seedText.toULongLong(&ok, 10);
            if (!ok || seed > 0xFFFFFFFFull || seedText.startsWith(QLatin1Char('+')))
                throw InputRefused(kBadSeed);
            request.seed = static_cast<std::uint32_t>(seed);
        }
        return request;
    } catch (const InputRefused& refused) {
        dialogs_.showError(this, refused.text);
        return std::nullopt;
    }
}

// Does nothing while a task exists. If building the task throws AnalysisInputError, the error is
// shown and the previous results stay. Otherwise the old outcome is cleared and the inputs are
// locked before the task starts. The first progress is shown at once, before the first timer tick.
void ManyRunsDialog::startJob()
{
    if (task_)
        return;
    const std::optional<ManyRunsRequest> request = requestFromInputs();
    if (!request)
        return;
    try {
        task_ = std::make_unique<ManyRunsTask>(*request);
    } catch (const AnalysisInputError& error) {
        dialogs_.showError(this, QString::fromUtf8(error.what()));
        return;
    }
    outcome_.reset();
    clearResults();
    setRunning(true);
    task_->start();
    showProgress(task_->progress());
    pollTimer_->start();
}

// Only requests cancellation, so task_ stays alive until poll sees it finished. Disabling Stop
// prevents a second request, and the label stays as set here.
void ManyRunsDialog::stopJob()
{
    if (!task_)
        return;
    task_->cancel();
    stop_->setEnabled(false);
    progressLabel_->setText(QStringLiteral("中止しています・・・"));
}

void ManyRunsDialog::reject()
{
    // Closing by the title bar, 閉じる or Esc: a job nobody watches is stopped; the runs it
    // finished are shown when the dialog opens again.
    if (task_)
        stopJob();
    QDialog::reject();
}

// While cancellation is pending, progress is not redrawn, so the 中止しています label is not overwritten.
// When the task is finished, showOutcome runs once, because it stops the timer and resets task_.
void ManyRunsDialog::poll()
{
    if (!task_)
        return;
    if (!task_->finished()) {
        if (!task_->cancelRequested())
            showProgress(task_->progress());
        return;
    }
    showOutcome();
}

// The bar gets gamesPlayed / gamesTotal, clamped and scaled by 1000. For example, 2,500,000 of
// 10,000,000 games in 5 s gives a bar value of 250 and 500,000 G/秒. The 7,500,000 games left then
// take 15 s, shown as 残り 15秒. A zero rate shows "--".
void ManyRunsDialog::showProgress(const ManyRunsProgress& progress)
{
    const double share = progress.gamesTotal > 0 ? static_cast<double>(progress.gamesPlayed) / progress.gamesTotal : 0;
    progressBar_->setValue(static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * 1000)));
    const double seconds = task_ ? task_->elapsedSeconds() : 0;
    const double rate = seconds > 0 ? progress.gamesPlayed / seconds : 0;
    QString left = QStringLiteral("--");
    if (rate > 0)
        left = durationText(static_cast<double>(progress.gamesTotal - progress.gamesPlayed) / rate);
    progressLabel_->setText(
        QStringLiteral("%1 / %2 回完了　%3 G/秒　残り %4")
            .arg(progress.runsDone)
            .arg(progress.runsTotal)
            .arg(QLocale(QLocale::Japanese).toString(static_cast<qint64>(std::llround(rate))), left));
}

// Progress and elapsed time are read before takeOutcome and task_.reset(), because nothing can be
// read from the task after that.
void ManyRunsDialog::showOutcome()
{
    pollTimer_->stop();
    const ManyRunsProgress progress = task_->progress();
    const double seconds = task_->elapsedSeconds();
    outcome_ = task_->takeOutcome();
    task_.reset();
    setRunning(false);
    // A missing outcome or a non-empty failure clears outcome_, so both saves refuse afterwards.
    // The error box then shows the failure text, which is empty when there was no outcome.
    if (!outcome_ || !outcome_->failure.empty()) {
        const QString failure = outcome_ ? QString::fromStdString(outcome_->failure) : QString();
        outcome_.reset();
        progressLabel_->setText(QStringLiteral("エラーにより中断しました。"));
        dialogs_.showError(this, failure);
        return;
    }
    const ManyRunsResult& result = outcome_->result;
    const StatsSummary& s = result.summary;
    const double rate = seconds > 0 ? progress.gamesPlayed / seconds : 0;
    progressLabel_->setText(
        QStringLiteral("%1 / %2 回完了　%3 G/秒　経過 %4%5")
            .arg(s.runs)
            .arg(result.request.runs)
            .arg(QLocale(QLocale::Japanese).toString(static_cast<qint64>(std::llround(rate))), durationText(seconds),
                 result.cancelled ? QStringLiteral("　(中止: 終わった試行だけを集計)") : QString()));
    // A cancelled job leaves the bar where it stopped, showing how far the runs got.
    if (!result.cancelled)
        progressBar_->setValue(progressBar_->maximum());

    QString text = QStringLiteral("シード %1　設定 %2　Play数 %3　試行 %4回")
                       .arg(result.request.seed)
                       .arg(settingText(result.request.setting))
                       .arg(result.request.games)
                       .arg(s.runs);
    // With no finished runs, the chart is cleared through showHistogram and the save buttons stay
    // disabled.
    if (s.runs == 0) {
        summary_->setText(text + QStringLiteral("\n終わった試行がありません。"));
        showHistogram(*outcome_);
        emit jobFinished();
        return;
    }
    // The exact answer beside each sampled figure, in the same digits.
    const std::optional<BalanceDistribution>& exact = outcome_->exact;
    text += QStringLiteral("\nP(収支 > 0): %1").arg(analysistext::percent(s.probabilityOfProfit, 2));
    if (exact)
        text += QStringLiteral("　理論値 %1").arg(analysistext::percent(exact->probabilityOfProfit, 2));
    text += QStringLiteral("\n平均機械割: %1 (95%区間 %2 〜 %3)")
                .arg(analysistext::percent(outcome_->payout.rate, 2), analysistext::percent(outcome_->payout.low, 2),
                     analysistext::percent(outcome_->payout.high, 2));
    // The mean's interval on a line of its own, so that the exact mean stands beside the mean.
    text += QStringLiteral("\n平均収支: %1").arg(analysistext::yen(s.balanceYen.mean));
    if (exact)
        text += QStringLiteral("　理論値 %1").arg(analysistext::yen(exact->mean * kYenPerMedal));
    text += QStringLiteral("\n　(95%区間 %1 〜 %2)")
                .arg(analysistext::yen(s.balanceYen.ciLow), analysistext::yen(s.balanceYen.ciHigh));
    if (!exact)
        text += QStringLiteral("\n　(理論値: Play数が%1を超えるため計算しません)").arg(kMaxDistributionGames);
    // Needed cash: what the player had to put in, the lowest balance turned into yen. The balance
    // is taken with each game's bet placed, before its payout, so the first bet counts.
    text += QStringLiteral("\n必要資金: 平均 %1、99%の試行で %2以内")
                .arg(analysistext::yen(-s.lowest.mean * kYenPerMedal),
                     analysistext::yen(-s.lowest.percentiles[0] * kYenPerMedal));
    // The line follows the 必要資金 figures so that it explains which balance the lowest amount is
    // taken from.
    text += QStringLiteral("\n　(必要資金: 各ゲームのベット後・払い出し前の収支の最低額)");
    // The last percentile entry is the one labelled 99%点; it is printed as it is, without the
    // two-decimal formatting the mean gets.
    text += QStringLiteral("\n最長ハマリ: 平均 %1G、99%点 %2G")
                .arg(decimal(s.longestGap.mean))
                .arg(s.longestGap.percentiles[kSummaryPercentiles.size() - 1]);
    text += QStringLiteral("\n　(最長ハマリ: 前のボーナスから数えたゲーム数、当選ゲームを含む)");
    // Only a drawn setting spreads runs over settings; the six counts are split three per line.
    if (result.request.setting == kDrawnSetting) {
        QStringList perSetting;
        for (int i = 0; i < 6; ++i)
            perSetting.append(
                QStringLiteral("設定%1 %2回").arg(i + 1).arg(s.runsPerSetting[static_cast<std::size_t>(i)]));
        text += QStringLiteral("\n設定別の試行回数:\n　") + perSetting.mid(0, 3).join(QStringLiteral("、"))
                + QStringLiteral("、\n　") + perSetting.mid(3).join(QStringLiteral("、"));
    }
    summary_->setText(text);

    // Balance is already in yen, so its scale is 1. The lowest balance is in medals and is
    // multiplied by kYenPerMedal. The longest gap counts games. Moments are written with two
    // decimals and percentiles as integers after scaling.
    const std::array<const Distribution*, 3> columns = {&s.balanceYen, &s.lowest, &s.longestGap};
    const std::array<std::int64_t, 3> scale = {1, kYenPerMedal, 1};
    for (int c = 0; c < 3; ++c) {
        const Distribution& d = *columns[static_cast<std::size_t>(c)];
        const double k = static_cast<double>(scale[static_cast<std::size_t>(c)]);
        const std::array<double, 5> moments = {d.mean * k, d.sd * k, d.se * k, d.ciLow * k, d.ciHigh * k};
        for (int r = 0; r < 5; ++r)
            table_->setText(r, c, decimal(moments[static_cast<std::size_t>(r)]));
        for (std::size_t p = 0; p < kSummaryPercentiles.size(); ++p)
            table_->setText(static_cast<int>(5 + p), c,
                            analysistext::integer(d.percentiles[p] * scale[static_cast<std::size_t>(c)]));
    }
    showHistogram(*outcome_);
    saveCsv_->setEnabled(true);
    savePng_->setEnabled(true);
    emit jobFinished();
}

// removeAllSeries deletes the old series, so exactLine_ is cleared along with them. Axes are only
// removed, so they are deleted here by hand. An empty histogram leaves a blank chart, which is how
// clearResults clears it.
void ManyRunsDialog::showHistogram(const ManyRunsTask::Outcome& outcome)
{
    QChart* chart = histogram_->chart();
    chart->removeAllSeries();
    exactLine_ = nullptr;
    exactCounts_ = {};
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    const BalanceHistogram& h = outcome.histogram;
    if (h.counts.empty())
        return;

    // An area series does not own its edges: they are made its children.
    auto* bars = new QAreaSeries;
    auto* upper = new QLineSeries(bars);
    std::int64_t tallest = 0;
    // Each bin adds two points at its count, one at each edge, so the upper line draws flat tops.
    // For example, with start −1000 and width 500, bin 2 spans 0 to 500.
    for (std::size_t k = 0; k < h.counts.size(); ++k) {
        const double left = static_cast<double>(h.start + static_cast<std::int64_t>(k) * h.width);
        upper->append(left, static_cast<double>(h.counts[k]));
        upper->append(left + static_cast<double>(h.width), static_cast<double>(h.counts[k]));
        tallest = std::max(tallest, h.counts[k]);
    }
    auto* lower = new QLineSeries(bars);
    // The lower edge lies at zero across the whole span of the bins, so the area fills down to the
    // axis.
    lower->append(static_cast<double>(h.start), 0);
    lower->append(static_cast<double>(h.start + static_cast<std::int64_t>(h.counts.size()) * h.width), 0);
    bars->setUpperSeries(upper);
    bars->setLowerSeries(lower);
    bars->setName(QStringLiteral("試行回数"));
    bars->setColor(QColor(120, 160, 220));
    bars->setBorderColor(QColor(40, 70, 140));
    chart->addSeries(bars);

    const StatsSummary& s = outcome.result.summary;
    // Both ends are pulled to include 0, so the 0円 mark always falls inside the axis.
    double xMin = std::min(static_cast<double>(h.start), 0.0);
    double xMax = std::max(static_cast<double>(h.start + static_cast<std::int64_t>(h.counts.size()) * h.width), 0.0);
    double yMax = static_cast<double>(tallest);
    if (outcome.exact) {
        // The exact distribution in the histogram's units: the runs a bin expects, at its centre.
        exactCounts_ = expectedBinCounts(*outcome.exact, h, s.runs);
        const std::vector<double>& counts = exactCounts_.counts;
        const double peak = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
        // The group size is the number of bins divided by 2000, rounded up. For example, 4500 bins
        // give groups of 3 and 1500 points, each the mean of its bins.
        const std::size_t group = std::max<std::size_t>(1, (counts.size() + kMostExactPoints - 1) / kMostExactPoints);
        exactLine_ = new QLineSeries;
        exactLine_->setName(QStringLiteral("理論値(期待される試行回数)"));
        for (std::size_t k = 0; k < counts.size(); k += group) {
            const std::size_t end = std::min(counts.size(), k + group);
            double sum = 0;
            for (std::size_t i = k; i < end; ++i)
                sum += counts[i];
            // The centre is counted in bins from h.start. For example, with firstBin 10, k 0 and
            // end 3, the centre is 11.5, the middle of bins 10 to 12.
            const double centre = static_cast<double>(exactCounts_.firstBin) + (static_cast<double>(k + end) / 2.0);
            const double x = static_cast<double>(h.start) + centre * static_cast<double>(h.width);
            exactLine_->append(x, sum / static_cast<double>(end - k));
            // Only points at or above 0.5% of the peak widen the axis. Lower tails are still
            // drawn, but they may fall outside the axis range.
            if (sum / static_cast<double>(end - k) >= kExactShownShare * peak) {
                xMin = std::min(xMin, x - static_cast<double>(h.width) * static_cast<double>(end - k) / 2.0);
                xMax = std::max(xMax, x + static_cast<double>(h.width) * static_cast<double>(end - k) / 2.0);
            }
        }
        yMax = std::max(yMax, peak);
        QPen pen(QColor(230, 120, 0));
        pen.setWidth(2);
        exactLine_->setPen(pen);
        chart->addSeries(exactLine_);
    }
    auto* axisX = new QValueAxis;
    axisX->setTitleText(QStringLiteral("最終収支(円)"));
    axisX->setLabelFormat(QStringLiteral("%d"));
    axisX->setRange(xMin, xMax);
    axisX->applyNiceNumbers();
    auto* axisY = new QValueAxis;
    axisY->setTitleText(QStringLiteral("試行回数"));
    axisY->setLabelFormat(QStringLiteral("%d"));
    // At least 1 keeps the axis valid when every count is zero; the 5% leaves room above the
    // tallest bar or peak.
    axisY->setRange(0, std::max(1.0, yMax * 1.05));
    axisY->applyNiceNumbers();
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    bars->attachAxis(axisX);
    bars->attachAxis(axisY);
    if (exactLine_) {
        exactLine_->attachAxis(axisX);
        exactLine_->attachAxis(axisY);
    }

    // The 0 line, the mean and the median, from the foot of the chart to its top.
    struct Mark
    {
        QString name;
        double x;
        QColor color;
        Qt::PenStyle style;
    };
    // The median is percentiles[4] of the balance. Each mark is drawn up to axisY->max() after
    // applyNiceNumbers, so it reaches the top of the axis.
    const std::array<Mark, 3> marks = {{
        {QStringLiteral("0円"), 0.0, QColor(0, 0, 0), Qt::SolidLine},
        {QStringLiteral("平均 %1").arg(analysistext::yen(s.balanceYen.mean)), s.balanceYen.mean, QColor(255, 0, 0),
         Qt::DashLine},
        {QStringLiteral("中央値 %1").arg(analysistext::yen(s.balanceYen.percentiles[4])),
         static_cast<double>(s.balanceYen.percentiles[4]), QColor(0, 128, 0), Qt::DotLine},
    }};
    for (const Mark& mark : marks) {
        auto* line = new QLineSeries;
        line->setName(mark.name);
        line->append(mark.x, 0);
        line->append(mark.x, axisY->max());
        QPen pen(mark.color);
        pen.setWidth(2);
        pen.setStyle(mark.style);
        line->setPen(pen);
        chart->addSeries(line);
        line->attachAxis(axisX);
        line->attachAxis(axisY);
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Hides the bars' legend marker while the exact line and the three marks keep theirs.
    chart->legend()->markers(bars).front()->setVisible(false);
}

// outcome_ is left as it is here; startJob clears it before calling this.
void ManyRunsDialog::clearResults()
{
    summary_->setText(QStringLiteral("Play数・試行回数・設定を決めて「開始」を押してください。"
                                     "シードを空欄にすると時刻から決めたシードを使い、結果に表示します。"));
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int c = 0; c < table_->columnCount(); ++c)
            table_->setText(r, c, QString());
    ManyRunsTask::Outcome none;
    showHistogram(none);
    saveCsv_->setEnabled(false);
    savePng_->setEnabled(false);
}

// Both saves are disabled while a job runs but are not turned back on when it stops; only a
// successful showOutcome does that.
void ManyRunsDialog::setRunning(bool running)
{
    start_->setEnabled(!running);
    stop_->setEnabled(running);
    for (QWidget* input : std::initializer_list<QWidget*>{playCount_, runCount_, setting_, seed_})
        input->setEnabled(!running);
    if (running) {
        saveCsv_->setEnabled(false);
        savePng_->setEnabled(false);
    }
}

// A result with no rows is refused even when outcome_ exists, since the CSV holds only the rows.
void ManyRunsDialog::saveCsv()
{
    if (!outcome_ || outcome_->result.rows.empty()) {
        dialogs_.showError(this, kNothingToSave);
        return;
    }
    saveChosenFile(dialogs_, this, csvFileName_, kCsvFilter, kCsvFailed,
                   [this](const std::string& path) { writeStatsCsvFile(path, outcome_->result.rows); });
}

// A cancelled or empty choice does nothing. A chosen name becomes the next default, even if saving
// then fails.
void ManyRunsDialog::savePng()
{
    if (!outcome_) {
        dialogs_.showError(this, kNothingToSave);
        return;
    }
    const std::optional<QString> chosen = dialogs_.chooseFile(this, FileDialogKind::Save, pngFileName_, kPngFilter);
    if (!chosen || chosen->isEmpty())
        return;
    pngFileName_ = *chosen;
    const QString failure = saveWidgetPng(*histogram_, *chosen);
    if (!failure.isEmpty())
        dialogs_.showError(this, kPngFailed + QLatin1Char('\n') + failure);
}
