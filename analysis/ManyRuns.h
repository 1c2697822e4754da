// Many independent runs of N normal games on every core, reproducible on any number of threads
// and machines: run i plays on its own substream of the random sequence, the generator seeded as
// SeedRandom(seed) does and then advanced by i × substreamDraws(N) draws. Keeps a few numbers per
// run, never a play history, so memory grows with the number of runs and not with N.
//
// A run of N games is N normal games on a fresh machine (the first game takes a bet). A bonus won
// on the N-th game is played out: its games, medals and bets count, its games are not among the N.
// The lowest balance is taken with each game's bet placed, before its payout.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "analysis/RunStatistics.h"

#include "model/RandomEngine.h"

// Every lottery value and coin flip is read from bits 32 to 47 of the generator's state, and in a
// generator modulo 2^64 those bits depend only on the state's low 48 bits: the games repeat after
// 2^48 draws, whatever the higher bits. Substreams must fit side by side in that cycle.
inline constexpr std::uint64_t kGameCycleDraws = std::uint64_t{1} << 48;
// Most draws one normal game can take, with the bonus it wins: 3 for a cherry, or 1 for a BIG won
// and at most 2 in each of its at most 30 small-win games.
inline constexpr std::uint64_t kMostDrawsPerGame = 61;
// Most runs of any job: a few numbers per run stay within memory.
inline constexpr std::int64_t kMaxRuns = std::int64_t{1} << 24;

// Draws between the starts of two neighbouring runs' substreams: more than a run of `games` normal
// games can take, the bonus won on the last one played out included (the smallest power of two
// above kMostDrawsPerGame · games + 1, for a drawn setting), plus one so that runs do not share the
// low bits of their states draw for draw.
std::uint64_t substreamDraws(std::int32_t games);
// Most runs of `games` normal games whose substreams fit apart in the game cycle: at most kMaxRuns.
// (2^24 runs up to 137518 games, 4194303 at 10^6 games, 262143 at 10^7, 2047 at 2^31 − 1.)
std::int64_t maxRunsFor(std::int32_t games);

// Setting value that asks for a setting drawn at random, as a window run with "?" draws it.
inline constexpr int kDrawnSetting = 0;

struct ManyRunsRequest
{
    std::int32_t games = 0; // N ≥ 1
    std::int64_t runs = 0;  // K, 1 to maxRunsFor(games)
    int setting = 1;        // 1 to 6, or kDrawnSetting
    std::uint32_t seed = 0;
    unsigned threads = 0;        // 0: every core
    std::int64_t shardIndex = 0; // plays only runs i with i mod shardCount = shardIndex
    std::int64_t shardCount = 1;
};

// Throws AnalysisInputError naming the first field out of range.
void validate(const ManyRunsRequest& request);

// The substream of run `run` of a job of `games` normal games: the engine SeedRandom(seed) leaves,
// advanced run × substreamDraws(games) draws.
RandomEngine runEngine(std::uint32_t seed, std::int64_t run, std::int32_t games);

// Plays run `run` of a request on the calling thread, on a machine of its own: for a drawn setting
// one draw picks it first, then SetSetting, Reset, play until Play数 = N and play out a bonus won on
// the N-th game. Run 0 equals `dizaruvad-cli run --games N --setting S --seed X` except for a bonus
// won on the N-th game, which stats plays out (run stops at Play数 = N and a batch carries such a
// bonus into its next run).
RunRow playOneRun(const ManyRunsRequest& request, std::int64_t run);
// The same run with the machine's counter at startingMedals, not 0, before the first game: the
// balance and lowest count from there, past what the 32-bit counter holds if need be. Lets a check
// of long runs' balances start near the counter's limit instead of playing 2^31 games.
RunRow playOneRunFrom(const ManyRunsRequest& request, std::int64_t run, std::int32_t startingMedals);

// How far a job has come. Games are normal games, finished runs and runs in progress together.
struct ManyRunsProgress
{
    std::int64_t runsDone = 0;
    std::int64_t runsTotal = 0; // runs of this shard
    std::int64_t gamesPlayed = 0;
    std::int64_t gamesTotal = 0; // runsTotal × N
};

struct ManyRunsResult
{
    ManyRunsRequest request;
    bool cancelled = false;
    // The finished runs, in run order; after a cancel only those that ran to the end.
    std::vector<RunRow> rows;
    StatsSummary summary; // of rows
};

// A many-run job on worker threads. Typical use off a GUI thread:
//   ManyRunsJob job(request, onProgress); job.start(); ... poll job.progress(), job.cancel() ...;
//   job.wait(); ManyRunsResult result = job.result();
// or job.run() to play on the calling thread until done.
class ManyRunsJob
{
public:
    // Called from worker threads, at most about every 50 ms and once more when the job ends; keep
    // it short and thread-safe (post to the GUI thread rather than touching widgets).
    using ProgressCallback = std::function<void(const ManyRunsProgress&)>;

    // Throws AnalysisInputError for a request that validate() refuses.
    explicit ManyRunsJob(const ManyRunsRequest& request, ProgressCallback onProgress = {});
    // Cancels and waits for the workers.
    ~ManyRunsJob();
    ManyRunsJob(const ManyRunsJob&) = delete;
    ManyRunsJob& operator=(const ManyRunsJob&) = delete;

    // Starts the worker threads and returns at once. A job starts once.
    void start();
    // start() (if not yet started) and wait().
    void run();
    // Asks the workers to stop; any thread, any time, also from a signal-safe context (one atomic
    // store). Workers look at it at least every few milliseconds of play, so the job stops well
    // within 100 ms; finished runs are kept, unfinished ones dropped.
    void cancel() noexcept;
    // Blocks until every worker has stopped.
    void wait();
    // True once every worker has stopped (after start()).
    bool finished() const;
    bool cancelRequested() const noexcept;

    ManyRunsProgress progress() const;
    // The outcome; call after wait() or once finished() is true.
    ManyRunsResult result() const;

    const ManyRunsRequest& request() const;
    // Worker threads the job uses (the request's, or every core).
    unsigned threadCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
