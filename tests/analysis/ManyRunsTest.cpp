#include "analysis/ManyRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <tuple>

#include "analysis/AnalysisErrors.h"
#include "analysis/Theory.h"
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
// games bet nothing. The lowest balance is each game's balance before it less its bet.
RunRow rowFromHistory(const PlayHistory& history, int setting, std::int32_t games)
{
    RunRow row;
    row.setting = setting;
    row.games = games;
    int previousNormal = NormalCherry2; // a fresh machine
    std::int32_t balance = 0;
    for (const PlayRecord& record : history.records()) {
        int bet = 0;
        if (!record.isBonusGame()) {
            bet = previousNormal == NormalReplay ? 0 : 3;
            previousNormal = record.normalResultHistory;
            row.big += record.normalResultHistory == NormalBig;
            row.reg += record.normalResultHistory == NormalReg;
        } else if (record.normalResultHistory == NormalBig && record.bonusResultHistory != BonusJac) {
            bet = 3;
        }
        row.bet += bet;
        row.lowest = std::min<std::int64_t>(row.lowest, balance - bet);
        row.longestGap = std::max(row.longestGap, record.gapHistory);
        balance = record.medalHistory;
    }
    row.balance = balance;
    return row;
}

// A run as `dizaruvad-cli run --games N --setting S --seed X` records it, then a bonus won on its
// N-th game played out on the same machine and random source, its records appended. Returns the
// number of records `run` writes.
std::size_t recordAndPlayOut(Slot& slot, PlayHistory& history, int setting, std::uint32_t seed, std::int32_t games)
{
    SeedRandom(seed);
    runSimulation(slot, history, games,
                  setting == kDrawnSetting ? SettingChoice::drawn() : SettingChoice::chosen(setting));
    const std::size_t recorded = history.size();
    while (slot.bonusKind != NoBonus && !slot.bonusOver) {
        slot.Play();
        history.append({slot.gamesSinceBonus, slot.medals, slot.totalGames, slot.bonusResult, slot.normalResult,
                        slot.bonusGames, slot.jacGames});
    }
    return recorded;
}

TEST(ManyRunsTest, RunZeroIsTheRecordedRunOfTheSameSeed)
{
    // The N-th game of each wins no bonus: stats and run play the same games.
    const struct
    {
        int setting;
        std::uint32_t seed;
        std::int32_t games;
    } cases[] = {{1, 0, 20000}, {6, 4294967295u, 30000}, {kDrawnSetting, 42, 25000}, {3, 7, 1}};
    for (const auto& c : cases) {
        Slot slot; // seeds from the clock, as the command does before it seeds again
        PlayHistory history;
        const std::size_t recorded = recordAndPlayOut(slot, history, c.setting, c.seed, c.games);
        ASSERT_EQ(recorded, history.size()) << "seed " << c.seed << ": the last game wins a bonus";
        RunRow expected = rowFromHistory(history, slot.GetSetting(), c.games);
        expected.seed = c.seed;
        expected.jobSetting = c.setting;
        EXPECT_EQ(expected.big, slot.bigCount);
        EXPECT_EQ(expected.reg, slot.regCount);

        const RunRow actual = playOneRun(request(c.games, 1, c.setting, c.seed), 0);
        EXPECT_EQ(actual, expected) << "setting " << c.setting << " seed " << c.seed;
        EXPECT_EQ(actual.payout(), actual.bet + actual.balance);
        EXPECT_LE(actual.lowest, -3) << "the first bet";
    }
}

TEST(ManyRunsTest, BalancesCountOnPastTheMachinesCounter)
{
    // A run whose counter starts near its 32-bit limit ends with what the same run from 0 ends with,
    // shifted: the balance goes on past 2^31 − 1 (or below −2^31) instead of wrapping. Long enough
    // for several steps of play, at the setting that wins most and the one that loses most.
    const struct
    {
        int setting;
        std::int32_t start;
    } cases[] = {{6, INT32_MAX - 5}, {6, INT32_MAX}, {1, INT32_MIN + 2}, {1, INT32_MIN + 3}};
    for (const auto& c : cases) {
        const ManyRunsRequest r = request(200'000, 2, c.setting, 17);
        const RunRow plain = playOneRun(r, 1);
        const RunRow shifted = playOneRunFrom(r, 1, c.start);
        EXPECT_EQ(shifted.balance, plain.balance + c.start) << c.start;
        EXPECT_EQ(shifted.lowest, plain.lowest + c.start) << c.start;
        EXPECT_EQ(shifted.bet, plain.bet);
        EXPECT_EQ(shifted.big, plain.big);
        EXPECT_EQ(playOneRunFrom(r, 1, 0), plain);
    }
    // Setting 6 gains over 200 000 games and setting 1 loses: both leave the 32-bit range.
    EXPECT_GT(playOneRunFrom(request(200'000, 2, 6, 17), 1, INT32_MAX - 5).balance, INT32_MAX);
    EXPECT_LT(playOneRunFrom(request(200'000, 2, 1, 17), 1, INT32_MIN + 2).lowest, INT32_MIN);
}

TEST(ManyRunsTest, ABonusWonOnTheLastGameIsPlayedOut)
{
    for (const int bonus : {NormalBig, NormalReg}) {
        // The first game of seed 5 at setting 6 that wins this bonus is the last game of the run.
        Slot scout{Slot::Unseeded{}};
        PlayHistory history;
        recordAndPlayOut(scout, history, 6, 5, 5000);
        std::int32_t games = 0;
        for (const PlayRecord& record : history.records())
            if (!record.isBonusGame() && record.normalResultHistory == bonus) {
                games = record.gameHistory;
                break;
            }
        ASSERT_GT(games, 1) << bonus;

        Slot slot{Slot::Unseeded{}};
        const std::size_t recorded = recordAndPlayOut(slot, history, 6, 5, games);
        ASSERT_EQ(history[recorded - 1].normalResultHistory, bonus);
        const std::int32_t recordedBalance = history[recorded - 1].medalHistory;
        const std::int32_t playedOutNet = slot.medals - recordedBalance; // the bonus's games alone
        ASSERT_GE(history.size() - recorded, bonus == NormalBig ? 30u : 8u);
        std::int64_t playedOutBet = 0;
        for (std::size_t i = recorded; i < history.size(); ++i)
            playedOutBet += bonus == NormalBig && history[i].bonusResultHistory != BonusJac ? 3 : 0;

        RunRow expected = rowFromHistory(history, 6, games);
        expected.seed = 5;
        expected.jobSetting = 6;
        const RunRow actual = playOneRun(request(games, 1, 6, 5), 0);
        EXPECT_EQ(actual, expected) << "bonus " << bonus << " on game " << games;

        // Against the run as `run` writes it: the same bonuses, and the bonus's net and bets on top.
        history.truncate(recorded);
        const RunRow ofRun = rowFromHistory(history, 6, games);
        EXPECT_EQ(actual.big, ofRun.big);
        EXPECT_EQ(actual.reg, ofRun.reg);
        EXPECT_EQ(actual.balance, ofRun.balance + playedOutNet);
        EXPECT_EQ(actual.bet, ofRun.bet + playedOutBet);
        EXPECT_EQ(actual.games, games) << "the bonus's games are not among the N";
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

TEST(ManyRunsTest, OneGameRunsAverageTheExactMeanWithTheBonusPlayedOut)
{
    // A run of one game: its bet, its payout, and the whole BIG or REG it may win. The exact mean
    // balance from the tables is about −0.39 medals at setting 1; dropping the bonus would give
    // about −1.93, some 19 standard errors away at this many runs.
    const MachineTheory theory = machineTheory();
    const SettingTheory& one = theory.settings[0];
    const SmallWinProbabilities& p = one.smallWins;
    const double exact = -3 + 2 * p.cherry2 + 4 * p.cherry4 + 6 * p.yama + 10 * p.sansyaku
                         + one.bigProbability * (15 + theory.big.netMedals)
                         + one.regProbability * (15 + theory.reg.netMedals);
    EXPECT_NEAR(exact, -0.392, 0.001);

    const std::vector<RunRow> rows = rowsOf(request(1, 1 << 17, 1, 20260101, 2));
    std::vector<std::int64_t> balances;
    std::int64_t withoutTheFirstBet = 0;
    for (const RunRow& row : rows) {
        balances.push_back(row.balance);
        withoutTheFirstBet += row.lowest > -3 || row.bet < 3;
    }
    EXPECT_EQ(withoutTheFirstBet, 0);
    const Distribution d = describe(balances);
    EXPECT_NEAR(d.mean, exact, 4 * d.se) << "se " << d.se;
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
