#include "record/SimulationRun.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/Random.h"
#include "model/Slot.h"

namespace {

// Records played per block into the history: large enough that the block's bookkeeping vanishes.
constexpr std::size_t kHistoryBlockRecords = std::size_t{1} << 16;

// The most one game changes the medal counter by: a bonus won after a replay pays 15 on no bet, a
// bet lost takes 3.
constexpr std::int64_t kMostGameGain = machine::kBonusWinPayout;
constexpr std::int64_t kMostGameLoss = machine::kBet;

// The machine's counters with a 64-bit medal counter: one game played on it shows where the
// 32-bit counter would go.
struct WideState
{
    int setting;
    int inJac;
    int bonusOver;
    int gamesSinceBonus;
    int totalGames;
    std::int64_t medals;
    int bonusKind;
    int bigCount;
    int regCount;
    int normalResult;
    int bonusResult;
    int bonusGames;
    int jacGames;
    int jacInCount;
};

// The medals the next game leaves, played on copies of the machine and the engine with a 64-bit
// counter.
std::int64_t medalsAfterNextGame(const Slot& slot, const RandomEngine& random)
{
    WideState s{slot.setting,     slot.inJac,      slot.bonusOver, slot.gamesSinceBonus, slot.totalGames,
                slot.medals,      slot.bonusKind,  slot.bigCount,  slot.regCount,        slot.normalResult,
                slot.bonusResult, slot.bonusGames, slot.jacGames,  slot.jacInCount};
    RandomEngine engine = random;
    if (slot.HasBuiltInTables())
        slot_game::play(s, engine, slot_game::BuiltInTables(slot.setting));
    else
        slot_game::play(s, engine, slot_game::MemberTables(slot));
    return s.medals;
}

} // namespace

MedalCounterOverflow::MedalCounterOverflow(std::int32_t gamesPlayed, std::int64_t medals)
    : std::runtime_error("the game after game " + std::to_string(gamesPlayed) + " would take the balance to "
                         + std::to_string(medals) + " medals, past the " + std::to_string(INT32_MIN) + " to "
                         + std::to_string(INT32_MAX) + " a .sim file holds")
    , gamesPlayed_(gamesPlayed)
    , medals_(medals)
{
}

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
    std::size_t written = 0;
    while (written < out.size() && slot.totalGames < plays) {
        // Games that cannot take the counter past 32 bits, however they turn out, are played as
        // they are: as many as the room takes, far from the limits. Next to a limit, each game is
        // first played on a 64-bit copy.
        const std::int64_t medals = slot.medals;
        const std::int64_t safe = std::min((INT32_MAX - medals) / kMostGameGain, (medals - INT32_MIN) / kMostGameLoss);
        std::size_t games = static_cast<std::size_t>(std::min<std::int64_t>(
            safe, static_cast<std::int64_t>(std::min<std::size_t>(out.size() - written, INT64_MAX))));
        if (games == 0) {
            const std::int64_t next = medalsAfterNextGame(slot, random);
            if (next > INT32_MAX || next < INT32_MIN) {
                if (written > 0)
                    break; // the records so far go to the caller; the next call refuses
                throw MedalCounterOverflow(slot.totalGames, next);
            }
            games = 1;
        }
        written += slot.PlayWhile(random, plays, games, [&cursor](const SlotState& s) {
            *cursor++ = {s.gamesSinceBonus, s.medals,     s.totalGames, s.bonusResult,
                         s.normalResult,    s.bonusGames, s.jacGames};
        });
    }
    return written;
}

bool playRun(Slot& slot, PlayHistory& history, std::int32_t plays, RunFollower* follower, RunControl* control)
{
    slot.Reset();
    // Reserving the expected size up front spares the loop its regrowth, and faulting the fresh
    // memory in beside the loop spares it most of the page faults; capacity left from an earlier
    // run is reused as it is.
    history.prefault(expectedRecordCount(plays, slot.GetSetting()));
    while (slot.totalGames < plays) {
        if (control && control->stopRequested.load(std::memory_order_relaxed)) {
            history.stopPrefault();
            return false;
        }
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
        if (control)
            control->gamesPlayed.store(slot.totalGames, std::memory_order_relaxed);
    }
    history.stopPrefault();
    return true;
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
