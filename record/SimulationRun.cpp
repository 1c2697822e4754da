#include "SimulationRun.h"

#include "Random.h"
#include "Slot.h"

int beginRun(Slot& slot, PlayHistory& history, SettingChoice choice)
{
    history.clear();
    const int setting = choice.hidden ? NextRandom() % Slot::kSettingCount + 1 : choice.setting;
    slot.SetSetting(setting);
    return setting;
}

void playRun(Slot& slot, PlayHistory& history, std::int32_t plays)
{
    slot.Reset();
    // Reserving the expected size up front spares the loop its regrowth, and faulting the fresh
    // memory in beside the loop spares it most of the page faults; capacity left from an earlier
    // run is reused as it is.
    history.prefault(expectedRecordCount(plays, slot.GetSetting()));
    while (slot.totalGames < plays) {
        slot.Play();
        history.append({slot.gamesSinceBonus, slot.medals, slot.totalGames, slot.bonusResult,
                        slot.normalResult, slot.bonusGames, slot.jacGames});
    }
}

void runSimulation(Slot& slot, PlayHistory& history, std::int32_t plays, SettingChoice choice)
{
    beginRun(slot, history, choice);
    playRun(slot, history, plays);
}

std::size_t expectedRecordCount(std::int32_t plays, int setting)
{
    if (plays <= 0)
        return 0;
    // Records per normal game: the game itself, plus the average length of a BIG (47.52 games)
    // and of a REG (8 games) times their odds. Settings outside 1 to 6 win no bonus.
    constexpr double kBigGames = 47.52;
    constexpr double kRegGames = 8;
    constexpr double kLotteryValues = 65536;
    constexpr double kBigWeight[] = {152, 164, 180, 204, 224, 272};
    constexpr double kRegWeight[] = {100, 100, 108, 108, 128, 136};
    double perGame = 1;
    if (setting >= 1 && setting <= 6)
        perGame += (kBigWeight[setting - 1] * kBigGames + kRegWeight[setting - 1] * kRegGames) / kLotteryValues;
    // Half a percent more covers the spread of long runs many times over; the constant covers a
    // bonus carried over from the previous run and the spread of short runs.
    const double expected = static_cast<double>(plays) * perGame * 1.005;
    return static_cast<std::size_t>(expected) + 256;
}

std::size_t expectedRecordCountAtMost(std::int32_t plays)
{
    return expectedRecordCount(plays, Slot::kSettingCount);
}
