// The run's loop plays the same games as Play() one by one: on the built-in tables, which it
// draws from as constants, and on tables changed by hand, which it must read.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "model/Random.h"
#include "model/Slot.h"
#include "record/SimulationRun.h"

namespace {

// The records of a run made the plain way: Play() and one record per game.
std::vector<PlayRecord> playedOneByOne(Slot& slot, std::int32_t plays)
{
    std::vector<PlayRecord> records;
    slot.Reset();
    while (slot.totalGames < plays) {
        slot.Play();
        records.push_back({slot.gamesSinceBonus, slot.medals, slot.totalGames, slot.bonusResult, slot.normalResult,
                           slot.bonusGames, slot.jacGames});
    }
    return records;
}

std::vector<PlayRecord> recordsOf(const PlayHistory& history)
{
    return {history.records().begin(), history.records().end()};
}

TEST(RunLoopTest, RunsMatchPlayOneByOneAtEverySetting)
{
    for (const int setting : {1, 2, 3, 4, 5, 6, 0, 9}) {
        Slot plain;
        Slot looped;
        plain.SetSetting(setting);
        SeedRandom(2024);
        // Two runs each, so that the second starts with whatever the first left (a bonus, a replay).
        const std::vector<PlayRecord> expected = playedOneByOne(plain, 30000);
        const std::vector<PlayRecord> second = playedOneByOne(plain, 20000);
        const std::uint64_t state = GlobalRandom().state();

        SeedRandom(2024);
        PlayHistory history;
        looped.SetSetting(setting);
        EXPECT_TRUE(looped.HasBuiltInTables());
        playRun(looped, history, 30000);
        ASSERT_EQ(recordsOf(history), expected) << "setting " << setting;
        history.clear();
        playRun(looped, history, 20000);
        EXPECT_EQ(recordsOf(history), second) << "setting " << setting;
        EXPECT_EQ(GlobalRandom().state(), state) << "setting " << setting;
        EXPECT_EQ(looped.bigCount, plain.bigCount);
        EXPECT_EQ(looped.jacInCount, plain.jacInCount);
        history.clear();
        playRun(looped, history, 0); // plays nothing
        EXPECT_TRUE(history.empty());
        EXPECT_EQ(GlobalRandom().state(), state);
    }
}

TEST(RunLoopTest, SecondRunOfAHistoryMatchesPlayOneByOne)
{
    Slot plain;
    Slot looped;
    plain.SetSetting(6);
    looped.SetSetting(6);
    SeedRandom(5);
    playedOneByOne(plain, 4000);
    const std::vector<PlayRecord> expected = playedOneByOne(plain, 70000); // more than one block
    SeedRandom(5);
    PlayHistory history;
    playRun(looped, history, 4000);
    history.clear();
    playRun(looped, history, 70000);
    EXPECT_EQ(recordsOf(history), expected);
}

TEST(RunLoopTest, TablesChangedByHandAreDrawnFrom)
{
    Slot plain;
    Slot looped;
    for (Slot* slot : {&plain, &looped}) {
        slot->bonusTables[0].assign({20000, 20000}); // far more bonuses than the machine gives
        slot->koyakuTable.assign({0, 0, 30000});
        slot->bigGameTable.assign({30000, 0, 0, 35536});
        slot->SetSetting(1);
    }
    EXPECT_FALSE(looped.HasBuiltInTables());
    SeedRandom(77);
    const std::vector<PlayRecord> expected = playedOneByOne(plain, 5000);
    SeedRandom(77);
    PlayHistory history;
    playRun(looped, history, 5000);
    EXPECT_EQ(recordsOf(history), expected);
}

TEST(RunLoopTest, PlayRecordsStopsAtTheBlockAndGoesOnWhereItStopped)
{
    Slot plain{Slot::Unseeded{}};
    Slot blocks{Slot::Unseeded{}};
    plain.SetSetting(3);
    blocks.SetSetting(3);
    RandomEngine plainEngine = RandomEngine::seeded(8);
    RandomEngine blockEngine = RandomEngine::seeded(8);
    std::vector<PlayRecord> expected;
    while (plain.totalGames < 3000) {
        plain.Play(plainEngine);
        expected.push_back({plain.gamesSinceBonus, plain.medals, plain.totalGames, plain.bonusResult,
                            plain.normalResult, plain.bonusGames, plain.jacGames});
    }
    std::vector<PlayRecord> played;
    std::vector<PlayRecord> block(37);
    while (blocks.totalGames < 3000) {
        const std::size_t count = playRecords(blocks, blockEngine, 3000, block);
        ASSERT_GT(count, 0u);
        played.insert(played.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
    }
    EXPECT_EQ(played, expected);
    EXPECT_EQ(blockEngine.state(), plainEngine.state());
    EXPECT_EQ(playRecords(blocks, blockEngine, 3000, block), 0u); // nothing left to play
}

} // namespace

// A control sees the games played after each block, and a stop it asks for ends the run there,
// every record written so far as a full run would have written it.
TEST(RunLoopTest, ControlSeesEachBlockAndStopsTheRunThere)
{
    Slot full;
    full.SetSetting(6);
    SeedRandom(11);
    PlayHistory whole;
    RunControl unstopped;
    EXPECT_TRUE(playRun(full, whole, 300000, nullptr, &unstopped));
    EXPECT_EQ(unstopped.gamesPlayed.load(), 300000);

    // A follower that asks the stop when the first block arrives.
    class StopAtFirstBlock : public RunFollower
    {
    public:
        explicit StopAtFirstBlock(RunControl& control) : control_(control) {}
        void recordsWritten(std::span<const PlayRecord>) override { control_.stopRequested = true; }
        void recordsMoving() override {}

    private:
        RunControl& control_;
    };
    Slot stopped;
    stopped.SetSetting(6);
    SeedRandom(11);
    PlayHistory part;
    RunControl control;
    StopAtFirstBlock follower(control);
    EXPECT_FALSE(playRun(stopped, part, 300000, &follower, &control));
    EXPECT_GT(control.gamesPlayed.load(), 0);
    EXPECT_LT(control.gamesPlayed.load(), 300000);
    EXPECT_EQ(stopped.totalGames, control.gamesPlayed.load());
    ASSERT_LT(part.size(), whole.size());
    EXPECT_TRUE(std::equal(part.records().begin(), part.records().end(), whole.records().begin()));
}
