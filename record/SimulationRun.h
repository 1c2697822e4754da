// One run of the machine: Play数 normal games on a Slot, every game recorded.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "record/PlayHistory.h"

class RandomEngine;
class Slot;

// The setting a run is started with: a chosen number, or one drawn at random and kept hidden.
struct SettingChoice
{
    bool hidden = false;
    int setting = 1; // used when not hidden; passed to the machine untested

    static SettingChoice chosen(int setting) { return {false, setting}; }
    static SettingChoice drawn() { return {true, 0}; }
};

// First half of a run: empties the history and sets the machine's setting (drawing it for a
// hidden choice, which takes one number from the random source). Returns the setting set.
int beginRun(Slot& slot, PlayHistory& history, SettingChoice choice);

// The same without a history, for runs written straight to a file.
int chooseSetting(Slot& slot, SettingChoice choice);

// The next game would take the machine's medal counter, and a record's balance, past 32 bits.
class MedalCounterOverflow : public std::runtime_error
{
public:
    MedalCounterOverflow(std::int32_t gamesPlayed, std::int64_t medals);
    // Normal games played before the game that overflows, and the balance that game would leave.
    std::int32_t gamesPlayed() const { return gamesPlayed_; }
    std::int64_t medals() const { return medals_; }

private:
    std::int32_t gamesPlayed_;
    std::int64_t medals_;
};

// Plays on `random` until the machine has played `plays` normal games or `out` is full, writing one
// record per game; returns the records written. The run's loop, for a caller that keeps the
// records itself: call it until slot.totalGames reaches plays. Stops before a game that would take
// the medal counter past what 32 bits hold: returns the records written before it, and a call with
// that game next throws MedalCounterOverflow, the machine and `random` left as they are.
std::size_t playRecords(Slot& slot, RandomEngine& random, std::int32_t plays, std::span<PlayRecord> out);

// A reader of a run's records that follows the run as it writes them, on a thread of its own. playRun
// tells it of every block of records it finishes, and of any move of the records in memory.
class RunFollower
{
public:
    virtual ~RunFollower() = default;
    // The records just written, after those of the blocks before: they stay as they are, where
    // they are, until recordsMoving().
    virtual void recordsWritten(std::span<const PlayRecord> records) = 0;
    // The history is about to move its records elsewhere: stop reading them before returning.
    virtual void recordsMoving() = 0;
};

// What a run playing on another thread shows its caller, and the one thing the caller may ask of
// it: the normal games played so far, updated after every block of records, and a stop.
struct RunControl
{
    std::atomic<std::int32_t> gamesPlayed{0};
    std::atomic<bool> stopRequested{false};
};

// Second half: clears the run's counters and plays until the machine has played `plays` normal
// games, appending one record per game, bonus games included. Machine state carries over from
// the previous run: a bonus it won on its last game is played first. A follower, when given, is
// told of the records as they are written. A control, when given, is told the games played after
// each block of records (a few milliseconds of play), and a stop it asks for ends the run there:
// playRun then returns false, the history holding the part played.
bool playRun(Slot& slot, PlayHistory& history, std::int32_t plays, RunFollower* follower = nullptr,
             RunControl* control = nullptr);

// Both halves in one call, for callers that show nothing in between.
void runSimulation(Slot& slot, PlayHistory& history, std::int32_t plays, SettingChoice choice);

// Records a run of `plays` normal games at `setting` is expected to need: its normal games plus
// their share of bonus games, with a margin that long runs stay under. Short runs may exceed it.
std::size_t expectedRecordCount(std::int32_t plays, int setting);

// The most records a run of `plays` normal games can need at any setting, for memory checks
// before the setting is known.
std::size_t expectedRecordCountAtMost(std::int32_t plays);
