// The simulated pachislot machine: one game per Play(), outcome read from the public counters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/MachineNumbers.h"
#include "model/Random.h"
#include "model/RandomEngine.h"
#include "model/Rate_TBL.h"

// Result of a normal game, kept in Slot::normalResult.
enum NormalResultCode : int {
    NormalCherry2 = 0,
    NormalCherry4 = 1,
    NormalYama = 2,
    NormalSansyaku = 3,
    NormalReplay = 4,
    NormalBig = 5,
    NormalReg = 6,
    NormalMiss = 7,
};

// Result of a game inside a bonus, kept in Slot::bonusResult.
enum BonusResultCode : int {
    BonusCherry2 = 0,
    BonusCherry4 = 1,
    BonusSansyaku = 2,
    BonusMascot = 3,
    BonusJacIn = 4,
    BonusJac = 5,
    BonusJacInDodged = 6,
};

enum BonusKind : int {
    NoBonus = 0,
    BigBonus = 1,
    RegBonus = 2,
};

// The machine's state without its tables: what a game reads and changes. Hot loops play on a
// local copy of it, so that the compiler keeps every counter in a register.
struct SlotState
{
    int setting = 1;
    int inJac = 0;
    int bonusOver = 0;
    int gamesSinceBonus = 0;
    int totalGames = 0;
    int medals = 0;
    int bonusKind = NoBonus;
    int bigCount = 0;
    int regCount = 0;
    int normalResult = 0;
    int bonusResult = 0;
    int bonusGames = 0;
    int jacGames = 0;
    int jacInCount = 0;
};

class Slot
{
public:
    static constexpr int kSettingCount = machine::kSettingCount;

    // Asks for a machine that leaves the program's random source alone (see Slot(Unseeded)).
    struct Unseeded
    {
    };

    // Seeds the program's random source from the clock and builds the lottery tables; setting 1, counters 0.
    Slot();
    // Builds the lottery tables without touching any random source: for machines that play on an
    // engine of their own, on any thread.
    explicit Slot(Unseeded);

    // Stores the setting as given and clears the run's counters.
    void SetSetting(int setting);
    int GetSetting() const;
    // Clears the run's counters; the setting and the bonus state carry on.
    void Reset();
    // Plays one game, normal or inside a bonus, drawing from the program's random source.
    void Play();
    // Plays one game drawing from `random`.
    void Play(RandomEngine& random);

    // Plays games on `random` while totalGames is below plays, at most maxGames of them, and
    // calls onGame(const SlotState&) after each with the machine's counters. Returns the games
    // played. The same games as that many Play(random) calls, faster: the state lives in locals
    // meanwhile, and the built-in tables are drawn from as constants.
    template <class OnGame>
    std::size_t PlayWhile(RandomEngine& random, std::int32_t plays, std::size_t maxGames, OnGame&& onGame);

    // Whether the eight tables hold the weights the machine is built with.
    bool HasBuiltInTables() const;

    int setting = 1;
    int inJac = 0;
    int bonusOver = 0;
    Rate_TBL<int> koyakuTable;
    Rate_TBL<int> bonusTables[kSettingCount];
    Rate_TBL<int> bigGameTable;
    int gamesSinceBonus = 0;
    int totalGames = 0;
    int medals = 0;
    int bonusKind = NoBonus;
    int bigCount = 0;
    int regCount = 0;
    int normalResult = 0;
    int bonusResult = 0;
    int bonusGames = 0;
    int jacGames = 0;
    int jacInCount = 0;

private:
    void ClearRunCounters();
    SlotState State() const;
    void SetState(const SlotState& state);
};

#include "model/SlotGame.h"

inline slot_game::MemberTables::MemberTables(const Slot& slot) : slot_(slot), setting_(slot.setting)
{
}

// A setting outside 1 to 6 has no bonus table: its games draw the bonus value as every game
// does, never win a bonus, and go on to the small-win lottery.
inline int slot_game::MemberTables::drawBonus(int value) const
{
    return setting_ >= 1 && setting_ <= machine::kSettingCount ? slot_.bonusTables[setting_ - 1].Draw(value) : 2;
}

inline int slot_game::MemberTables::drawKoyaku(int value) const
{
    return slot_.koyakuTable.Draw(value);
}

inline int slot_game::MemberTables::drawBigGame(int value) const
{
    return slot_.bigGameTable.Draw(value);
}

inline void Slot::Play(RandomEngine& random)
{
    slot_game::play(*this, random, slot_game::MemberTables(*this));
}

inline void Slot::Play()
{
    Play(GlobalRandom());
}

template <class OnGame>
std::size_t Slot::PlayWhile(RandomEngine& random, std::int32_t plays, std::size_t maxGames, OnGame&& onGame)
{
    SlotState state = State();
    RandomEngine engine = random;
    std::size_t games = 0;
    if (HasBuiltInTables()) {
        const slot_game::BuiltInTables tables(state.setting);
        for (; games < maxGames && state.totalGames < plays; ++games) {
            slot_game::play(state, engine, tables);
            onGame(static_cast<const SlotState&>(state));
        }
    } else {
        const slot_game::MemberTables tables(*this);
        for (; games < maxGames && state.totalGames < plays; ++games) {
            slot_game::play(state, engine, tables);
            onGame(static_cast<const SlotState&>(state));
        }
    }
    SetState(state);
    random = engine;
    return games;
}
