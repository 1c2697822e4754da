// One game of the machine, written once over any state with Slot's counter names (the Slot
// itself, or a local SlotState) and any lottery tables. Included by Slot.h after the result codes.
#pragma once

#include <array>
#include <cstddef>

#include "model/MachineNumbers.h"
#include "model/RandomEngine.h"

class Slot;

namespace slot_game {

// Rate_TBL<int>::Draw over a table fixed at compile time: the compiler unrolls the loop and
// folds the bounds into constants.
template <std::size_t N>
constexpr int drawFixed(const std::array<int, N>& weights, int value)
{
    int cumulative = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const int upper = cumulative + weights[i];
        if (cumulative <= value && value < upper)
            return static_cast<int>(i);
        cumulative = upper;
    }
    return static_cast<int>(N);
}

// The machine's own weights, with the bonus table of one setting picked once; a setting outside
// 1 to 6 gets a bonus table that never gives a bonus.
class BuiltInTables
{
public:
    explicit constexpr BuiltInTables(int setting)
        : bonus_(setting >= 1 && setting <= machine::kSettingCount ? machine::kBonusWeights[setting - 1]
                                                                   : std::array<int, 2>{0, 0})
    {
    }
    constexpr int drawBonus(int value) const { return drawFixed(bonus_, value); }
    constexpr int drawKoyaku(int value) const { return drawFixed(machine::kKoyakuWeights, value); }
    constexpr int drawBigGame(int value) const { return drawFixed(machine::kBigGameWeights, value); }

private:
    std::array<int, 2> bonus_;
};

// The tables a Slot holds, whatever they were set to; for the Slot's setting at construction.
class MemberTables
{
public:
    explicit MemberTables(const Slot& slot);
    int drawBonus(int value) const;
    int drawKoyaku(int value) const;
    int drawBigGame(int value) const;

private:
    const Slot& slot_;
    int setting_;
};

// The lotteries of a normal game: the bonus lottery, then the small-win lottery when it gave no
// bonus, then a coin flip for a cherry. Returns a NormalResultCode.
template <class Tables>
inline int drawNormalFlag(RandomEngine& random, const Tables& tables)
{
    const int bonus = tables.drawBonus(random.lotteryValue());
    if (bonus == 0)
        return NormalBig;
    if (bonus == 1)
        return NormalReg;
    switch (tables.drawKoyaku(random.lotteryValue())) {
    case 0:
        return random.coinFlip() == 1 ? NormalCherry4 : NormalCherry2;
    case 1:
        return NormalYama;
    case 2:
        return NormalSansyaku;
    case 3:
        return NormalReplay;
    default:
        return NormalMiss;
    }
}

// The lottery of a BIG small-win game; returns a BonusResultCode from 0 to 4.
template <class Tables>
inline int drawBigGameFlag(RandomEngine& random, const Tables& tables)
{
    const int index = tables.drawBigGame(random.lotteryValue());
    if (index == 0)
        return random.coinFlip() == 1 ? BonusCherry4 : BonusCherry2;
    return index + 1;
}

template <class State, class Tables>
inline void playNormalGame(State& s, RandomEngine& random, const Tables& tables)
{
    if (s.normalResult != NormalReplay)
        s.medals -= machine::kBet;
    const int result = drawNormalFlag(random, tables);
    s.normalResult = result;
    s.medals += machine::kNormalPayout[static_cast<std::size_t>(result)];
    if (result == NormalBig) {
        s.bonusKind = BigBonus;
        ++s.bigCount;
    } else if (result == NormalReg) {
        s.bonusKind = RegBonus;
        ++s.regCount;
    }
}

template <class State, class Tables>
inline void playBonusGame(State& s, RandomEngine& random, const Tables& tables)
{
    using namespace machine;
    if (s.bonusKind != BigBonus) {
        s.medals += kJacGamePayout;
        s.bonusResult = BonusJacIn;
        if (s.jacGames == kJacGamesPerSet)
            s.bonusOver = 1;
        return;
    }

    if (s.inJac) {
        s.medals += kJacGamePayout;
        s.bonusResult = BonusJac;
        if (s.jacGames == kJacGamesPerSet || s.jacGames == 2 * kJacGamesPerSet
            || s.jacGames == kMaxJacIns * kJacGamesPerSet) {
            s.inJac = 0;
            if (s.jacGames == kMaxJacIns * kJacGamesPerSet || s.bonusGames == kMaxBigSmallWinGames)
                s.bonusOver = 1;
        }
        return;
    }

    s.medals -= kBet;
    const int result = drawBigGameFlag(random, tables);
    s.bonusResult = result;
    if (result < BonusJacIn) {
        s.medals += kBigGamePayout[static_cast<std::size_t>(result)];
    } else if (result == BonusJacIn) {
        if (s.bonusGames <= kLastDodgeGame && s.jacInCount >= kMaxJacIns - 1) {
            s.bonusResult = BonusJacInDodged;
        } else {
            s.medals += kBonusWinPayout;
            s.inJac = 1;
            ++s.jacInCount;
        }
    }
    if (s.bonusGames == kMaxBigSmallWinGames && s.bonusResult != BonusJacIn)
        s.bonusOver = 1;
}

// The medals the next game takes as its bet, from the state before it: 3 for a normal game unless
// the previous normal game won a replay, 3 for a BIG small-win game, none for a JAC game or a REG
// game. A state whose bonus is over plays a normal game next; a BIG's first game is a small-win
// game whatever inJac a REG before it left behind.
template <class State>
constexpr int nextGameBet(const State& s)
{
    if (s.bonusOver || s.bonusKind == NoBonus)
        return s.normalResult == NormalReplay ? 0 : machine::kBet;
    if (s.bonusKind == BigBonus && (s.bonusGames == 0 || !s.inJac))
        return machine::kBet;
    return 0;
}

// One game, normal or inside a bonus.
template <class State, class Tables>
inline void play(State& s, RandomEngine& random, const Tables& tables)
{
    if (s.bonusOver) {
        s.bonusGames = 0;
        s.jacGames = 0;
        s.gamesSinceBonus = 0;
        s.jacInCount = 0;
        s.bonusKind = NoBonus;
        s.bonusOver = 0;
    }

    if (s.bonusKind == NoBonus) {
        ++s.gamesSinceBonus;
        ++s.totalGames;
        playNormalGame(s, random, tables);
        return;
    }

    if (s.bonusGames == 0) {
        s.bonusGames = 1;
        if (s.bonusKind == BigBonus) {
            s.inJac = 0;
        } else {
            s.inJac = 1;
            s.jacGames = 1;
        }
    } else if (s.inJac) {
        ++s.jacGames;
    } else {
        ++s.bonusGames;
    }
    playBonusGame(s, random, tables);
}

} // namespace slot_game
