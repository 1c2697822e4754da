/*
 * Turns a StatsSummary into JSON or into text tables. summaryJson builds one object and gives each
 * of the four distributions the same shape through distributionJson. printSummaryText prints a
 * header, a table of moments, a table of percentiles, and the profit and payout lines. When the
 * caller passes an exact BalanceDistribution, its probability of profit and mean are printed
 * beside the simulated ones.
 */
#include "cli/StatsOutput.h"

#include <ostream>

#include "cli/TextTable.h"

namespace {

// Each percentile is keyed "p" plus its number; a percentile of 5, for example, would be "p5".
// When there are no runs, every percentile is null, while the moments are still written as they
// stand.
Json distributionJson(const Distribution& d)
{
    Json json = {{"mean", d.mean}, {"sd", d.sd}, {"se", d.se}, {"ci95_low", d.ciLow}, {"ci95_high", d.ciHigh}};
    // No runs have no percentiles, as they have no mean.
    for (std::size_t i = 0; i < kSummaryPercentiles.size(); ++i)
        json["p" + std::to_string(kSummaryPercentiles[i])] = d.count > 0 ? Json(d.percentiles[i]) : Json(nullptr);
    return json;
}

} // namespace

Json summaryJson(const StatsSummary& summary, const SummaryJob& job)
{
    Json perSetting = Json::array();
    for (std::int64_t count : summary.runsPerSetting)
        perSetting.push_back(count);
    // A drawn setting is written as "?", an unknown one as null, and any other as its number.
    const Json setting = job.setting == kJobSettingDrawn     ? Json("?")
                         : job.setting == kJobSettingUnknown ? Json(nullptr)
                                                             : Json(job.setting);
    // shard is null unless the job was sharded; job_runs carries the request's run count.
    const Json shard =
        job.shard ? Json{{"index", job.shard->index}, {"count", job.shard->count}, {"job_runs", job.shard->jobRuns}}
                  : Json(nullptr);
    return {
        {"setting", setting},
        {"seed", summary.seed},
        {"games", summary.games},
        {"runs", summary.runs},
        {"shard", shard},
        {"balance", distributionJson(summary.balance)},
        {"balance_yen", distributionJson(summary.balanceYen)},
        {"lowest", distributionJson(summary.lowest)},
        {"longest_gap", distributionJson(summary.longestGap)},
        {"probability_of_profit", summary.probabilityOfProfit},
        {"payout_rate", summary.payoutRate},
        {"total_bet", summary.totalBet},
        {"total_payout", summary.totalPayout},
        {"runs_per_setting", perSetting},
    };
}

void printSummaryText(std::ostream& out, const StatsSummary& summary, const std::string& seedNote,
                      const BalanceDistribution* exact)
{
    // seedNote follows the seed directly, so it carries its own leading space, as in " (from the
    // clock)".
    out << summary.runs << " runs of " << summary.games << " games, seed " << summary.seed << seedNote << '\n';
    out << "Runs per setting:";
    // Entry i is setting i + 1; settings with no runs are left off the line.
    for (std::size_t i = 0; i < summary.runsPerSetting.size(); ++i)
        if (summary.runsPerSetting[i] > 0)
            out << "  " << i + 1 << ": " << summary.runsPerSetting[i];
    out << "\n\n";

    // Both tables walk these rows, so they list the same quantities in the same order. The
    // references point into summary, which outlives them.
    const struct
    {
        const char* name;
        const Distribution& d;
    } rows[] = {{"balance (medals)", summary.balance},
                {"balance (yen)", summary.balanceYen},
                {"lowest (medals)", summary.lowest},
                {"longest gap (games)", summary.longestGap}};
    TextTable moments;
    moments.addRow({"", "mean", "sd", "se", "95% low", "95% high"});
    for (const auto& row : rows)
        moments.addRow({row.name, fixedText(row.d.mean, 2), fixedText(row.d.sd, 2), fixedText(row.d.se, 2),
                        fixedText(row.d.ciLow, 2), fixedText(row.d.ciHigh, 2)});
    moments.print(out);
    out << '\n';

    TextTable percentiles;
    std::vector<std::string> header = {"percentile"};
    for (int p : kSummaryPercentiles)
        header.push_back(std::to_string(p));
    percentiles.addRow(header);
    for (const auto& row : rows) {
        std::vector<std::string> cells = {row.name};
        for (std::int64_t value : row.d.percentiles)
            cells.push_back(row.d.count > 0 ? std::to_string(value) : "n/a");
        percentiles.addRow(cells);
    }
    percentiles.print(out);
    out << '\n';
    out << "P(balance > 0): " << fixedText(summary.probabilityOfProfit, 4);
    // The exact figures appear only when exact is not null.
    if (exact)
        out << " (exact " << fixedText(exact->probabilityOfProfit, 4) << ")";
    out << '\n';
    if (exact)
        out << "Mean balance: " << fixedText(summary.balance.mean, 2) << " medals (exact " << fixedText(exact->mean, 2)
            << ")\n";
    out << "Payout rate: " << percentText(summary.payoutRate) << " (total payout " << summary.totalPayout
        << " / total bet " << summary.totalBet << " medals)\n";
}
