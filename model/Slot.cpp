/*
 * Builds the lottery tables from the machine's built-in weights and copies the counters between
 * the Slot's public fields and a SlotState. PlayWhile uses that copy to play on locals and write
 * the result back. SetSetting and Reset share ClearRunCounters, which leaves the bonus state as it
 * is.
 */
#include "model/Slot.h"

#include <algorithm>
#include <ctime>

#include "model/Random.h"

namespace {

// Replaces the table's entries with the weights in order, so entry i covers the interval
// Rate_TBL::Draw gives it.
template <std::size_t N>
void fill(Rate_TBL<int>& table, const std::array<int, N>& weights)
{
    table.clear();
    for (int weight : weights)
        table.push_back(weight);
}

template <std::size_t N>
bool holds(const Rate_TBL<int>& table, const std::array<int, N>& weights)
{
    // The size is compared first, so std::equal never reads past the end of a shorter table.
    return table.size() == N && std::equal(weights.begin(), weights.end(), table.begin());
}

} // namespace

Slot::Slot() : Slot(Unseeded{})
{
    SeedRandom(static_cast<unsigned int>(std::time(nullptr)));
}

Slot::Slot(Unseeded)
{
    fill(koyakuTable, machine::kKoyakuWeights);
    for (int i = 0; i < kSettingCount; ++i)
        fill(bonusTables[i], machine::kBonusWeights[static_cast<std::size_t>(i)]);
    fill(bigGameTable, machine::kBigGameWeights);
}

void Slot::SetSetting(int newSetting)
{
    setting = newSetting;
    ClearRunCounters();
}

int Slot::GetSetting() const
{
    return setting;
}

void Slot::Reset()
{
    ClearRunCounters();
}

void Slot::ClearRunCounters()
{
    gamesSinceBonus = 0;
    totalGames = 0;
    medals = 0;
    bigCount = 0;
    regCount = 0;
}

// PlayWhile uses the constant tables only when this holds; changing any one weight sends it to
// MemberTables.
bool Slot::HasBuiltInTables() const
{
    for (int i = 0; i < kSettingCount; ++i)
        if (!holds(bonusTables[i], machine::kBonusWeights[static_cast<std::size_t>(i)]))
            return false;
    return holds(koyakuTable, machine::kKoyakuWeights) && holds(bigGameTable, machine::kBigGameWeights);
}

SlotState Slot::State() const
{
    // Aggregate initialisation is positional: this order must match SlotState's field order.
    return {setting,  inJac,    bonusOver,    gamesSinceBonus, totalGames, medals,   bonusKind,
            bigCount, regCount, normalResult, bonusResult,     bonusGames, jacGames, jacInCount};
}

// Copies every field State() reads, so SetState(State()) leaves the machine unchanged.
void Slot::SetState(const SlotState& state)
{
    setting = state.setting;
    inJac = state.inJac;
    bonusOver = state.bonusOver;
    gamesSinceBonus = state.gamesSinceBonus;
    totalGames = state.totalGames;
    medals = state.medals;
    bonusKind = state.bonusKind;
    bigCount = state.bigCount;
    regCount = state.regCount;
    normalResult = state.normalResult;
    bonusResult = state.bonusResult;
    bonusGames = state.bonusGames;
    jacGames = state.jacGames;
    jacInCount = state.jacInCount;
}
