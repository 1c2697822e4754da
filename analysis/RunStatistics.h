// What many runs of N games did: one row per run and the summary statistics over them. Rows are
// the unit that shards exchange; every summary is computed from rows in run order, so the same
// rows give the same summary to the last bit whatever threads or machines played them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// RunRow::jobSetting of a job that drew each run's setting ("?").
inline constexpr int kJobSettingDrawn = 0;
// RunRow::jobSetting read from a stats CSV written before the column existed.
inline constexpr int kJobSettingUnknown = -1;

// One run of a many-run job; the columns of a stats CSV, in order.
struct RunRow
{
    std::int64_t run = 0;   // 0-based index in the job
    std::uint32_t seed = 0; // the job's seed (the same in every row of a job)
    int setting = 0;        // the setting played (the drawn one for "?")
    std::int32_t games = 0; // normal games, N (a bonus won on the N-th game is played out)
    std::int32_t big = 0;   // BIGs won
    std::int32_t reg = 0;   // REGs won
    // Medals at the end of the run, after the play-out. 64 bits: a run of 2^31 − 1 games can win
    // far more than the machine's 32-bit counter holds.
    std::int64_t balance = 0;
    // The lowest balance, taken with each game's bet placed and before its payout: the least over
    // every game, bonus games included, of (balance before it − its bet). At most −3, the first bet;
    // −lowest medals is what the player had to bring.
    std::int64_t lowest = 0;
    // The most games since the last bonus (or the start), the winning game included; the open
    // stretch at the end counts too.
    std::int32_t longestGap = 0;
    std::int64_t bet = 0; // total bet of the run, bonus games included
    // The job's setting: 1 to 6, kJobSettingDrawn, or kJobSettingUnknown. Tells the rows of jobs
    // that differ only in their setting apart.
    int jobSetting = kJobSettingUnknown;

    // The run's total payout: its bet plus its change of the balance. Throws AnalysisInputError
    // when that does not fit in 64 bits (only rows no run can give).
    std::int64_t payout() const;

    friend bool operator==(const RunRow&, const RunRow&) = default;
};

// The percentiles every summary reports, in percent.
inline constexpr std::array<int, 9> kSummaryPercentiles = {1, 5, 10, 25, 50, 75, 90, 95, 99};

// Mean and spread of one quantity over the runs.
struct Distribution
{
    std::int64_t count = 0;
    double mean = 0;
    // Sample standard deviation (divisor count − 1) and standard error of the mean (sd / √count).
    // NaN when count < 2.
    double sd = 0;
    double se = 0;
    // 95 % interval of the mean: mean ± studentT975(count − 1) · se, Student's t with count − 1
    // degrees of freedom (NaN when se is).
    double ciLow = 0;
    double ciHigh = 0;
    // Nearest-rank percentiles, one per entry of kSummaryPercentiles: the value at rank ⌈p·count/100⌉
    // (at least 1) of the sorted values. All 0 when count is 0.
    std::array<std::int64_t, 9> percentiles{};
};

struct StatsSummary
{
    std::int64_t runs = 0;
    std::uint32_t seed = 0;  // from the rows; 0 when there are none
    std::int32_t games = 0;  // from the rows; 0 when there are none
    Distribution balance;    // medals
    Distribution balanceYen; // medals × 20
    Distribution lowest;
    Distribution longestGap;
    double probabilityOfProfit = 0; // share of runs with balance > 0
    // Σ payout / Σ bet over all runs (NaN when nothing was bet).
    double payoutRate = 0;
    std::int64_t totalBet = 0;
    std::int64_t totalPayout = 0;
    // Runs played at settings 1 to 6 (all in one entry unless the setting was drawn).
    std::array<std::int64_t, 6> runsPerSetting{};
};

// Statistics of values by the rules of Distribution. The values need not be sorted. Throws
// AnalysisInputError when their sum does not fit in 64 bits.
Distribution describe(std::span<const std::int64_t> values);

// The nearest-rank percentile p (0 < p ≤ 100) of sorted values: sorted[⌈p·n/100⌉ − 1].
std::int64_t nearestRankPercentile(std::span<const std::int64_t> sorted, int percent);

// The summary of rows, which must be in run order (as ManyRunsJob and mergeShardRows give them).
// Every sum is checked: rows whose sums do not fit in 64 bits throw AnalysisInputError.
StatsSummary summarizeRuns(std::span<const RunRow> rows);

// Runs first to last, both included.
struct RunRange
{
    std::int64_t first = 0;
    std::int64_t last = 0;

    friend bool operator==(const RunRange&, const RunRange&) = default;
};

// Rows of several shards (or files) joined into one job's rows in run order.
struct MergedRuns
{
    std::vector<RunRow> rows;
    // Run indexes below the highest one seen that no shard holds, as ranges in increasing order:
    // never more ranges than rows, however far apart the runs are.
    std::vector<RunRange> missingRuns;
    std::int64_t missingRunCount = 0;
};

// Joins shards. Throws AnalysisInputError when they are of different jobs (seeds, game counts or
// job settings differ; kJobSettingUnknown goes with any) or when a run appears twice. names, when
// given, has one name per shard for the messages, such as its file's.
MergedRuns mergeShardRows(std::vector<std::vector<RunRow>> shards, std::span<const std::string> names = {});
