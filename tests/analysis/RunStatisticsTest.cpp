/*
 * Covers the statistics over many runs and the merging of sharded run rows. describe turns int64
 * values into a count, mean, sample deviation, standard error, a 95 % Student's t interval and
 * nine nearest-rank percentiles, with studentT975 supplying the quantile. summarizeRuns pools
 * RunRow lists built by the local row helper into totals, profit share, yen figures and runs per
 * setting, and refuses sums past 64 bits. mergeShardRows puts shard rows back in run order, gives
 * the gaps as inclusive ranges, and refuses duplicate runs or rows of different jobs.
 */
#include "analysis/RunStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/AnalysisErrors.h"
#include "analysis/StudentT.h"

namespace {

TEST(RunStatisticsTest, PercentilesTakeTheNearestRank)
{
    // Shuffled 1..10: rank ⌈p·10/100⌉ gives 1 1 1 3 5 8 9 10 10 for p = 1 5 10 25 50 75 90 95 99.
    const std::vector<std::int64_t> values = {7, 3, 10, 1, 9, 2, 8, 5, 4, 6};
    const Distribution d = describe(values);
    // Each percentile is one of the inputs, taken at its rank in the sorted list, never an
    // interpolated value.
    const std::array<std::int64_t, 9> expected = {1, 1, 1, 3, 5, 8, 9, 10, 10};
    EXPECT_EQ(d.percentiles, expected);

    // A single value and a set of 4 with negatives: rank ⌈p·4/100⌉ is 1 up to p = 25, then 2, 3, 4.
    EXPECT_EQ(describe(std::vector<std::int64_t>{-42}).percentiles,
              (std::array<std::int64_t, 9>{-42, -42, -42, -42, -42, -42, -42, -42, -42}));
    // Sorted, the four are −300, −5, 0, 12: p = 50 gives rank 2, which is −5; p = 75 gives rank 3,
    // which is 0; p = 90 gives ⌈3.6⌉ = 4, which is 12.
    const std::array<std::int64_t, 9> four = {-300, -300, -300, -300, -5, 0, 12, 12, 12};
    EXPECT_EQ(describe(std::vector<std::int64_t>{12, -5, 0, -300}).percentiles, four);
}

TEST(RunStatisticsTest, MeanSampleDeviationAndInterval)
{
    // The sum is 40 over 8 values, so the mean is 5; the squared deviations 9, 1, 1, 1, 0, 0, 4,
    // 16 sum to 32, giving a sample variance of 32/7.
    const std::vector<std::int64_t> values = {2, 4, 4, 4, 5, 5, 7, 9};
    const Distribution d = describe(values);
    EXPECT_EQ(d.count, 8);
    EXPECT_DOUBLE_EQ(d.mean, 5);
    EXPECT_DOUBLE_EQ(d.sd, std::sqrt(32.0 / 7.0)); // divisor n − 1
    EXPECT_DOUBLE_EQ(d.se, d.sd / std::sqrt(8.0));
    // Eight values: Student's t with 7 degrees of freedom, 2.36462425159278.
    EXPECT_NEAR(d.ciLow, 5 - 2.36462425159278 * d.se, 1e-12);
    EXPECT_NEAR(d.ciHigh, 5 + 2.36462425159278 * d.se, 1e-12);

    // Two values: one degree of freedom, the widest interval.
    const Distribution two = describe(std::vector<std::int64_t>{1, 3});
    // For 1 and 3 the mean is 2 and sd is √2, so se is √2/√2 = 1 and the upper end is 2 plus the
    // quantile for one degree of freedom.
    EXPECT_DOUBLE_EQ(two.se, 1);
    EXPECT_NEAR(two.ciHigh, 2 + 12.7062047361747, 1e-12);

    // One value leaves zero degrees of freedom, so sd and both interval ends are NaN while the
    // mean is still set.
    const Distribution one = describe(std::vector<std::int64_t>{3});
    EXPECT_DOUBLE_EQ(one.mean, 3);
    EXPECT_TRUE(std::isnan(one.sd));
    EXPECT_TRUE(std::isnan(one.ciLow));
    EXPECT_TRUE(std::isnan(one.ciHigh));
}

TEST(StudentTTest, QuantilesMatchTheTables)
{
    const struct
    {
        std::int64_t df;
        double t;
    } cases[] = {
        {1, 12.7062047361747},
        {2, 4.30265272974946},
        {3, 3.18244630528371},
        {4, 2.77644510519779},
        {7, 2.36462425159278},
        {10, 2.22813885198627},
        {30, 2.04227245630124},
        {100, 1.98397151852355},
        {999, 1.96234146113345},
        {1000, 1.96233908082641},
        {1001, 1.96233670528088},
        {100000, 1.95998770753461},
        // 2.4e-9 above the normal quantile 1.95996398454005: (z³ + z) / 4df.
        {1000000000, 1.95996398691233},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(studentT975(c.df), c.t, 1e-9) << "df " << c.df;
    // Degrees of freedom of zero or below give NaN rather than throwing.
    EXPECT_TRUE(std::isnan(studentT975(0)));
    EXPECT_TRUE(std::isnan(studentT975(-3)));
    // Falls with df towards the normal quantile, never below it.
    double previous = studentT975(1);
    // The step is 1 up to df = 50, then 97: for example 49, 50, 147, 244 and on to 5000.
    for (std::int64_t df = 2; df <= 5000; df += df < 50 ? 1 : 97) {
        const double t = studentT975(df);
        EXPECT_LT(t, previous) << "df " << df;
        EXPECT_GT(t, 1.959963984540054) << "df " << df;
        previous = t;
    }
    // The tail it inverts: 2.5 % above the quantile.
    for (const std::int64_t df : {1, 5, 60, 1000})
        EXPECT_NEAR(studentTUpperTail(studentT975(df), static_cast<double>(df)), 0.025, 1e-14) << "df " << df;
}

TEST(StudentTTest, IntervalsOfFewValuesCoverTheMean95PercentOfTheTime)
{
    // Three normal values at a time (Box-Muller over a seeded mt19937, the same on every
    // platform): the t interval holds the true mean in 95 % of the samples; mean ± 1.96 se would
    // hold it in about 81 %.
    std::mt19937_64 generator(2026);
    // The top 53 bits plus 0.5, scaled by 2^-53, give a value strictly between 0 and 1, so the log
    // below never sees 0.
    auto uniform = [&] { return (static_cast<double>(generator() >> 11) + 0.5) * 0x1.0p-53; };
    constexpr int kSamples = 4000;
    int covered = 0;
    for (int i = 0; i < kSamples; ++i) {
        std::vector<std::int64_t> values;
        for (int k = 0; k < 3; ++k) {
            const double normal = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * 3.141592653589793 * uniform());
            values.push_back(std::llround(1e6 * normal)); // mean 0, sd 10^6, rounding negligible
        }
        const Distribution d = describe(values);
        // A sample counts when its interval holds the true mean 0, with both ends included.
        covered += d.ciLow <= 0 && 0 <= d.ciHigh;
    }
    const double coverage = static_cast<double>(covered) / kSamples;
    // The binomial sd of the coverage at 4000 samples is √(0.95 · 0.05 / 4000) ≈ 0.0034, so 0.015
    // is about 4.4 of them.
    EXPECT_NEAR(coverage, 0.95, 0.015) << covered << " of " << kSamples;
}

// Rows differ only in what a test passes: lowest is the balance when it is negative and 0
// otherwise, and the longest gap is always 50.
RunRow row(std::int64_t run, std::int64_t balance, std::int64_t bet, int setting = 2, std::uint32_t seed = 9,
           std::int32_t games = 100)
{
    RunRow r;
    r.run = run;
    r.seed = seed;
    r.setting = setting;
    r.games = games;
    r.balance = balance;
    r.lowest = balance < 0 ? balance : 0;
    r.longestGap = 50;
    r.bet = bet;
    return r;
}

TEST(RunStatisticsTest, SummaryPoolsPayoutAndCountsProfitAndSettings)
{
    // Payout is bet plus balance: 330, 230 and 300, which is 860 of 890 bet. Only the first
    // balance is above zero, so a balance of 0 is no profit. Settings 1, 6, 6 give counts of 1 and
    // 2.
    const std::vector<RunRow> rows = {row(0, 30, 300, 1), row(1, -60, 290, 6), row(2, 0, 300, 6)};
    const StatsSummary s = summarizeRuns(rows);
    EXPECT_EQ(s.runs, 3);
    EXPECT_EQ(s.seed, 9u);
    EXPECT_EQ(s.games, 100);
    EXPECT_DOUBLE_EQ(s.probabilityOfProfit, 1.0 / 3.0);
    EXPECT_EQ(s.totalBet, 890);
    EXPECT_EQ(s.totalPayout, 860);
    EXPECT_DOUBLE_EQ(s.payoutRate, 860.0 / 890.0);
    EXPECT_DOUBLE_EQ(s.balanceYen.mean, 20 * s.balance.mean);
    // Yen is 20 per medal, so the lowest balance of −60 becomes −1200 at the first percentile.
    EXPECT_EQ(s.balanceYen.percentiles[0], -1200);
    EXPECT_EQ(s.runsPerSetting, (std::array<std::int64_t, 6>{1, 0, 0, 0, 0, 2}));
}

TEST(RunStatisticsTest, BalancesPastThirtyTwoBitsSumExactly)
{
    // Runs of 2^31 − 1 games win some 2.5 · 10^9 medals each: more than the machine's counter holds.
    constexpr std::int64_t kBig = std::int64_t{5} << 31;
    // kBig is 5 · 2^31, past 32 bits. The balances sum to kBig + 2, and the payouts are 2kBig,
    // 2kBig + 2 and 3 − kBig.
    const std::vector<RunRow> rows = {row(0, kBig, kBig, 6), row(1, kBig + 2, kBig, 6), row(2, -kBig, 3, 6)};
    const StatsSummary s = summarizeRuns(rows);
    EXPECT_DOUBLE_EQ(s.balance.mean, (kBig + 2.0) / 3.0);
    EXPECT_EQ(s.balance.percentiles.front(), -kBig);
    EXPECT_EQ(s.balance.percentiles.back(), kBig + 2);
    EXPECT_EQ(s.balanceYen.percentiles.back(), 20 * (kBig + 2));
    EXPECT_EQ(s.lowest.percentiles.front(), -kBig);
    EXPECT_EQ(s.totalBet, 2 * kBig + 3);
    EXPECT_EQ(s.totalPayout, 4 * kBig + 2 + 3 - kBig);
}

TEST(RunStatisticsTest, SumsThatDoNotFitInSixtyFourBitsAreRefused)
{
    constexpr std::int64_t kMax = INT64_MAX;
    const struct
    {
        const char* what;
        std::vector<RunRow> rows;
    } cases[] = {
        {"total bet", {row(0, 0, kMax), row(1, 0, kMax)}},
        {"payout of one run", {row(0, 1, kMax)}},
        {"total payout", {row(0, kMax / 2, kMax / 2), row(1, kMax / 2, 0)}},
        {"sum of balances", {row(0, kMax / 2 + 1, 0), row(1, kMax / 2 + 1, 0)}},
        {"balance in yen", {row(0, kMax / 10, 0)}},
        {"sum of lowest", {row(0, INT64_MIN / 2 - 1, 0), row(1, INT64_MIN / 2 - 1, 0)}},
    };
    // Each case overflows a different sum: two INT64_MAX bets; a payout of INT64_MAX + 1; payouts
    // of kMax − 1 plus kMax/2; balances 2 · (kMax/2 + 1) = kMax + 1; 20 · kMax/10 yen; and lowest
    // values summing to INT64_MIN − 2. Each must throw AnalysisInputError.
    for (const auto& c : cases)
        EXPECT_THROW(summarizeRuns(c.rows), AnalysisInputError) << c.what;
}

TEST(RunStatisticsTest, MergingShardsRestoresRunOrderAndNamesGaps)
{
    // Shards interleave by run number, and the merge orders the rows by run whatever the shard
    // order. The missing runs 2 and 3 form one inclusive range.
    const MergedRuns merged = mergeShardRows({{row(1, 1, 3), row(4, 4, 3)}, {row(0, 0, 3), row(5, 5, 3)}});
    ASSERT_EQ(merged.rows.size(), 4u);
    EXPECT_EQ(merged.rows[0].run, 0);
    EXPECT_EQ(merged.rows[1].run, 1);
    EXPECT_EQ(merged.rows[2].run, 4);
    EXPECT_EQ(merged.rows[3].run, 5);
    EXPECT_EQ(merged.missingRuns, (std::vector<RunRange>{{2, 3}}));
    EXPECT_EQ(merged.missingRunCount, 2);

    // A run present in two shards is refused, and so are rows whose seed (9 against 10) or games
    // (100 against 200) differ, set by row's last two arguments.
    EXPECT_THROW(mergeShardRows({{row(0, 0, 3)}, {row(0, 0, 3)}}), AnalysisInputError);
    EXPECT_THROW(mergeShardRows({{row(0, 0, 3)}, {row(1, 0, 3, 2, 10)}}), AnalysisInputError);
    EXPECT_THROW(mergeShardRows({{row(0, 0, 3)}, {row(1, 0, 3, 2, 9, 200)}}), AnalysisInputError);
}

TEST(RunStatisticsTest, MissingRunsFarApartAreRangesNotAList)
{
    // Run 9 · 10^18 alone: one range, not 9 · 10^18 entries.
    constexpr std::int64_t kFar = 9'000'000'000'000'000'000;
    // With runs 2, 5 and kFar present, the gaps are 0–1, 3–4 and 6 to kFar − 1, and the count is
    // the kFar + 1 runs less the 3 present.
    const MergedRuns merged = mergeShardRows({{row(kFar, 0, 3), row(2, 0, 3)}, {row(5, 0, 3)}});
    EXPECT_EQ(merged.missingRuns, (std::vector<RunRange>{{0, 1}, {3, 4}, {6, kFar - 1}}));
    EXPECT_EQ(merged.missingRunCount, kFar - 2); // runs 0 to kFar but 2, 5 and kFar
}

TEST(RunStatisticsTest, ShardsOfDifferentJobsAreRefusedByName)
{
    // The job setting is set apart from the played setting, since the messages name the job's: a
    // drawn job shows as ?.
    auto job = [](int jobSetting, int setting, std::uint32_t seed = 9, std::int32_t games = 100) {
        RunRow r = row(0, 0, 3, setting, seed, games);
        r.jobSetting = jobSetting;
        return r;
    };
    // The second shard's row is moved to run 1 so that a duplicate run is not what stops the
    // merge.
    auto second = [](RunRow r) {
        r.run = 1;
        return r;
    };
    const std::vector<std::string> names = {"a.csv", "b.csv", "c.csv"};
    const struct
    {
        std::vector<std::vector<RunRow>> shards;
        const char* message; // empty: merged
    } cases[] = {
        {{{job(1, 1)}, {second(job(6, 6))}}, "'a.csv' and 'b.csv' are of different jobs: settings 1 and 6"},
        {{{job(kJobSettingDrawn, 1)}, {second(job(1, 1))}},
         "'a.csv' and 'b.csv' are of different jobs: settings ? and 1"},
        {{{job(2, 2, 9)}, {second(job(2, 2, 10))}}, "'a.csv' and 'b.csv' are of different jobs: seeds 9 and 10"},
        {{{job(2, 2, 9, 100)}, {second(job(2, 2, 9, 200))}}, "runs of 100 and 200 games"},
        // A file without the job setting goes with any, but the known ones must still agree.
        {{{job(kJobSettingUnknown, 1)}, {second(job(1, 1))}}, ""},
        {{{job(kJobSettingUnknown, 1)}, {second(job(1, 1))}, {[&] {
              RunRow r = job(6, 6);
              r.run = 2;
              return r;
          }()}},
         "'b.csv' and 'c.csv' are of different jobs: settings 1 and 6"},
    };
    for (const auto& c : cases) {
        // An empty message means both rows must merge.
        if (std::string(c.message).empty()) {
            EXPECT_EQ(mergeShardRows(c.shards, names).rows.size(), 2u);
            continue;
        }
        try {
            mergeShardRows(c.shards, names);
            ADD_FAILURE() << "merged: " << c.message;
        } catch (const AnalysisInputError& error) {
            // Messages are matched as substrings, so the games case checks only its tail. In the
            // last case the shard of unknown setting is passed over when pairing, so b.csv and
            // c.csv are named.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

} // namespace
