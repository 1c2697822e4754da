/*
 * Turns run rows into summaries: `describe` gives a mean, sd, t-based interval and nearest-rank
 * percentiles for one column of integers, and `summarizeRuns` applies it to four fields of the
 * rows and sums bets and payouts. `mergeShardRows` joins rows from separate shard files after
 * checking they belong to one job, then lists the run numbers absent between them. Every 64-bit
 * sum goes through `checkedAdd`, so an overflow raises AnalysisInputError instead of wrapping.
 */
#include "analysis/RunStatistics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/AnalysisErrors.h"
#include "analysis/NotANumber.h"
#include "analysis/StudentT.h"
#include "model/MachineNumbers.h"

namespace {

using machine::kYenPerMedal;

// a + b, or AnalysisInputError naming what was summed when it does not fit in 64 bits.
std::int64_t checkedAdd(std::int64_t a, std::int64_t b, const char* what)
{
    std::int64_t sum = 0;
    // The builtin reports overflow instead of wrapping silently, so the error names what was being
    // summed.
    if (__builtin_add_overflow(a, b, &sum))
        throw AnalysisInputError(std::string("the ") + what + " does not fit in 64 bits");
    return sum;
}

std::int64_t checkedYen(std::int64_t medals)
{
    std::int64_t yen = 0;
    if (__builtin_mul_overflow(medals, kYenPerMedal, &yen))
        throw AnalysisInputError("a balance in yen does not fit in 64 bits");
    return yen;
}

// Copies one field per row, in the rows' order, so describe's sd pass sees the same order each
// time.
template <typename Field>
Distribution describeField(std::span<const RunRow> rows, Field field)
{
    std::vector<std::int64_t> values;
    values.reserve(rows.size());
    for (const RunRow& row : rows)
        values.push_back(field(row));
    return describe(values);
}

} // namespace

std::int64_t RunRow::payout() const
{
    // The balance is the net result of the run, so the medals paid back are what was bet plus that
    // net. For example, bet 300 with balance −120 gives a payout of 180.
    return checkedAdd(bet, balance, "payout of a run");
}

std::int64_t nearestRankPercentile(std::span<const std::int64_t> sorted, int percent)
{
    if (sorted.empty())
        return 0;
    const auto count = static_cast<std::int64_t>(sorted.size());
    // ⌈p·n/100⌉ in integers, so no rounding can move a rank.
    std::int64_t rank = (percent * count + 99) / 100;
    rank = std::clamp<std::int64_t>(rank, 1, count);
    return sorted[static_cast<std::size_t>(rank - 1)];
}

Distribution describe(std::span<const std::int64_t> values)
{
    Distribution d;
    d.count = static_cast<std::int64_t>(values.size());
    if (values.empty()) {
        // Percentiles are left as Distribution holds them, because there is nothing to rank.
        d.mean = d.sd = d.se = d.ciLow = d.ciHigh = kNaN;
        return d;
    }
    // Integer sum: exact for any job, whose runs play under 2^48 / 61 normal games together, each
    // moving a balance by at most 708 medals (14160 yen); checked for values read from elsewhere.
    std::int64_t sum = 0;
    for (std::int64_t value : values)
        sum = checkedAdd(sum, value, "sum of the values");
    const double count = static_cast<double>(d.count);
    d.mean = static_cast<double>(sum) / count;
    if (d.count >= 2) {
        // Second pass about the mean, in the given order, so the same values give the same bits.
        double squares = 0;
        for (std::int64_t value : values) {
            const double deviation = static_cast<double>(value) - d.mean;
            squares += deviation * deviation;
        }
        d.sd = std::sqrt(squares / (count - 1));
        d.se = d.sd / std::sqrt(count);
        const double t = studentT975(d.count - 1);
        d.ciLow = d.mean - t * d.se;
        d.ciHigh = d.mean + t * d.se;
    } else {
        d.sd = d.se = d.ciLow = d.ciHigh = kNaN;
    }
    // Sorts a copy, so the caller's order used by the sd pass above is untouched.
    std::vector<std::int64_t> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < kSummaryPercentiles.size(); ++i)
        d.percentiles[i] = nearestRankPercentile(sorted, kSummaryPercentiles[i]);
    return d;
}

StatsSummary summarizeRuns(std::span<const RunRow> rows)
{
    StatsSummary summary;
    summary.runs = static_cast<std::int64_t>(rows.size());
    // With no rows, seed and games keep their defaults; ManyRunsJob::result sets them from the
    // request afterwards.
    if (!rows.empty()) {
        summary.seed = rows.front().seed;
        summary.games = rows.front().games;
    }
    summary.balance = describeField(rows, [](const RunRow& row) { return row.balance; });
    summary.balanceYen = describeField(rows, [](const RunRow& row) { return checkedYen(row.balance); });
    summary.lowest = describeField(rows, [](const RunRow& row) { return row.lowest; });
    summary.longestGap = describeField(rows, [](const RunRow& row) { return std::int64_t{row.longestGap}; });
    std::int64_t profitable = 0;
    for (const RunRow& row : rows) {
        profitable += row.balance > 0;
        summary.totalBet = checkedAdd(summary.totalBet, row.bet, "total bet");
        summary.totalPayout = checkedAdd(summary.totalPayout, row.payout(), "total payout");
        // A setting outside 1 to 6 still counts toward every other figure, but falls in no
        // setting's tally.
        if (row.setting >= 1 && row.setting <= 6)
            ++summary.runsPerSetting[static_cast<std::size_t>(row.setting - 1)];
    }
    summary.probabilityOfProfit =
        rows.empty() ? kNaN : static_cast<double>(profitable) / static_cast<double>(rows.size());
    // A total bet of 0 leaves the rate undefined, so it is NaN.
    summary.payoutRate =
        summary.totalBet > 0 ? static_cast<double>(summary.totalPayout) / static_cast<double>(summary.totalBet) : kNaN;
    return summary;
}

MergedRuns mergeShardRows(std::vector<std::vector<RunRow>> shards, std::span<const std::string> names)
{
    auto nameOf = [&](std::size_t shard) {
        return shard < names.size() ? "'" + names[shard] + "'" : "shard " + std::to_string(shard + 1);
    };
    // Every row is held against the first row, and its job setting against the first known one.
    const RunRow* first = nullptr;
    std::size_t firstShard = 0;
    const RunRow* firstKnown = nullptr;
    std::size_t firstKnownShard = 0;
    // Validation runs over every row before any row is moved, and stops at the first mismatch,
    // naming the shards involved.
    for (std::size_t s = 0; s < shards.size(); ++s) {
        for (const RunRow& row : shards[s]) {
            if (!first) {
                first = &row;
                firstShard = s;
            }
            // A row of unknown job setting neither becomes the reference nor is checked against
            // it.
            if (!firstKnown && row.jobSetting != kJobSettingUnknown) {
                firstKnown = &row;
                firstKnownShard = s;
            }
            auto refuse = [&](std::size_t other, const std::string& what) {
                const std::string both =
                    other == s ? nameOf(s) + " mixes" : nameOf(other) + " and " + nameOf(s) + " are of";
                throw AnalysisInputError(both + " different jobs: " + what);
            };
            if (row.seed != first->seed)
                refuse(firstShard, "seeds " + std::to_string(first->seed) + " and " + std::to_string(row.seed));
            if (row.games != first->games)
                refuse(firstShard,
                       "runs of " + std::to_string(first->games) + " and " + std::to_string(row.games) + " games");
            if (row.jobSetting != kJobSettingUnknown && row.jobSetting != firstKnown->jobSetting) {
                auto text = [](int setting) {
                    return setting == kJobSettingDrawn ? std::string("?") : std::to_string(setting);
                };
                refuse(firstKnownShard, "settings " + text(firstKnown->jobSetting) + " and " + text(row.jobSetting));
            }
        }
    }

    MergedRuns merged;
    std::size_t total = 0;
    for (const auto& shard : shards)
        total += shard.size();
    merged.rows.reserve(total);
    for (auto& shard : shards)
        merged.rows.insert(merged.rows.end(), shard.begin(), shard.end());
    // The shards were taken by value, so their copied rows are released here.
    shards.clear();
    // A stable sort by run number brings any duplicates next to each other, so the check below
    // only needs to compare neighbours.
    std::stable_sort(merged.rows.begin(), merged.rows.end(),
                     [](const RunRow& a, const RunRow& b) { return a.run < b.run; });
    std::int64_t expected = 0;
    for (std::size_t i = 0; i < merged.rows.size(); ++i) {
        const std::int64_t run = merged.rows[i].run;
        if (i > 0 && run == merged.rows[i - 1].run)
            throw AnalysisInputError("run " + std::to_string(run) + " appears twice");
        // Trace with runs 0, 1 and 4: at run 4, expected is 2, so the range {2, 3} is recorded and
        // 2 is added to the count. Runs after the last present one are never reported.
        if (expected < run) {
            merged.missingRuns.push_back({expected, run - 1});
            merged.missingRunCount += run - expected;
        }
        expected = run + 1;
    }
    return merged;
}
