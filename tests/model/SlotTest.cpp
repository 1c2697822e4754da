// Drives the machine through its bonus state machine by replacing its lottery tables with tables
// that force one outcome, so every transition can be reached without hunting for seeds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "model/Random.h"
#include "model/Slot.h"

namespace {

constexpr int kAll = 65536;

class SlotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SeedRandom(12345);
        forceNoBonus();
        forceMiss();
        forceBigGame(BonusMascot);
    }

    void forceNoBonus() { slot.bonusTables[0].assign({0, 0}); }
    void forceBig() { slot.bonusTables[0].assign({kAll, 0}); }
    void forceReg() { slot.bonusTables[0].assign({0, kAll}); }
    void forceMiss() { slot.koyakuTable.assign({0, 0, 0, 0}); }
    void forceReplay() { slot.koyakuTable.assign({0, 0, 0, kAll}); }
    void forceSansyaku() { slot.koyakuTable.assign({0, 0, kAll, 0}); }
    // Small-win games of a BIG: Sansyaku, Mascot or JAC-in for every lottery value.
    void forceBigGame(int bonusResult)
    {
        switch (bonusResult) {
        case BonusSansyaku:
            slot.bigGameTable.assign({0, kAll, 0, 0});
            break;
        case BonusMascot:
            slot.bigGameTable.assign({0, 0, kAll, 0});
            break;
        default:
            slot.bigGameTable.assign({0, 0, 0, kAll});
            break;
        }
    }

    // Wins a BIG with the next game, then goes back to games without bonus.
    void winBig()
    {
        forceBig();
        slot.Play();
        forceNoBonus();
    }

    Slot slot;
};

TEST_F(SlotTest, ConstructionStartsAtSettingOneWithCountersCleared)
{
    Slot fresh;
    EXPECT_EQ(fresh.GetSetting(), 1);
    EXPECT_EQ(fresh.medals, 0);
    EXPECT_EQ(fresh.totalGames, 0);
    EXPECT_EQ(fresh.normalResult, 0);
    EXPECT_EQ(fresh.bonusKind, NoBonus);
    const std::vector<int> koyaku{1024, 768, 5860, 8980};
    const std::vector<int> big{40, 64, 54432, 11000};
    EXPECT_EQ(static_cast<const std::vector<int>&>(fresh.koyakuTable), koyaku);
    EXPECT_EQ(static_cast<const std::vector<int>&>(fresh.bigGameTable), big);
    const std::vector<int> bonus[] = {{152, 100}, {164, 100}, {180, 108}, {204, 108}, {224, 128}, {272, 136}};
    for (int i = 0; i < Slot::kSettingCount; ++i)
        EXPECT_EQ(static_cast<const std::vector<int>&>(fresh.bonusTables[i]), bonus[i]) << "setting " << i + 1;
}

TEST_F(SlotTest, FirstGameTakesTheBet)
{
    slot.Play();
    EXPECT_EQ(slot.normalResult, NormalMiss);
    EXPECT_EQ(slot.medals, -3);
    EXPECT_EQ(slot.totalGames, 1);
    EXPECT_EQ(slot.gamesSinceBonus, 1);
}

TEST_F(SlotTest, ReplayWaivesTheNextBetEachTime)
{
    forceReplay();
    slot.Play(); // bet taken, replay pays nothing
    EXPECT_EQ(slot.medals, -3);
    slot.Play(); // free game, replay again
    EXPECT_EQ(slot.medals, -3);
    forceSansyaku();
    slot.Play(); // free game, pays 10
    EXPECT_EQ(slot.medals, 7);
    slot.Play(); // bet again
    EXPECT_EQ(slot.medals, 14);
}

TEST_F(SlotTest, SmallWinPayouts)
{
    struct Case
    {
        std::initializer_list<int> koyaku;
        int result;
        int change;
    };
    const Case cases[] = {
        {{0, kAll, 0, 0}, NormalYama, 3},
        {{0, 0, kAll, 0}, NormalSansyaku, 7},
        {{0, 0, 0, 0}, NormalMiss, -3},
    };
    for (const auto& c : cases) {
        slot.koyakuTable.assign(c.koyaku);
        slot.normalResult = NormalMiss;
        const int before = slot.medals;
        slot.Play();
        EXPECT_EQ(slot.normalResult, c.result);
        EXPECT_EQ(slot.medals - before, c.change) << c.result;
    }
}

TEST_F(SlotTest, CherrySplitsByCoinFlip)
{
    slot.koyakuTable.assign({kAll, 0, 0, 0});
    SeedRandom(0);
    // Draws: bonus value, cherry value, coin flip. Replay the sequence to know the flip.
    NextRandom();
    NextRandom();
    const int flip = NextRandom() % 2;
    SeedRandom(0);
    slot.Play();
    EXPECT_EQ(slot.normalResult, flip == 1 ? NormalCherry4 : NormalCherry2);
    EXPECT_EQ(slot.medals, flip == 1 ? 1 : -1);
    // Exactly three numbers were drawn.
    const int next = NextRandom();
    SeedRandom(0);
    for (int i = 0; i < 3; ++i)
        NextRandom();
    EXPECT_EQ(next, NextRandom());
}

TEST_F(SlotTest, RegIsTheWinningGameAndEightGamesOfFourteen)
{
    forceReg();
    slot.Play();
    forceNoBonus();
    EXPECT_EQ(slot.normalResult, NormalReg);
    EXPECT_EQ(slot.medals, 12);
    EXPECT_EQ(slot.regCount, 1);
    for (int game = 1; game <= 8; ++game) {
        slot.Play();
        EXPECT_EQ(slot.bonusGames, 1);
        EXPECT_EQ(slot.jacGames, game);
        EXPECT_EQ(slot.bonusResult, BonusJacIn);
        EXPECT_EQ(slot.totalGames, 1);
        EXPECT_EQ(slot.normalResult, NormalReg);
    }
    EXPECT_EQ(slot.medals, 12 + 112);
    EXPECT_EQ(slot.bonusOver, 1);
    slot.Play();
    EXPECT_EQ(slot.bonusGames, 0);
    EXPECT_EQ(slot.jacGames, 0);
    EXPECT_EQ(slot.gamesSinceBonus, 1);
    EXPECT_EQ(slot.totalGames, 2);
    EXPECT_EQ(slot.medals, 12 + 112 - 3);    // the game after a bonus takes the bet
    EXPECT_EQ(slot.bonusResult, BonusJacIn); // kept from the bonus
}

TEST_F(SlotTest, BigWithoutJacInEndsAfterThirtySmallWinGames)
{
    winBig();
    EXPECT_EQ(slot.medals, 12);
    EXPECT_EQ(slot.bigCount, 1);
    for (int game = 1; game <= 30; ++game) {
        slot.Play();
        EXPECT_EQ(slot.bonusGames, game);
        EXPECT_EQ(slot.bonusResult, BonusMascot);
        EXPECT_EQ(slot.bonusOver, game == 30 ? 1 : 0);
    }
    EXPECT_EQ(slot.medals, 12 + 30 * 12);
    EXPECT_EQ(slot.totalGames, 1);
    slot.Play();
    EXPECT_EQ(slot.bonusKind, NoBonus);
    EXPECT_EQ(slot.gamesSinceBonus, 1);
}

TEST_F(SlotTest, ThreeJacSetsEndTheBigEarly)
{
    winBig();
    forceBigGame(BonusJacIn);
    int games = 0;
    while (true) {
        slot.Play();
        ++games;
        if (slot.bonusOver)
            break;
        ASSERT_LT(games, 100);
    }
    // Games 1 and 2 are accepted JAC-ins with their sets, games 3 to 20 dodge the third,
    // game 21 accepts it, and its set ends the BIG well before small-win game 30.
    EXPECT_EQ(games, 2 * 9 + 18 + 9);
    EXPECT_EQ(slot.bonusGames, 21);
    EXPECT_EQ(slot.jacGames, 24);
    EXPECT_EQ(slot.jacInCount, 3);
    EXPECT_EQ(slot.medals, 12 + 3 * (12 + 8 * 14) - 18 * 3);
}

TEST_F(SlotTest, JacSetKeepsTheSmallWinGameNumber)
{
    winBig();
    slot.Play(); // small-win game 1, Mascot
    forceBigGame(BonusJacIn);
    slot.Play(); // small-win game 2, JAC-in
    EXPECT_EQ(slot.bonusResult, BonusJacIn);
    EXPECT_EQ(slot.inJac, 1);
    forceBigGame(BonusMascot);
    for (int jac = 1; jac <= 8; ++jac) {
        slot.Play();
        EXPECT_EQ(slot.bonusGames, 2);
        EXPECT_EQ(slot.jacGames, jac);
        EXPECT_EQ(slot.bonusResult, BonusJac);
    }
    EXPECT_EQ(slot.inJac, 0);
    slot.Play();
    EXPECT_EQ(slot.bonusGames, 3);
    EXPECT_EQ(slot.jacGames, 8);
}

// Puts the machine in a BIG's small-win games with two JAC-ins accepted, just before `game`.
void prepareThirdJacIn(Slot& slot, int game)
{
    slot.bonusKind = BigBonus;
    slot.bonusGames = game - 1;
    slot.jacGames = 16;
    slot.jacInCount = 2;
    slot.inJac = 0;
}

TEST_F(SlotTest, ThirdJacInIsDodgedUpToGameTwentyAndAcceptedFromTwentyOne)
{
    forceBigGame(BonusJacIn);

    prepareThirdJacIn(slot, 20);
    slot.medals = 0;
    slot.Play();
    EXPECT_EQ(slot.bonusGames, 20);
    EXPECT_EQ(slot.bonusResult, BonusJacInDodged);
    EXPECT_EQ(slot.medals, -3);
    EXPECT_EQ(slot.inJac, 0);
    EXPECT_EQ(slot.jacInCount, 2);

    slot.Play();
    EXPECT_EQ(slot.bonusGames, 21);
    EXPECT_EQ(slot.bonusResult, BonusJacIn);
    EXPECT_EQ(slot.medals, -3 + 12);
    EXPECT_EQ(slot.inJac, 1);
    EXPECT_EQ(slot.jacInCount, 3);
}

TEST_F(SlotTest, JacInOnGameThirtyPlaysItsSetBeforeTheBigEnds)
{
    slot.bonusKind = BigBonus;
    slot.bonusGames = 29;
    slot.jacGames = 8;
    slot.jacInCount = 1;
    forceBigGame(BonusJacIn);
    slot.Play();
    EXPECT_EQ(slot.bonusGames, 30);
    EXPECT_EQ(slot.bonusResult, BonusJacIn);
    EXPECT_EQ(slot.bonusOver, 0);
    for (int jac = 9; jac <= 16; ++jac) {
        slot.Play();
        EXPECT_EQ(slot.jacGames, jac);
        EXPECT_EQ(slot.bonusOver, jac == 16 ? 1 : 0);
    }
}

TEST(SlotBonusTest, BonusPlaysTheSameAtEverySetting)
{
    auto playBig = [](int setting) {
        Slot machine;
        machine.SetSetting(setting);
        machine.bonusKind = BigBonus;
        SeedRandom(99);
        do
            machine.Play();
        while (!machine.bonusOver);
        return std::make_pair(machine.medals, machine.jacGames);
    };
    const auto reference = playBig(1);
    for (int setting = 2; setting <= 6; ++setting)
        EXPECT_EQ(playBig(setting), reference) << "setting " << setting;
}

TEST_F(SlotTest, SettingOutsideTheTablesNeverWinsAndKeepsTheDrawSequence)
{
    // Same seed: a setting with no table must play exactly like a table that never gives a bonus.
    Slot reference;
    reference.bonusTables[0].assign({0, 0});
    for (int setting : {0, 7, -1, 100}) {
        Slot outside;
        outside.SetSetting(setting);
        reference.SetSetting(1);
        reference.normalResult = 0;
        SeedRandom(7);
        for (int i = 0; i < 2000; ++i)
            outside.Play();
        SeedRandom(7);
        for (int i = 0; i < 2000; ++i)
            reference.Play();
        EXPECT_EQ(outside.GetSetting(), setting);
        EXPECT_EQ(outside.bigCount + outside.regCount, 0);
        EXPECT_EQ(outside.medals, reference.medals) << "setting " << setting;
        EXPECT_EQ(outside.totalGames, 2000);
    }
}

TEST_F(SlotTest, SetSettingAndResetClearOnlyTheRunCounters)
{
    winBig();
    slot.Play(); // first BIG game
    slot.SetSetting(4);
    EXPECT_EQ(slot.GetSetting(), 4);
    EXPECT_EQ(slot.medals, 0);
    EXPECT_EQ(slot.totalGames, 0);
    EXPECT_EQ(slot.bigCount, 0);
    EXPECT_EQ(slot.gamesSinceBonus, 0);
    EXPECT_EQ(slot.bonusKind, BigBonus);
    EXPECT_EQ(slot.bonusGames, 1);
    slot.Reset();
    EXPECT_EQ(slot.GetSetting(), 4);
    EXPECT_EQ(slot.bonusKind, BigBonus);
}

} // namespace

namespace {

TEST(SlotOwnEngineTest, PlaysTheSameGamesAsOnTheProgramSource)
{
    Slot global;
    global.SetSetting(6);
    SeedRandom(99u);
    Slot own{Slot::Unseeded{}};
    own.SetSetting(6);
    RandomEngine engine = RandomEngine::seeded(99u);
    for (int game = 0; game < 200000; ++game) {
        global.Play();
        own.Play(engine);
        ASSERT_EQ(own.medals, global.medals) << "game " << game;
        ASSERT_EQ(own.normalResult, global.normalResult);
        ASSERT_EQ(own.bonusResult, global.bonusResult);
    }
    EXPECT_EQ(engine.state(), GlobalRandom().state());
}

} // namespace

namespace {

// What a game pays by the machine's tables, read from the state after it; `normal` says whether
// it was a normal game.
int tablePayout(const Slot& after, bool normal)
{
    if (normal)
        return machine::kNormalPayout[static_cast<std::size_t>(after.normalResult)];
    if (after.bonusKind == RegBonus || after.bonusResult == BonusJac)
        return machine::kJacGamePayout;
    if (after.bonusResult == BonusJacIn)
        return machine::kBonusWinPayout;
    if (after.bonusResult == BonusJacInDodged)
        return 0;
    return machine::kBigGamePayout[static_cast<std::size_t>(after.bonusResult)];
}

TEST(NextGameBetTest, IsWhatTheMachineTakesBeforeEachGamePays)
{
    // Over many games at a low and a high setting, every kind of game (REG before BIG, a JAC-in on
    // the last small-win game, replays in a row) comes up: the balance's change plus the bet is
    // each game's payout by the tables, never negative.
    for (const int setting : {1, 6}) {
        Slot slot{Slot::Unseeded{}};
        slot.SetSetting(setting);
        RandomEngine engine = RandomEngine::seeded(2024u + static_cast<unsigned>(setting));
        std::array<std::int64_t, 4> betsSeen{}; // games that bet 0 and 3, by normal and bonus
        for (int game = 0; game < 400000; ++game) {
            const int before = slot.medals;
            const bool normal = slot.bonusOver || slot.bonusKind == NoBonus;
            const int bet = slot_game::nextGameBet(slot);
            ASSERT_TRUE(bet == 0 || bet == 3) << "game " << game;
            slot.Play(engine);
            const int payout = slot.medals - before + bet;
            ASSERT_GE(payout, 0) << "game " << game;
            ASSERT_EQ(payout, tablePayout(slot, normal)) << "setting " << setting << " game " << game;
            ++betsSeen[(normal ? 0 : 2) + (bet == 3 ? 1 : 0)];
        }
        for (const std::int64_t seen : betsSeen)
            EXPECT_GT(seen, 1000) << "setting " << setting;
    }
}

TEST(NextGameBetTest, FollowsTheBonusStateByHand)
{
    SlotState fresh;
    SlotState afterReplay;
    afterReplay.normalResult = NormalReplay;
    SlotState bigWon; // the normal game that won it is the last normal result
    bigWon.normalResult = NormalBig;
    bigWon.bonusKind = BigBonus;
    SlotState bigAfterReg = bigWon; // a REG before leaves inJac set
    bigAfterReg.inJac = 1;
    SlotState inBigJac = bigWon;
    inBigJac.bonusGames = 4;
    inBigJac.inJac = 1;
    SlotState bigSmallWin = bigWon;
    bigSmallWin.bonusGames = 4;
    SlotState inReg;
    inReg.normalResult = NormalReg;
    inReg.bonusKind = RegBonus;
    SlotState regOver = inReg;
    regOver.bonusGames = 1;
    regOver.inJac = 1;
    regOver.jacGames = 8;
    regOver.bonusOver = 1;
    SlotState overAfterReplay = regOver; // never met in play: the bonus's winning game is the last normal one
    overAfterReplay.normalResult = NormalReplay;
    const struct
    {
        const char* name;
        SlotState state;
        int bet;
    } cases[] = {
        {"fresh machine", fresh, 3},
        {"after a replay", afterReplay, 0},
        {"BIG's first game", bigWon, 3},
        {"BIG after a REG", bigAfterReg, 3},
        {"JAC game of a BIG", inBigJac, 0},
        {"small-win game", bigSmallWin, 3},
        {"REG game", inReg, 0},
        {"after a bonus", regOver, 3},
        {"over, replay", overAfterReplay, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slot_game::nextGameBet(c.state), c.bet) << c.name;
}

} // namespace
