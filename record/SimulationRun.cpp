#include "record/SimulationRun.h"

#include <algorithm>

#include "model/Random.h"
#include "model/Slot.h"

namespace {

// Records played per block into the history: large enough that the block's bookkeeping vanishes.
constexpr std::size_t kHistoryBlockRecords = std::size_t{1} << 16;

} // namespace

int beginRun(Slot& slot, PlayHistory& history, SettingChoice choice)
{
    history.clear();
    return chooseSetting(slot, choice);
}

int chooseSetting(Slot& slot, SettingChoice choice)
{
    const int setting = choice.hidden ? NextRandom() % Slot::kSettingCount + 1 : choice.setting;
    slot.SetSetting(setting);
    return setting;
}

std::size_t playRecords(Slot& slot, RandomEngine& random, std::int32_t plays, std::span<PlayRecord> out)
{
    PlayRecord* cursor = out.data();
    return slot.PlayWhile(random, plays, out.size(), [&cursor](const SlotState& s) {
        *cursor++ = {s.gamesSinceBonus, s.medals,     s.totalGames, s.bonusResult,
                     s.normalResult,    s.bonusGames, s.jacGames};
    });
}

void playRun(Slot& slot, PlayHistory& history, std::int32_t plays, RunFollower* follower)
{
    slot.Reset();
    // Reserving the expected size up front spares the loop its regrowth, and faulting the fresh
    // memory in beside the loop spares it most of the page faults; capacity left from an earlier
    // run is reused as it is.
    history.prefault(expectedRecordCount(plays, slot.GetSetting()));
    while (slot.totalGames < plays) {
        // Blocks stay within the reserved room while there is some, so that the last one does
        // not grow the history for records it will not need.
        const std::size_t room = history.capacity() - history.size();
        const std::size_t block = room != 0 ? std::min(room, kHistoryBlockRecords) : kHistoryBlockRecords;
        if (room == 0 && follower)
            follower->recordsMoving(); // the history grows, which may move it
        const std::span<PlayRecord> records = history.appendUninitialized(block);
        const std::size_t played = playRecords(slot, GlobalRandom(), plays, records);
        history.truncate(history.size() - block + played);
        if (follower)
            follower->recordsWritten(history.records().last(played));
    }
    history.stopPrefault();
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
    // Records per normal game: the game itself, plus the average length of a BIG and of a REG
    // times their odds. Settings outside 1 to 6 win no bonus.
    double perGame = 1;
    if (setting >= 1 && setting <= machine::kSettingCount) {
        const auto& weights = machine::kBonusWeights[static_cast<std::size_t>(setting - 1)];
        perGame +=
            (weights[0] * machine::kMeanBigGames + weights[1] * double{machine::kRegGames}) / machine::kLotteryValues;
    }
    // Half a percent more covers the spread of long runs many times over; the constant covers a
    // bonus carried over from the previous run and the spread of short runs.
    const double expected = static_cast<double>(plays) * perGame * 1.005;
    return static_cast<std::size_t>(expected) + 256;
}

std::size_t expectedRecordCountAtMost(std::int32_t plays)
{
    return expectedRecordCount(plays, Slot::kSettingCount);
}
