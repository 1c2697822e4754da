#include "ui/analysis/SettingEstimateWindow.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "analysis/AnalysisErrors.h"
#include "analysis/Theory.h"
#include "ui/analysis/AnalysisText.h"
#include "ui/analysis/CopyableTable.h"

namespace {

enum Column { BigOdds, RegOdds, BonusOdds, Posterior, PayoutRate, ColumnCount };

const QString kNote = QStringLiteral("まだ表示中の結果がありません。\n"
                                     "1回のシミュレーションを実行するか、シミュレーションファイルを開くと、"
                                     "その結果のBIG・REG回数から設定を推測します。");

} // namespace

SettingEstimateWindow::SettingEstimateWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , pages_(new QStackedWidget(this))
    , note_(new QLabel(kNote))
    , counts_(new QLabel)
    , table_(new CopyableTable(7, {QStringLiteral("BIG確率"), QStringLiteral("REG確率"), QStringLiteral("合成確率"),
                                   QStringLiteral("事後確率"), QStringLiteral("機械割")}))
    , verdict_(new QLabel)
    , chartView_(new QChartView)
    , bars_(new QBarSet(QStringLiteral("事後確率")))
{
    setObjectName(QStringLiteral("SettingEstimateWindow"));
    setWindowTitle(QStringLiteral("設定推測"));
    // The window's font follows the main window's, as a form of the same program.
    setAttribute(Qt::WA_WindowPropagation);
    note_->setObjectName(QStringLiteral("EstimateNote"));
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignCenter);
    counts_->setObjectName(QStringLiteral("EstimateCounts"));
    table_->setObjectName(QStringLiteral("EstimateTable"));
    verdict_->setObjectName(QStringLiteral("EstimateVerdict"));
    chartView_->setObjectName(QStringLiteral("EstimateChart"));

    // Settings' exact odds never change: filled once.
    QStringList rows = {QStringLiteral("実測")};
    const MachineTheory theory = machineTheory();
    for (int s = 0; s < 6; ++s) {
        const SettingTheory& t = theory.settings[static_cast<std::size_t>(s)];
        rows.append(QStringLiteral("設定%1").arg(s + 1));
        table_->setText(s + 1, BigOdds, analysistext::odds(t.bigProbability));
        table_->setText(s + 1, RegOdds, analysistext::odds(t.regProbability));
        table_->setText(s + 1, BonusOdds, analysistext::odds(t.bigProbability + t.regProbability));
        table_->setText(s + 1, PayoutRate, analysistext::percent(t.payoutRate, 2));
    }
    table_->setVerticalHeaderLabels(rows);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int column = 0; column < ColumnCount; ++column)
        table_->setColumnWidth(column, 78);
    table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() + 7 * 18 + 2 * table_->frameWidth());

    auto* series = new QBarSeries;
    for (int s = 0; s < 6; ++s)
        bars_->append(0.0);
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
    axisY->setRange(0, 110);
    axisY->setTickCount(12);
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

    auto* result = new QWidget;
    auto* resultLayout = new QVBoxLayout(result);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->addWidget(counts_);
    resultLayout->addWidget(table_);
    resultLayout->addWidget(verdict_);
    resultLayout->addWidget(chartView_, 1);
    auto* hint = new QLabel(QStringLiteral(
        "事後確率: "
        "どの設定も同じ確からしさとしたとき、このG数でこのBIG・REG回数になる確率から求めた各設定の確率です。"));
    hint->setWordWrap(true);
    resultLayout->addWidget(hint);

    pages_->addWidget(note_);
    pages_->addWidget(result);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    resize(480, 600);
    showCounts(std::nullopt);
}

bool SettingEstimateWindow::showsNote() const
{
    return pages_->currentWidget() == note_;
}

void SettingEstimateWindow::showCounts(const std::optional<BonusCounts>& counts)
{
    if (!counts) {
        estimate_.reset();
        pages_->setCurrentWidget(note_);
        return;
    }
    try {
        estimate_ = estimateSetting(*counts);
    } catch (const AnalysisInputError& error) {
        // Counts no machine could produce (a hand-edited file): say so instead of an estimate.
        estimate_.reset();
        note_->setText(QStringLiteral("この結果からは設定を推測できません。\n") + QString::fromUtf8(error.what()));
        pages_->setCurrentWidget(note_);
        return;
    }
    note_->setText(kNote);
    const SettingPosterior& e = *estimate_;
    counts_->setText(
        QStringLiteral("総ゲーム数 %1G　BIG %2回　REG %3回").arg(e.counts.games).arg(e.counts.big).arg(e.counts.reg));
    table_->setText(0, BigOdds, analysistext::observedOdds(e.counts.big, e.counts.games));
    table_->setText(0, RegOdds, analysistext::observedOdds(e.counts.reg, e.counts.games));
    table_->setText(0, BonusOdds, analysistext::observedOdds(e.counts.big + e.counts.reg, e.counts.games));
    table_->setText(0, Posterior, QString());
    table_->setText(0, PayoutRate, QString());
    for (int s = 0; s < 6; ++s) {
        const double p = e.posterior[static_cast<std::size_t>(s)];
        const QString shown = analysistext::percent(p, 4);
        table_->setText(s + 1, Posterior, shown);
        bars_->replace(s, shown.chopped(1).toDouble());
    }
    // Red bars: the settings with the highest posterior, every one of them on a tie.
    bars_->deselectAllBars();
    QStringList top;
    for (const int setting : e.topSettings) {
        bars_->selectBar(setting - 1);
        top.append(QString::number(setting));
    }
    const QString topPosterior =
        analysistext::percent(e.posterior[static_cast<std::size_t>(e.topSettings.front() - 1)], 2);
    // A tie names no setting: every tied one, with the posterior each has.
    const QString verdict = e.tied()
                                ? QStringLiteral("設定%1が同率(各%2)").arg(top.join(QStringLiteral("・")), topPosterior)
                                : QStringLiteral("設定%1(%2)").arg(e.mostLikely).arg(topPosterior);
    verdict_->setText(QStringLiteral("最も可能性が高い設定: %1　期待機械割: %2")
                          .arg(verdict, analysistext::percent(e.expectedPayoutRate, 2)));
    pages_->setCurrentIndex(1);
}
