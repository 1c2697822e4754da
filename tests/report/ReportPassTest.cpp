// The pass read in two parts on two threads gives what one pass in order gives, wherever the
// parts meet: in a bonus, in a long bonus stack, where X goes down, or where a part holds no
// normal game at all.
#include "report/ReportPass.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "model/Random.h"
#include "tests/report/ReportFixtures.h"
#include "record/SimulationRun.h"
#include "model/Slot.h"

namespace {

using namespace reportfixtures;

struct Pass
{
    ReportPassResult result;
    std::vector<int> positions;
};

Pass passOf(const std::vector<PlayRecord>& records, std::size_t secondPartFrom)
{
    Pass pass;
    runReportPass(records, pass.result, [&pass](int percent) { pass.positions.push_back(percent); },
                  secondPartFrom);
    return pass;
}

void expectSamePass(const Pass& split, const Pass& whole, std::size_t from)
{
    EXPECT_EQ(split.result.resultCounts, whole.result.resultCounts) << "split at " << from;
    EXPECT_EQ(split.result.bonusRows, whole.result.bonusRows) << "split at " << from;
    EXPECT_EQ(split.result.lineScan, whole.result.lineScan) << "split at " << from;
    EXPECT_EQ(split.positions, whole.positions) << "split at " << from;
}

// Records of any shape: stretches of normal games and of bonus games of any length, gaps of 1
// with and without a bonus before them, bonuses won anywhere, game numbers that now and then go
// down or start below 0.
std::vector<PlayRecord> craftedRecords(unsigned seed, std::size_t count)
{
    std::mt19937 random(seed);
    const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    std::vector<PlayRecord> records;
    std::int32_t game = chance(20) ? -5 : 0;
    std::int32_t medal = 0;
    while (records.size() < count) {
        if (chance(15)) {
            // A stretch of bonus games, now and then far longer than a bonus.
            const std::size_t length = chance(10) ? 100 + random() % 200 : 1 + random() % 12;
            for (std::size_t i = 0; i < length && records.size() < count; ++i) {
                medal += static_cast<std::int32_t>(random() % 30) - 10;
                // Now and then a game inside a bonus carries a game number of its own.
                records.push_back(bonusGame(chance(1) ? game + 1 : game, 1, static_cast<std::int32_t>(random() % 9), 1 + static_cast<std::int32_t>(i),
                                            static_cast<std::int32_t>(i % 8), medal, chance(50) ? NormalBig : NormalReg));
            }
        }
        game += chance(5) ? -static_cast<std::int32_t>(random() % 40) : 1;
        medal += static_cast<std::int32_t>(random() % 16) - 8;
        const std::int32_t gap = chance(25) ? 1 : 2 + static_cast<std::int32_t>(random() % 300);
        records.push_back(normalGame(game, gap, static_cast<std::int32_t>(random() % 10), medal));
    }
    return records;
}

} // namespace

TEST(ReportPass, TwoPartsGiveWhatOnePassGivesWhereverTheyMeet)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        const std::vector<PlayRecord> records = craftedRecords(seed, 1000);
        const Pass whole = passOf(records, records.size());
        for (std::size_t from = 64; from < records.size(); from += 64)
            expectSamePass(passOf(records, from), whole, from);
    }
}

TEST(ReportPass, PartsWithoutANormalGame)
{
    // Only bonus games before the split, then only bonus games after it.
    std::vector<PlayRecord> records(128, bonusGame(0, 1, BonusJac, 1, 1, 5, NormalBig));
    records.push_back(normalGame(3, 1, NormalMiss, 9));
    records.resize(256, bonusGame(3, 1, BonusJac, 1, 1, 7, NormalReg));
    const Pass whole = passOf(records, records.size());
    EXPECT_EQ(whole.result.lineScan.longestBonusStack, 128u);
    for (const std::size_t from : {64u, 128u, 192u})
        expectSamePass(passOf(records, from), whole, from);
}

TEST(ReportPass, GamesInsideABonusNumberedAsTheGameBefore)
{
    // The line reads a bonus game's X from its record only when every bonus game carries the
    // number of the normal game before it (0 before any), wherever the parts meet.
    struct Case
    {
        const char* what;
        std::int32_t leadingGame;       // games inside a bonus before any normal game
        std::int32_t laterLeadingGame;  // the ones after the split at 64, before the next normal game
        std::int32_t afterSplitGame;    // the ones after the split at 128, after game 64
        bool xInRecords;
    };
    const Case cases[] = {
        {"as played", 0, 0, 64, true},
        {"a bonus game after the split numbered apart", 0, 0, 65, false},
        {"leading bonus games numbered apart across the split", 0, 3, 64, false},
        {"leading bonus games not at 0", 2, 2, 64, false},
    };
    for (const Case& c : cases) {
        std::vector<PlayRecord> records(64, bonusGame(c.leadingGame, 1, BonusJac, 1, 1, 5, NormalBig));
        records.resize(100, bonusGame(c.laterLeadingGame, 1, BonusJac, 1, 1, 5, NormalBig));
        for (std::int32_t game = 1; records.size() < 128; ++game)
            records.push_back(normalGame(game + 36, 1, NormalMiss, game));
        records.resize(150, bonusGame(c.afterSplitGame, 1, BonusJac, 1, 1, 7, NormalReg));
        records.push_back(normalGame(70, 1, NormalMiss, 9));
        const Pass whole = passOf(records, records.size());
        EXPECT_EQ(whole.result.lineScan.xInRecords, c.xInRecords) << c.what;
        EXPECT_EQ(whole.result.lineScan, scanSlumpLine(records)) << c.what;
        for (const std::size_t from : {64u, 128u})
            expectSamePass(passOf(records, from), whole, from);
    }
}

TEST(ReportPass, TheRunsFirstNormalGameAfterTheSplit)
{
    // Rows before the first normal game stand at X = 0, so a first game number below 0 is a
    // descent, however many bonus games come before it.
    std::vector<PlayRecord> records(130, bonusGame(0, 1, BonusJac, 1, 1, 5, NormalBig));
    for (std::int32_t game = -1; records.size() < 256; ++game)
        records.push_back(normalGame(game, 1, NormalMiss, game));
    const Pass whole = passOf(records, records.size());
    EXPECT_FALSE(whole.result.lineScan.ascending);
    for (const std::size_t from : {64u, 128u, 192u})
        expectSamePass(passOf(records, from), whole, from);
}

TEST(ReportPass, ADescentWhereThePartsMeet)
{
    // X goes down once, from the last normal game before the split to the first one after it, with
    // a bonus in between.
    std::vector<PlayRecord> records;
    for (std::int32_t game = 1; game <= 127; ++game)
        records.push_back(normalGame(game, game, NormalMiss, game));
    records.push_back(bonusGame(127, 127, BonusJac, 1, 1, 0, NormalReg));
    for (std::int32_t game = 100; records.size() < 256; ++game)
        records.push_back(normalGame(game, game, NormalMiss, game));
    const Pass whole = passOf(records, records.size());
    EXPECT_FALSE(whole.result.lineScan.ascending);
    for (const std::size_t from : {64u, 128u, 192u})
        expectSamePass(passOf(records, from), whole, from);
}

TEST(ReportPass, ARecordedRunSplitHalfWay)
{
    Slot slot;
    SeedRandom(4242);
    PlayHistory history;
    runSimulation(slot, history, 300000, SettingChoice::chosen(6));
    const std::vector<PlayRecord> records(history.records().begin(), history.records().end());
    const std::size_t from = reportPassSplit(records.size());
    const Pass whole = passOf(records, records.size());
    expectSamePass(passOf(records, from), whole, from);
    EXPECT_EQ(whole.positions.size(), 101u);
}

TEST(ReportPass, AThrowingProgressStopsBothParts)
{
    const std::vector<PlayRecord> records = craftedRecords(9, 1u << 18);
    ReportPassResult result;
    int calls = 0;
    EXPECT_THROW(runReportPass(records, result,
                               [&calls](int percent) {
                                   ++calls;
                                   if (percent == 40)
                                       throw std::runtime_error("stop");
                               },
                               records.size() / 2 / 64 * 64),
                 std::runtime_error);
    EXPECT_EQ(calls, 41);
}

namespace {

// Threads for following passes, as a pool would lend them; joined when the pool goes.
struct TestPool
{
    std::vector<std::thread> threads;
    ~TestPool()
    {
        for (std::thread& thread : threads)
            thread.join();
    }
    FollowingReportPass::ThreadStarter starter()
    {
        return [this](std::function<void()> job) {
            threads.emplace_back(std::move(job));
            return true;
        };
    }
};

// Tells a following pass of records as a run would write them: prefixes ending at `ends`, the
// records moving to a copy of theirs before prefix number `moveBefore` (none when out of range).
Pass followedPass(const std::vector<PlayRecord>& records, const std::vector<std::size_t>& ends,
                  std::size_t moveBefore, const FollowingReportPass::ThreadStarter& startThread = {})
{
    std::vector<PlayRecord> before = records;
    const std::vector<PlayRecord>* where = &before;
    FollowingReportPass following(startThread);
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (i == moveBefore) {
            following.recordsMoving();
            where = &records;
            before.assign(before.size(), PlayRecord{}); // what was left behind is gone
        }
        following.recordsWritten(std::span<const PlayRecord>(where->data(), ends[i]));
    }
    Pass pass;
    following.finish(*where, pass.result, [&pass](int percent) { pass.positions.push_back(percent); });
    return pass;
}

} // namespace

TEST(ReportPass, FollowingTheWriterGivesWhatOnePassGives)
{
    struct Case
    {
        std::vector<std::size_t> ends;
        std::size_t moveBefore;
    };
    const std::vector<Case> cases = {
        {{1000}, 9},                       // told of the whole run at once
        {{1, 2, 3, 500, 999, 1000}, 9},    // a record at a time, then the rest
        {{37, 74, 111, 500, 640}, 9},      // ends inside blocks; the rest read at finish
        {{64, 128, 640, 1000}, 2},         // the records move half way
        {{}, 9},                           // told of nothing: finish reads everything
    };
    TestPool pool;
    // The pass's own thread, one lent by a pool, and a pool with none free.
    const std::vector<FollowingReportPass::ThreadStarter> starters = {
        {}, pool.starter(), [](const std::function<void()>&) { return false; }};
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        const std::vector<PlayRecord> records = craftedRecords(seed, 1000);
        const Pass whole = passOf(records, records.size());
        for (const FollowingReportPass::ThreadStarter& starter : starters)
            for (const Case& c : cases)
                expectSamePass(followedPass(records, c.ends, c.moveBefore, starter), whole, c.ends.size());
    }
}

TEST(ReportPass, APlayedRunFollowedAsItIsWritten)
{
    Slot slot;
    SeedRandom(4242);
    auto history = std::make_shared<PlayHistory>();
    FollowingReportPass following;
    beginRun(slot, *history, SettingChoice::chosen(6));
    playRun(slot, *history, 300000, &following);
    const std::vector<PlayRecord> records(history->records().begin(), history->records().end());
    Pass followed;
    following.finish(history->records(), followed.result,
                     [&followed](int percent) { followed.positions.push_back(percent); });
    expectSamePass(followed, passOf(records, records.size()), 0);
}

TEST(ReportPass, ALongRestIsReadInTwoParts)
{
    // Told of a few records only before the records moved: the rest, long enough for two
    // threads, is still read as one pass reads it.
    const std::vector<PlayRecord> records = craftedRecords(11, (1u << 19) + 100);
    expectSamePass(followedPass(records, {100, 1000}, 2), passOf(records, records.size()), 1);
}
