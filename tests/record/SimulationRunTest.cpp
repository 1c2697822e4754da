/*
 * Tests that drive whole simulation runs through runSimulation and beginRun and read back the
 * PlayHistory they fill. A fixture seeds the shared random source and zeroes the slot's tables, so
 * every normal game misses unless a test raises one entry to kAll. The runs are checked for one
 * record per normal game and for the hidden-setting draw using exactly one random number. They are
 * also checked for a bonus or replay won on a run's last game carrying into the next run, and for
 * repeatability from a seed. Finally, any game that would push the 32-bit medal counter out of
 * range must be refused, compared against the same games replayed on WideCounters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/Random.h"
#include "model/Slot.h"
#include "record/SimulationRun.h"

namespace {

// A table entry of this size makes its outcome come up on every draw, as the tests that assign it
// and then expect that outcome show.
constexpr int kAll = 65536;

class SimulationRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Seeding here gives each test the same random sequence; tests that count draws reseed
        // themselves.
        SeedRandom(777);
        // Zero weights in every bonus table mean no normal game wins a bonus until a test raises
        // one entry.
        for (auto& table : slot.bonusTables)
            table.assign({0, 0});
        slot.koyakuTable.assign({0, 0, 0, 0}); // every normal game misses
    }

    Slot slot;
    PlayHistory history;
};

TEST_F(SimulationRunTest, RecordsOneRecordPerNormalGame)
{
    runSimulation(slot, history, 5, SettingChoice::chosen(3));
    ASSERT_EQ(history.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const auto& record = history[i];
        // With no bonus in the run, game and gap count alike from 1.
        EXPECT_EQ(record.gameHistory, i + 1);
        EXPECT_EQ(record.gapHistory, i + 1);
        // Each miss costs a bet of 3 medals, so after the third game the balance is -9.
        EXPECT_EQ(record.medalHistory, -3 * (i + 1));
        EXPECT_EQ(record.normalResultHistory, NormalMiss);
        EXPECT_EQ(record.bonusGameHistory, 0);
        EXPECT_EQ(record.jacGameHistory, 0);
        EXPECT_EQ(record.bonusResultHistory, 0); // no bonus game since start-up
    }
    EXPECT_EQ(slot.GetSetting(), 3);
}

TEST_F(SimulationRunTest, NoGamesBelowOnePlay)
{
    // A stale record put in first shows that a run clears the history before playing; with zero
    // games nothing is added.
    history.append({1, 2, 3, 4, 5, 6, 7});
    runSimulation(slot, history, 0, SettingChoice::chosen(1));
    EXPECT_TRUE(history.empty());
}

TEST_F(SimulationRunTest, HiddenSettingTakesExactlyOneDrawBeforeTheFirstGame)
{
    SeedRandom(31);
    // With seed 31 the first draw picks the setting in 1..6, and the second is what the first game
    // would draw.
    const int expectedSetting = NextRandom() % 6 + 1;
    const int firstGameDraw = NextRandom();
    SeedRandom(31);
    const int setting = beginRun(slot, history, SettingChoice::drawn());
    EXPECT_EQ(setting, expectedSetting);
    EXPECT_EQ(slot.GetSetting(), expectedSetting);
    // After beginRun the next draw is the second number, so the hidden setting took exactly one.
    EXPECT_EQ(NextRandom(), firstGameDraw);

    // A chosen setting takes no number from the random source.
    SeedRandom(31);
    beginRun(slot, history, SettingChoice::chosen(2));
    // The first number is still unused after a chosen setting, so it yields the same setting value
    // again.
    EXPECT_EQ(NextRandom() % 6 + 1, expectedSetting);
}

TEST_F(SimulationRunTest, HiddenSettingsAreAllOneToSix)
{
    // Indexed by setting directly, so slot 0 stays unused.
    bool seen[7] = {};
    for (int i = 0; i < 200; ++i) {
        const int setting = beginRun(slot, history, SettingChoice::drawn());
        ASSERT_GE(setting, 1);
        ASSERT_LE(setting, 6);
        seen[setting] = true;
    }
    for (int setting = 1; setting <= 6; ++setting)
        EXPECT_TRUE(seen[setting]) << setting;
}

TEST_F(SimulationRunTest, BonusWonOnTheLastGameIsPlayedAtTheStartOfTheNextRun)
{
    slot.bonusTables[0].assign({kAll, 0});
    // One game that wins BIG: the win is recorded on the normal game, no bonus games are played
    // yet, and bigCount is 1.
    runSimulation(slot, history, 1, SettingChoice::chosen(1));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].normalResultHistory, NormalBig);
    EXPECT_EQ(history[0].bonusGameHistory, 0);
    EXPECT_EQ(slot.bigCount, 1);

    // The bonus table is zeroed again, so the next run's normal games miss and only the carried
    // bonus pays.
    slot.bonusTables[0].assign({0, 0});
    slot.bigGameTable.assign({0, 0, kAll, 0}); // thirty Mascot games, no JAC-in
    runSimulation(slot, history, 2, SettingChoice::chosen(1));
    // 30 carried bonus games plus the 2 normal games asked for.
    ASSERT_EQ(history.size(), 32u);
    for (int i = 0; i < 30; ++i) {
        // Carried bonus games come before the run's first normal game, so their game and gap
        // numbers are 0.
        EXPECT_EQ(history[i].gameHistory, 0);
        EXPECT_EQ(history[i].gapHistory, 0);
        EXPECT_EQ(history[i].bonusGameHistory, i + 1);
        EXPECT_EQ(history[i].normalResultHistory, NormalBig);
        EXPECT_EQ(history[i].medalHistory, 12 * (i + 1)); // the bonus pays into this run
    }
    EXPECT_EQ(history[30].gameHistory, 1);
    EXPECT_EQ(history[30].gapHistory, 1);
    // The bonus ends at 30 × 12 = 360 medals, and the first normal miss takes 3.
    EXPECT_EQ(history[30].medalHistory, 360 - 3);
    EXPECT_EQ(history[31].gameHistory, 2);
    EXPECT_EQ(slot.bigCount, 0); // counted in the run that won it
}

TEST_F(SimulationRunTest, ReplayOnTheLastGameWaivesTheNextRunsFirstBet)
{
    slot.koyakuTable.assign({0, 0, 0, kAll});
    runSimulation(slot, history, 1, SettingChoice::chosen(1));
    EXPECT_EQ(history.back().normalResultHistory, NormalReplay);
    slot.koyakuTable.assign({0, 0, 0, 0});
    runSimulation(slot, history, 2, SettingChoice::chosen(1));
    // The first game of the next run costs no bet, so it ends at 0; the second miss brings it to
    // -3.
    EXPECT_EQ(history[0].medalHistory, 0);
    EXPECT_EQ(history[1].medalHistory, -3);
}

TEST(SimulationRunSeededTest, SameSeedSameRun)
{
    auto play = [] {
        Slot slot;
        SeedRandom(2024);
        PlayHistory history;
        // Two runs in a row on one slot and history, the second with a drawn setting, so the
        // repeat also covers the setting draw and any carried-over state.
        runSimulation(slot, history, 20000, SettingChoice::chosen(6));
        runSimulation(slot, history, 20000, SettingChoice::drawn());
        return history;
    };
    const PlayHistory first = play();
    const PlayHistory second = play();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << i;
    // The history holds only the second run, whose last normal game is 20000.
    EXPECT_EQ(first.back().gameHistory, 20000);
    EXPECT_LE(first.size(), expectedRecordCount(20000, 6));
}

} // namespace

// The machine's counters with a 64-bit medal counter, to play the same games past 32 bits.
struct WideCounters
{
    // Plain ints like the slot's counters, apart from medals, so that slot_game::play runs the
    // same games on both.
    int setting = 1, inJac = 0, bonusOver = 0, gamesSinceBonus = 0, totalGames = 0;
    std::int64_t medals = 0;
    int bonusKind = NoBonus, bigCount = 0, regCount = 0, normalResult = 0, bonusResult = 0, bonusGames = 0,
        jacGames = 0, jacInCount = 0;
};

// Near the ends of the 32-bit counter, the game that would leave it is refused before it is played:
// the records before it are those of the same games on a 64-bit counter, none after it.
TEST(SimulationRunCounterTest, TheGameThatWouldLeaveThirtyTwoBitsIsRefused)
{
    const struct
    {
        int setting;
        std::int32_t start;
        std::uint32_t seed;
    } cases[] = {{6, INT32_MAX - 3000, 5}, {6, INT32_MAX, 6}, {1, INT32_MIN + 3000, 7}, {2, INT32_MIN + 2, 8}};
    for (const auto& c : cases) {
        Slot slot{Slot::Unseeded{}};
        slot.SetSetting(c.setting);
        slot.Reset();
        slot.medals = c.start;
        RandomEngine random = RandomEngine::seeded(c.seed);

        // The same games on 64 bits: where the counter leaves 32 bits.
        WideCounters wide;
        wide.setting = c.setting;
        wide.medals = c.start;
        // A copy of the engine, so the wide replay draws the same numbers as the slot will.
        RandomEngine wideRandom = random;
        std::vector<std::int64_t> balances;
        for (;;) {
            slot_game::play(wide, wideRandom, slot_game::BuiltInTables(c.setting));
            // Stop at the first game whose balance leaves the range; balances holds every in-range
            // balance before it.
            if (wide.medals > INT32_MAX || wide.medals < INT32_MIN)
                break;
            balances.push_back(wide.medals);
            // Guards against a seed whose games never leave the range.
            ASSERT_LT(balances.size(), 50'000'000u) << "never leaves 32 bits";
        }

        // Small blocks, so that the refusal comes in a later call than the first.
        std::vector<PlayRecord> block(7);
        std::vector<std::int64_t> recorded;
        try {
            for (;;) {
                // playRecords fills at most the block and returns how many games it recorded; the
                // loop ends only by the exception.
                const std::size_t played = playRecords(slot, random, INT32_MAX, block);
                for (std::size_t i = 0; i < played; ++i)
                    recorded.push_back(block[i].medalHistory);
            }
        } catch (const MedalCounterOverflow& error) {
            // The refused game reports the balance it would have reached, as the wide replay
            // computed, and the game count at which the slot stopped.
            EXPECT_EQ(error.medals(), wide.medals) << c.start;
            EXPECT_EQ(error.gamesPlayed(), slot.totalGames);
        }
        EXPECT_EQ(recorded.size(), balances.size()) << c.start;
        EXPECT_EQ(recorded, balances) << c.start;
        // The slot's counter stays at the last in-range balance, or at the start when the very
        // first game is refused.
        EXPECT_EQ(slot.medals, balances.empty() ? c.start : balances.back()) << "the machine stops before it";
    }
}
