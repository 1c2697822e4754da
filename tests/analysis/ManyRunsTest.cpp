#include "analysis/ManyRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <tuple>

#include "analysis/AnalysisErrors.h"
#include "model/Random.h"
#include "model/Slot.h"
#include "record/PlayHistory.h"
#include "record/SimulationRun.h"

namespace {

ManyRunsRequest request(std::int32_t games, std::int64_t runs, int setting, std::uint32_t seed, unsigned threads = 1)
{
    ManyRunsRequest r;
    r.games = games;
    r.runs = runs;
    r.setting = setting;
    r.seed = seed;
    r.threads = threads;
    return r;
}

std::vector<RunRow> rowsOf(const ManyRunsRequest& r)
{
    ManyRunsJob job(r);
    job.run();
    const ManyRunsResult result = job.result();
    EXPECT_FALSE(result.cancelled);
    return result.rows;
}

// The row of a recorded run, worked out from its play history alone by the bet rule: a normal game
// bets 3 unless the previous normal game was a replay, a BIG small-win game bets 3, JAC and REG
// games bet nothing.
RunRow rowFromHistory(const PlayHistory& history, int setting, std::int32_t games)
{
    RunRow row;
    row.setting = setting;
    row.games = games;
    int previousNormal = NormalCherry2; // a fresh machine
    for (const PlayRecord& record : history.records()) {
        if (!record.isBonusGame()) {
            row.bet += previousNormal == NormalReplay ? 0 : 3;
            previousNormal = record.normalResultHistory;
            row.big += record.normalResultHistory == NormalBig;
            row.reg += record.normalResultHistory == NormalReg;
        } else if (record.normalResultHistory == NormalBig && record.bonusResultHistory != BonusJac) {
            row.bet += 3;
        }
        row.lowest = std::min(row.lowest, record.medalHistory);
        row.longestGap = std::max(row.longestGap, record.gapHistory);
    }
    row.balance = history.back().medalHistory;
    return row;
}

TEST(ManyRunsTest, RunZeroIsTheRecordedRunOfTheSameSeed)
{
    const struct
    {
        int setting;
        std::uint32_t seed;
        std::int32_t games;
    } cases[] = {{1, 0, 20000}, {6, 4294967295u, 30000}, {kDrawnSetting, 42, 25000}, {3, 7, 1}};
    for (const auto& c : cases) {
        Slot slot; // seeds from the clock, as the command does before it seeds again
        SeedRandom(c.seed);
        PlayHistory history;
        runSimulation(slot, history, c.games,
                      c.setting == kDrawnSetting ? SettingChoice::drawn() : SettingChoice::chosen(c.setting));
        RunRow expected = rowFromHistory(history, slot.GetSetting(), c.games);
        expected.seed = c.seed;
        expected.big = slot.bigCount;
        expected.reg = slot.regCount;

        const RunRow actual = playOneRun(request(c.games, 1, c.setting, c.seed), 0);
        EXPECT_EQ(actual, expected) << "setting " << c.setting << " seed " << c.seed;
        EXPECT_EQ(actual.payout(), actual.bet + actual.balance);
    }
}

TEST(ManyRunsTest, AReplayOnTheLastGameWaivesNoBetOfThisRun)
{
    Slot slot{Slot::Unseeded{}};
    SeedRandom(11);
    PlayHistory history;
    runSimulation(slot, history, 300, SettingChoice::chosen(2));
    std::int32_t replayGame = 0;
    for (const PlayRecord& record : history.records())
        if (!record.isBonusGame() && record.normalResultHistory == NormalReplay && record.gameHistory > 1) {
            replayGame = record.gameHistory;
            break;
        }
    ASSERT_GT(replayGame, 0);

    SeedRandom(11);
    runSimulation(slot = Slot{Slot::Unseeded{}}, history, replayGame, SettingChoice::chosen(2));
    ASSERT_EQ(history.back().normalResultHistory, NormalReplay);
    const RunRow actual = playOneRun(request(replayGame, 1, 2, 11), 0);
    EXPECT_EQ(actual.bet, rowFromHistory(history, 2, replayGame).bet);
}

TEST(ManyRunsTest, RowsDoNotDependOnThreadsOrShards)
{
    const ManyRunsRequest one = request(3000, 23, kDrawnSetting, 2024, 1);
    const std::vector<RunRow> single = rowsOf(one);
    ASSERT_EQ(single.size(), 23u);
    for (std::size_t i = 0; i < single.size(); ++i)
        EXPECT_EQ(single[i].run, static_cast<std::int64_t>(i));

    ManyRunsRequest two = one;
    two.threads = 2;
    EXPECT_EQ(rowsOf(two), single);
    ManyRunsRequest many = one;
    many.threads = 5;
    EXPECT_EQ(rowsOf(many), single);

    std::vector<std::vector<RunRow>> shards;
    for (std::int64_t index = 0; index < 3; ++index) {
        ManyRunsRequest shard = one;
        shard.shardIndex = index;
        shard.shardCount = 3;
        shard.threads = 2;
        shards.push_back(rowsOf(shard));
        for (const RunRow& row : shards.back())
            EXPECT_EQ(row.run % 3, index);
    }
    const MergedRuns merged = mergeShardRows(shards);
    EXPECT_TRUE(merged.missingRuns.empty());
    EXPECT_EQ(merged.rows, single);

    // Runs differ from each other: each has its own substream.
    EXPECT_NE(single[0].balance, single[1].balance);
}

TEST(ManyRunsTest, ManyRunsAreManyDifferentRuns)
{
    // The games read only the low 48 bits of the generator's state, so substreams a power of two
    // of 2^40 or more draws apart would repeat after 256 runs or fewer.
    const std::vector<RunRow> rows = rowsOf(request(2000, 1500, 6, 77, 2));
    auto key = [](const RunRow& r) { return std::tuple(r.big, r.reg, r.balance, r.lowest, r.longestGap, r.bet); };
    std::vector<decltype(key(rows[0]))> keys;
    for (const RunRow& row : rows)
        keys.push_back(key(row));
    std::sort(keys.begin(), keys.end());
    const auto distinct = std::unique(keys.begin(), keys.end()) - keys.begin();
    EXPECT_GT(distinct, 1490) << "of 1500 runs";
}

TEST(ManyRunsTest, SubstreamsFitApartInTheGameCycle)
{
    for (const std::int32_t games : {1, 8000, 137519, 10000000, 2147483647}) {
        const std::uint64_t spacing = substreamDraws(games);
        EXPECT_GT(spacing, kMostDrawsPerGame * static_cast<std::uint64_t>(games)) << games;
        EXPECT_EQ(spacing % 2, 1u) << games;
        EXPECT_LE(static_cast<std::uint64_t>(maxRunsFor(games)) * spacing, kGameCycleDraws) << games;
        EXPECT_LE(maxRunsFor(games), kMaxRuns);
    }
    EXPECT_EQ(maxRunsFor(2147483647), 2047);
}

TEST(ManyRunsTest, ProgressEndsWithEveryRunAndGame)
{
    std::mutex mutex;
    std::vector<ManyRunsProgress> reports;
    ManyRunsJob job(request(5000, 9, 2, 5, 2), [&](const ManyRunsProgress& progress) {
        std::lock_guard lock(mutex);
        reports.push_back(progress);
    });
    job.run();
    EXPECT_TRUE(job.finished());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().runsDone, 9);
    EXPECT_EQ(reports.back().runsTotal, 9);
    EXPECT_EQ(reports.back().gamesPlayed, 45000);
    EXPECT_EQ(reports.back().gamesTotal, 45000);
    EXPECT_EQ(job.progress().gamesPlayed, 45000);
}

TEST(ManyRunsTest, CancelStopsLongRunsPromptlyAndKeepsFinishedOnes)
{
    // Runs of 2^31 − 1 games take minutes; the workers must notice the cancel inside a run. The
    // bound below is generous for a loaded machine; the workers look every 65536 games.
    ManyRunsJob endless(request(2147483647, 4, 6, 1, 2));
    endless.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto cancelled = std::chrono::steady_clock::now();
    endless.cancel();
    endless.wait();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(1));
    const ManyRunsResult none = endless.result();
    EXPECT_TRUE(none.cancelled);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_GT(endless.progress().gamesPlayed, 0);

    const ManyRunsRequest shortRuns = request(2000, 1000000, kDrawnSetting, 3, 2);
    ManyRunsJob job(shortRuns);
    job.start();
    while (job.progress().runsDone < 10)
        std::this_thread::yield();
    job.cancel();
    job.wait();
    const ManyRunsResult result = job.result();
    EXPECT_TRUE(result.cancelled);
    ASSERT_GE(result.rows.size(), 10u);
    EXPECT_LT(result.rows.size(), 1000000u);
    EXPECT_EQ(static_cast<std::int64_t>(result.rows.size()), job.progress().runsDone);
    EXPECT_EQ(result.summary.runs, static_cast<std::int64_t>(result.rows.size()));
    for (std::size_t i = 1; i < result.rows.size(); ++i)
        EXPECT_LT(result.rows[i - 1].run, result.rows[i].run);
    for (const RunRow& row : {result.rows.front(), result.rows.back()})
        EXPECT_EQ(row, playOneRun(shortRuns, row.run));
}

TEST(ManyRunsTest, RefusesRequestsOutOfRange)
{
    const ManyRunsRequest good = request(10, 10, 1, 0);
    EXPECT_NO_THROW(validate(good));
    auto with = [&](auto change) {
        ManyRunsRequest r = good;
        change(r);
        return r;
    };
    const ManyRunsRequest bad[] = {
        with([](auto& r) { r.games = 0; }),
        with([](auto& r) { r.runs = 0; }),
        with([](auto& r) { r.runs = kMaxRuns + 1; }),
        with([](auto& r) { r.games = 2147483647, r.runs = 2048; }), // substreams would overlap
        with([](auto& r) { r.games = 10000000, r.runs = 262144; }),
        with([](auto& r) { r.setting = 7; }),
        with([](auto& r) { r.setting = -1; }),
        with([](auto& r) { r.shardIndex = 3, r.shardCount = 3; }),
        with([](auto& r) { r.shardIndex = -1, r.shardCount = 3; }),
        with([](auto& r) { r.shardCount = 0; }),
    };
    for (const ManyRunsRequest& r : bad)
        EXPECT_THROW(ManyRunsJob{r}, AnalysisInputError);

    // A shard past the last run plays nothing and says so without error.
    ManyRunsRequest empty = good;
    empty.runs = 2;
    empty.shardIndex = 4;
    empty.shardCount = 5;
    EXPECT_TRUE(rowsOf(empty).empty());
    ManyRunsJob job(empty);
    job.run();
    EXPECT_EQ(job.result().summary.runs, 0);
    EXPECT_EQ(job.result().summary.games, 10);
}

} // namespace
