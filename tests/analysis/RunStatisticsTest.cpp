#include "analysis/RunStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/AnalysisErrors.h"

namespace {

TEST(RunStatisticsTest, PercentilesTakeTheNearestRank)
{
    // Shuffled 1..10: rank ⌈p·10/100⌉ gives 1 1 1 3 5 8 9 10 10 for p = 1 5 10 25 50 75 90 95 99.
    const std::vector<std::int64_t> values = {7, 3, 10, 1, 9, 2, 8, 5, 4, 6};
    const Distribution d = describe(values);
    const std::array<std::int64_t, 9> expected = {1, 1, 1, 3, 5, 8, 9, 10, 10};
    EXPECT_EQ(d.percentiles, expected);

    // A single value and a set of 4 with negatives: rank ⌈p·4/100⌉ is 1 up to p = 25, then 2, 3, 4.
    EXPECT_EQ(describe(std::vector<std::int64_t>{-42}).percentiles,
              (std::array<std::int64_t, 9>{-42, -42, -42, -42, -42, -42, -42, -42, -42}));
    const std::array<std::int64_t, 9> four = {-300, -300, -300, -300, -5, 0, 12, 12, 12};
    EXPECT_EQ(describe(std::vector<std::int64_t>{12, -5, 0, -300}).percentiles, four);
}

TEST(RunStatisticsTest, MeanSampleDeviationAndInterval)
{
    const std::vector<std::int64_t> values = {2, 4, 4, 4, 5, 5, 7, 9};
    const Distribution d = describe(values);
    EXPECT_EQ(d.count, 8);
    EXPECT_DOUBLE_EQ(d.mean, 5);
    EXPECT_DOUBLE_EQ(d.sd, std::sqrt(32.0 / 7.0)); // divisor n − 1
    EXPECT_DOUBLE_EQ(d.se, d.sd / std::sqrt(8.0));
    EXPECT_DOUBLE_EQ(d.ciLow, 5 - 1.959963984540054 * d.se);
    EXPECT_DOUBLE_EQ(d.ciHigh, 5 + 1.959963984540054 * d.se);

    const Distribution one = describe(std::vector<std::int64_t>{3});
    EXPECT_DOUBLE_EQ(one.mean, 3);
    EXPECT_TRUE(std::isnan(one.sd));
    EXPECT_TRUE(std::isnan(one.ciLow));
}

RunRow row(std::int64_t run, std::int32_t balance, std::int64_t bet, int setting = 2, std::uint32_t seed = 9,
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
    EXPECT_EQ(s.balanceYen.percentiles[0], -1200);
    EXPECT_EQ(s.runsPerSetting, (std::array<std::int64_t, 6>{1, 0, 0, 0, 0, 2}));
}

TEST(RunStatisticsTest, MergingShardsRestoresRunOrderAndNamesGaps)
{
    const MergedRuns merged = mergeShardRows({{row(1, 1, 3), row(4, 4, 3)}, {row(0, 0, 3), row(5, 5, 3)}});
    ASSERT_EQ(merged.rows.size(), 4u);
    EXPECT_EQ(merged.rows[0].run, 0);
    EXPECT_EQ(merged.rows[1].run, 1);
    EXPECT_EQ(merged.rows[2].run, 4);
    EXPECT_EQ(merged.rows[3].run, 5);
    EXPECT_EQ(merged.missingRuns, (std::vector<std::int64_t>{2, 3}));

    EXPECT_THROW(mergeShardRows({{row(0, 0, 3)}, {row(0, 0, 3)}}), AnalysisInputError);
    EXPECT_THROW(mergeShardRows({{row(0, 0, 3)}, {row(1, 0, 3, 2, 10)}}), AnalysisInputError);
    EXPECT_THROW(mergeShardRows({{row(0, 0, 3)}, {row(1, 0, 3, 2, 9, 200)}}), AnalysisInputError);
}

} // namespace
