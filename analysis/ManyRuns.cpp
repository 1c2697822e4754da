#include "analysis/ManyRuns.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "analysis/AnalysisErrors.h"
#include "model/Slot.h"
#include "platform/UsableCores.h"

static_assert(kDrawnSetting == kJobSettingDrawn);

namespace {

// Normal games between two looks at the cancel flag and two progress updates: a few milliseconds
// of play at most, far inside the 100 ms a cancel may take.
constexpr std::int32_t kGamesPerStep = 1 << 16;
constexpr std::int64_t kProgressIntervalNs = 50'000'000;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs of [0, runs) that fall to a shard.
std::int64_t shardRunCount(const ManyRunsRequest& request)
{
    if (request.shardIndex >= request.runs)
        return 0;
    return (request.runs - request.shardIndex + request.shardCount - 1) / request.shardCount;
}

// Plays one run; returns nothing when cancel was raised before it ended. Adds its normal games to
// gamesPlayed as it goes.
std::optional<RunRow> playRun(const ManyRunsRequest& request, std::int64_t run, const std::atomic<bool>* cancel,
                              std::atomic<std::int64_t>* gamesPlayed, std::int32_t startingMedals = 0)
{
    RandomEngine random = runEngine(request.seed, run, request.games);
    Slot slot{Slot::Unseeded{}};
    // As a window run: the hidden setting takes one draw before the first game.
    const int setting = request.setting == kDrawnSetting ? random.next() % Slot::kSettingCount + 1 : request.setting;
    slot.SetSetting(setting);
    slot.Reset();
    slot.medals = startingMedals;

    const std::int32_t games = request.games;
    // The machine's counter is 32 bits and a long run's balance is not: each step moves the counter
    // into `banked` and starts it again from 0. A step's games change it by less than 2^26.
    std::int64_t banked = slot.medals;
    slot.medals = 0;
    std::int64_t lowest = banked;
    int stepLowest = 0; // of the counter since the last bank()
    std::int32_t longestGap = 0;
    std::int64_t bet = 0;
    auto bank = [&] {
        lowest = std::min(lowest, banked + stepLowest);
        banked += slot.medals;
        slot.medals = 0;
        stepLowest = 0;
    };
    // One game, normal or inside a bonus: its bet is placed before it pays, so the balance is at its
    // lowest of the game right then.
    auto play = [&] {
        const int gameBet = slot_game::nextGameBet(slot);
        bet += gameBet;
        stepLowest = std::min(stepLowest, slot.medals - gameBet);
        slot.Play(random);
        if (slot.bonusOver) [[unlikely]] {
            // A bonus's last game still holds the gap that led up to it, the only gap that can
            // have ended since the previous bonus.
            longestGap = std::max(longestGap, slot.gamesSinceBonus);
        }
    };
    while (slot.totalGames < games) {
        const std::int32_t stepEnd = slot.totalGames + std::min(kGamesPerStep, games - slot.totalGames);
        const std::int32_t stepStart = slot.totalGames;
        while (slot.totalGames < stepEnd)
            play();
        bank();
        if (gamesPlayed)
            gamesPlayed->fetch_add(slot.totalGames - stepStart, std::memory_order_relaxed);
        if (cancel && cancel->load(std::memory_order_relaxed) && slot.totalGames < games)
            return std::nullopt;
    }
    // A bonus won on the N-th game is played out, as a player would: at most one BIG's games.
    while (slot.bonusKind != NoBonus && !slot.bonusOver)
        play();
    bank();

    // The open stretch after the last bonus.
    longestGap = std::max(longestGap, slot.gamesSinceBonus);
    RunRow row;
    row.run = run;
    row.seed = request.seed;
    row.setting = setting;
    row.games = games;
    row.big = slot.bigCount;
    row.reg = slot.regCount;
    row.balance = banked;
    row.lowest = lowest;
    row.longestGap = longestGap;
    row.bet = bet;
    row.jobSetting = request.setting;
    return row;
}

} // namespace

void validate(const ManyRunsRequest& request)
{
    if (request.games < 1)
        throw AnalysisInputError("games must be at least 1, not " + std::to_string(request.games));
    const std::int64_t maxRuns = maxRunsFor(request.games);
    if (request.runs < 1 || request.runs > maxRuns)
        throw AnalysisInputError("runs must be 1 to " + std::to_string(maxRuns) + " for runs of "
                                 + std::to_string(request.games) + " games, not " + std::to_string(request.runs));
    if (request.setting != kDrawnSetting && (request.setting < 1 || request.setting > 6))
        throw AnalysisInputError("setting must be 1 to 6 or ?, not " + std::to_string(request.setting));
    if (request.shardCount < 1 || request.shardIndex < 0 || request.shardIndex >= request.shardCount)
        throw AnalysisInputError("shard " + std::to_string(request.shardIndex) + "/"
                                 + std::to_string(request.shardCount) + " is not I/M with 0 <= I < M");
}

std::uint64_t substreamDraws(std::int32_t games)
{
    const std::uint64_t most = kMostDrawsPerGame * static_cast<std::uint64_t>(std::max(games, 1)) + 1;
    return std::bit_ceil(most) + 1;
}

std::int64_t maxRunsFor(std::int32_t games)
{
    return std::min<std::int64_t>(kMaxRuns, static_cast<std::int64_t>(kGameCycleDraws / substreamDraws(games)));
}

RandomEngine runEngine(std::uint32_t seed, std::int64_t run, std::int32_t games)
{
    RandomEngine random = RandomEngine::seeded(seed);
    random.jump(static_cast<std::uint64_t>(run) * substreamDraws(games));
    return random;
}

RunRow playOneRun(const ManyRunsRequest& request, std::int64_t run)
{
    return *playRun(request, run, nullptr, nullptr);
}

RunRow playOneRunFrom(const ManyRunsRequest& request, std::int64_t run, std::int32_t startingMedals)
{
    return *playRun(request, run, nullptr, nullptr, startingMedals);
}

struct ManyRunsJob::State
{
    ManyRunsRequest request;
    ProgressCallback onProgress;
    unsigned threads = 1;
    std::int64_t shardRuns = 0;

    std::vector<RunRow> rows;        // slot j: the j-th run of the shard, run shardIndex + j · shardCount
    std::vector<unsigned char> done; // 1 where that run ended; each slot written by one worker only
    std::atomic<std::int64_t> nextSlot{0};
    std::atomic<std::int64_t> runsDone{0};
    std::atomic<std::int64_t> gamesPlayed{0};
    std::atomic<bool> cancel{false};
    std::atomic<std::int64_t> lastReportNs{0};
    std::atomic<unsigned> running{0};

    std::vector<std::thread> workers;
    bool started = false;
    std::mutex joinMutex;
    std::mutex callbackMutex;

    ManyRunsProgress progress() const
    {
        return {runsDone.load(), shardRuns, gamesPlayed.load(), shardRuns * request.games};
    }

    void report(bool final)
    {
        if (!onProgress)
            return;
        if (!final) {
            const std::int64_t now = nowNs();
            std::int64_t last = lastReportNs.load(std::memory_order_relaxed);
            if (now - last < kProgressIntervalNs || !lastReportNs.compare_exchange_strong(last, now))
                return;
        }
        std::lock_guard lock(callbackMutex);
        onProgress(progress());
    }

    void work()
    {
        for (;;) {
            if (cancel.load(std::memory_order_relaxed))
                break;
            const std::int64_t slot = nextSlot.fetch_add(1);
            if (slot >= shardRuns)
                break;
            const std::int64_t run = request.shardIndex + slot * request.shardCount;
            const std::optional<RunRow> row = playRun(request, run, &cancel, &gamesPlayed);
            if (!row)
                break;
            rows[static_cast<std::size_t>(slot)] = *row;
            done[static_cast<std::size_t>(slot)] = 1;
            runsDone.fetch_add(1);
            report(false);
        }
        // The last worker out gives the final figures, after every other report has been made.
        if (running.fetch_sub(1, std::memory_order_acq_rel) == 1)
            report(true);
    }
};

ManyRunsJob::ManyRunsJob(const ManyRunsRequest& request, ProgressCallback onProgress)
    : state_(std::make_unique<State>())
{
    validate(request);
    State& s = *state_;
    s.request = request;
    s.onProgress = std::move(onProgress);
    s.shardRuns = shardRunCount(request);
    unsigned threads = request.threads != 0 ? request.threads : usableCores();
    threads = std::max(1u, threads);
    s.threads = static_cast<unsigned>(std::min<std::int64_t>(threads, std::max<std::int64_t>(1, s.shardRuns)));
    s.rows.resize(static_cast<std::size_t>(s.shardRuns));
    s.done.assign(static_cast<std::size_t>(s.shardRuns), 0);
}

ManyRunsJob::~ManyRunsJob()
{
    cancel();
    wait();
}

void ManyRunsJob::start()
{
    State& s = *state_;
    std::lock_guard lock(s.joinMutex);
    if (s.started)
        return;
    s.started = true;
    s.lastReportNs = nowNs();
    s.running = s.threads;
    s.workers.reserve(s.threads);
    try {
        for (unsigned i = 0; i < s.threads; ++i)
            s.workers.emplace_back([&s] { s.work(); });
    } catch (...) {
        // Fewer workers than planned still play every run: the ones that started take all slots.
        const unsigned missing = s.threads - static_cast<unsigned>(s.workers.size());
        if (s.workers.empty()) {
            s.running = 0; // finished(), with no run played, rather than waiting for ever
            throw;
        }
        if (s.running.fetch_sub(missing) == missing)
            s.report(true);
    }
}

void ManyRunsJob::run()
{
    start();
    wait();
}

void ManyRunsJob::cancel() noexcept
{
    state_->cancel.store(true, std::memory_order_relaxed);
}

void ManyRunsJob::wait()
{
    State& s = *state_;
    std::lock_guard lock(s.joinMutex);
    for (std::thread& worker : s.workers)
        if (worker.joinable())
            worker.join();
}

bool ManyRunsJob::finished() const
{
    return state_->started && state_->running.load(std::memory_order_acquire) == 0;
}

bool ManyRunsJob::cancelRequested() const noexcept
{
    return state_->cancel.load(std::memory_order_relaxed);
}

ManyRunsProgress ManyRunsJob::progress() const
{
    return state_->progress();
}

ManyRunsResult ManyRunsJob::result() const
{
    const State& s = *state_;
    ManyRunsResult result;
    result.request = s.request;
    result.rows.reserve(static_cast<std::size_t>(s.runsDone.load()));
    for (std::size_t j = 0; j < s.rows.size(); ++j)
        if (s.done[j])
            result.rows.push_back(s.rows[j]);
    result.cancelled = static_cast<std::int64_t>(result.rows.size()) < s.shardRuns;
    result.summary = summarizeRuns(result.rows);
    // Also when no run finished (a shard past the last run, an early cancel).
    result.summary.seed = s.request.seed;
    result.summary.games = s.request.games;
    return result;
}

const ManyRunsRequest& ManyRunsJob::request() const
{
    return state_->request;
}

unsigned ManyRunsJob::threadCount() const
{
    return state_->threads;
}
